// The MPFR side of the correctly rounded functions. MPFR rounds correctly to
// its working precision; with 53 bits, the exponent range of a double and
// mpfr_subnormalize, its result is exactly the double that rounding the
// exact value to double gives, subnormals and overflow included, with no
// second rounding anywhere.
#include <mpfr.h>

#include <limits>

#include "foundation/crmath.h"

namespace crmath {

namespace {

// The working variables of one thread, made on its first call and given
// back by end_thread.
struct Workspace {
    mpfr_t a, b, r;
    Workspace() {
        mpfr_init2(a, 53);
        mpfr_init2(b, 53);
        mpfr_init2(r, 53);
    }
    ~Workspace() {
        mpfr_clear(a);
        mpfr_clear(b);
        mpfr_clear(r);
        // MPFR caches constants (pi, log 2) per thread; free them with it.
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

// Only a pointer is thread-local, so no destructor runs when a thread
// ends: with mingw-w64, thread-local variables live in storage that the
// thread's end may free before their destructors run (the destructor then
// cleared MPFR's variables, and its cache, through freed memory: a drawing
// worker's end now and then faulted).
thread_local Workspace* current = nullptr;

Workspace& workspace() {
    if (current == nullptr) current = new Workspace;
    return *current;
}

// The exponent range of doubles for the duration of one evaluation (MPFR's
// range is per thread): 2^-1074 is 0.5 * 2^-1073, the largest double is
// below 2^1024.
class DoubleRange {
  public:
    DoubleRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
    }
    ~DoubleRange() {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    DoubleRange(const DoubleRange&) = delete;
    DoubleRange& operator=(const DoubleRange&) = delete;

  private:
    mpfr_exp_t emin_, emax_;
};

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

double finish(mpfr_ptr r, int inexact) {
    inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
    mpfr_subnormalize(r, inexact, MPFR_RNDN);
    if (mpfr_nan_p(r)) return std::numeric_limits<double>::quiet_NaN();
    return mpfr_get_d(r, MPFR_RNDN);
}

double unary(Unary f, double x) {
    if (x != x) return x + x;
    Workspace& w = workspace();
    DoubleRange range;
    mpfr_set_d(w.a, x, MPFR_RNDN);
    return finish(w.r, f(w.r, w.a, MPFR_RNDN));
}

double binary(Binary f, double x, double y) {
    Workspace& w = workspace();
    DoubleRange range;
    mpfr_set_d(w.a, x, MPFR_RNDN);
    mpfr_set_d(w.b, y, MPFR_RNDN);
    return finish(w.r, f(w.r, w.a, w.b, MPFR_RNDN));
}

}  // namespace

namespace exact {

double exp(double x) {
    return unary(mpfr_exp, x);
}
double log(double x) {
    return unary(mpfr_log, x);
}
double sin(double x) {
    return unary(mpfr_sin, x);
}
double cos(double x) {
    return unary(mpfr_cos, x);
}
double sinh(double x) {
    return unary(mpfr_sinh, x);
}
double cosh(double x) {
    return unary(mpfr_cosh, x);
}
// MPFR's pow and atan2 follow C's special cases (pow(1, NaN) = 1,
// pow(-1, +-inf) = 1, atan2 of signed zeros and infinities).
double pow(double x, double y) {
    return binary(mpfr_pow, x, y);
}
double atan2(double y, double x) {
    if (x != x || y != y) return x + y;
    return binary(mpfr_atan2, y, x);
}

}  // namespace exact

void prepare_thread() {
    workspace();
}

void end_thread() {
    delete current;
    current = nullptr;
}

}  // namespace crmath
