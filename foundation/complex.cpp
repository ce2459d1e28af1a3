/*
 * Routes a maths failure to the calling thread's flag if one is set up, else to the hook all
 * threads share; also prints Complex values.
 */
#include "foundation/complex.h"

namespace {
MathErrorHook math_error_hook = nullptr;
thread_local bool* kept_error = nullptr;
}  // namespace

std::ostream& operator<<(std::ostream& out, const Complex& z) {
    return out << "(" << z.re << ", " << z.im << ")";
}

MathErrorHook set_math_error_hook(MathErrorHook hook) {
    MathErrorHook previous = math_error_hook;
    math_error_hook = hook;
    return previous;
}

namespace maths {

double report_error(int16_t type, const char* name, double arg1, double arg2, double result) {
    // A flag keeps the hook from being called; it is never cleared here, so one flag can cover
    // many calls.
    if (kept_error != nullptr) {
        *kept_error = true;
        return result;
    }
    if (math_error_hook == nullptr) return result;
    MathError error{type, name, arg1, arg2, result};
    // If the hook answers 0, its change to retval is dropped.
    if (math_error_hook(&error) != 0) return error.retval;
    return result;
}

bool* keep_errors_in(bool* flag) {
    bool* previous = kept_error;
    kept_error = flag;
    return previous;
}

}  // namespace maths
