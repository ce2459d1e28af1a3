// The fast paths of the correctly rounded functions; see crmath.h.
#include "foundation/crmath.h"

namespace crmath {

namespace {

thread_local uint64_t fallback_count = 0;

}  // namespace

uint64_t fallbacks() {
    return fallback_count;
}

double exp(double x) {
    ++fallback_count;
    return exact::exp(x);
}
double log(double x) {
    ++fallback_count;
    return exact::log(x);
}
double sin(double x) {
    ++fallback_count;
    return exact::sin(x);
}
double cos(double x) {
    ++fallback_count;
    return exact::cos(x);
}
double sinh(double x) {
    ++fallback_count;
    return exact::sinh(x);
}
double cosh(double x) {
    ++fallback_count;
    return exact::cosh(x);
}
double pow(double x, double y) {
    ++fallback_count;
    return exact::pow(x, y);
}
double atan2(double y, double x) {
    ++fallback_count;
    return exact::atan2(y, x);
}

}  // namespace crmath
