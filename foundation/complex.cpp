#include "foundation/complex.h"

namespace {
MathErrorHook math_error_hook = nullptr;
}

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
    if (math_error_hook == nullptr) return result;
    MathError error{type, name, arg1, arg2, result};
    if (math_error_hook(&error) != 0) return error.retval;
    return result;
}

}  // namespace maths
