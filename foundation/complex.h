// Complex: the program's own complex number, a pair of doubles (real part
// first), with the arithmetic and the principal-value functions the fractal
// formulas use. Every formula is written out in a fixed order of operations,
// so that a seed gives the same picture with any compiler and library: no
// std::complex, whose multiplication and division differ between libraries.
//
// The real functions underneath are the correctly rounded ones of crmath.h,
// never the host library's, and go through a small maths layer that reports
// domain errors, poles and overflow (a NaN or an infinity from finite
// arguments) to an installable hook, the host's stand-in for the C
// library's matherr. The check costs one comparison per call on the path
// where nothing goes wrong.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>

#include "foundation/crmath.h"

struct Complex {
    double re = 0.0;
    double im = 0.0;

    // True when at least one part is not exactly 0.
    constexpr bool nonzero() const { return re != 0.0 || im != 0.0; }
};

inline constexpr Complex complex_zero{0.0, 0.0};
inline constexpr Complex complex_one{1.0, 0.0};
inline constexpr Complex complex_i{0.0, 1.0};

constexpr bool operator==(const Complex& a, const Complex& b) {
    return a.re == b.re && a.im == b.im;
}
constexpr bool operator!=(const Complex& a, const Complex& b) {
    return !(a == b);
}

constexpr Complex operator+(const Complex& a, const Complex& b) {
    return {a.re + b.re, a.im + b.im};
}
constexpr Complex operator-(const Complex& a, const Complex& b) {
    return {a.re - b.re, a.im - b.im};
}
constexpr Complex operator-(const Complex& a) {
    return {-a.re, -a.im};
}
constexpr Complex operator*(const Complex& a, const Complex& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// a / b = (a * conj b) / |b|^2, written out; b must not be zero.
constexpr Complex operator/(const Complex& a, const Complex& b) {
    const double n = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n};
}

constexpr Complex conj(const Complex& z) {
    return {z.re, -z.im};
}
// |z|^2
constexpr double norm(const Complex& z) {
    return z.re * z.re + z.im * z.im;
}

// Prints "(re, im)" in the stream's standard floating-point form.
std::ostream& operator<<(std::ostream& out, const Complex& z);

// ------------------------------------------------------------- maths layer

// The error kinds, numbered as the C library's matherr numbers them.
enum MathErrorType : int16_t {
    MATH_DOMAIN = 1,
    MATH_SING = 2,
    MATH_OVERFLOW = 3,
    MATH_UNDERFLOW = 4,
    MATH_TLOSS = 5,
    MATH_PLOSS = 6,
};

// What a hook is told, and what it may change: `retval` is the value the
// failing function returns when the hook answers non-zero (it starts as the
// library's own result).
struct MathError {
    int16_t type;
    const char* name;  // "exp", "log", "pow", "cosh", "sinh"
    double arg1;
    double arg2;  // 0 for functions of one argument
    double retval;
};

using MathErrorHook = int (*)(MathError* error);

// Installs the hook (nullptr removes it) and returns the previous one.
// Without a hook a failing function returns the library's own result.
MathErrorHook set_math_error_hook(MathErrorHook hook);

namespace maths {

// The slow path: builds the MathError and asks the hook.
double report_error(int16_t type, const char* name, double arg1, double arg2, double result);

// The hook belongs to the drawing thread. A thread that computes ahead of
// it calls keep_errors_in(&flag): from then on a failing function on that
// thread only sets flag and returns the library's own result, and the
// drawing thread computes that work again itself. nullptr tells the hook
// again. Returns the flag it replaces.
bool* keep_errors_in(bool* flag);

// Whether a result is an error: a non-finite result of finite arguments (a
// non-finite argument makes a non-finite result nobody's error).
inline bool fails(double result, double arg1, double arg2) {
    return !std::isfinite(result) && std::isfinite(arg1) && std::isfinite(arg2);
}

// Classifies the result if it fails, and reports it.
inline double checked(double result, const char* name, double arg1, double arg2,
                      int16_t infinite_type) {
    if (std::isfinite(result)) [[likely]]
        return result;
    if (!fails(result, arg1, arg2)) return result;
    return report_error(std::isnan(result) ? int16_t{MATH_DOMAIN} : infinite_type, name, arg1, arg2,
                        result);
}

inline double exp(double x) {
    return checked(crmath::exp(x), "exp", x, 0.0, MATH_OVERFLOW);
}
inline double cosh(double x) {
    return checked(crmath::cosh(x), "cosh", x, 0.0, MATH_OVERFLOW);
}
inline double sinh(double x) {
    return checked(crmath::sinh(x), "sinh", x, 0.0, MATH_OVERFLOW);
}
// log(0) is a pole, log of a negative number a domain error.
inline double log(double x) {
    return checked(crmath::log(x), "log", x, 0.0, MATH_SING);
}
inline double sqrt(double x) {
    return checked(std::sqrt(x), "sqrt", x, 0.0, MATH_DOMAIN);
}
// pow(0, negative) is a pole; pow overflowing is an overflow.
inline double pow(double x, double y) {
    return checked(crmath::pow(x, y), "pow", x, y, x == 0.0 ? MATH_SING : MATH_OVERFLOW);
}
// These cannot fail for finite arguments.
inline double cos(double x) {
    return crmath::cos(x);
}
inline double sin(double x) {
    return crmath::sin(x);
}
inline double atan2(double y, double x) {
    return crmath::atan2(y, x);
}
// sin x and cos x at once.
inline void sincos(double x, double& s, double& c) {
    crmath::sincos(x, s, c);
}
// cosh x and sinh x at once; failures are reported in the order of the
// names, as the formulas that use them would call them one by one.
inline void cosh_sinh(double x, double& ch, double& sh) {
    crmath::sinhcosh(x, sh, ch);
    ch = checked(ch, "cosh", x, 0.0, MATH_OVERFLOW);
    sh = checked(sh, "sinh", x, 0.0, MATH_OVERFLOW);
}
inline void sinh_cosh(double x, double& sh, double& ch) {
    crmath::sinhcosh(x, sh, ch);
    sh = checked(sh, "sinh", x, 0.0, MATH_OVERFLOW);
    ch = checked(ch, "cosh", x, 0.0, MATH_OVERFLOW);
}

}  // namespace maths

// ------------------------------------------------------- complex functions
// Principal values throughout; each follows its formula literally.

// |z| = sqrt(re*re + im*im)
inline double abs(const Complex& z) {
    return maths::sqrt(z.re * z.re + z.im * z.im);
}
inline double arg(const Complex& z) {
    return maths::atan2(z.im, z.re);
}

// exp z = (exp(re) * cos(im), exp(re) * sin(im))
inline Complex exp(const Complex& z) {
    const double e = maths::exp(z.re);
    double s, c;
    maths::sincos(z.im, s, c);
    return {e * c, e * s};
}
// log z = (log |z|, atan2(im, re))
inline Complex log(const Complex& z) {
    return {maths::log(abs(z)), arg(z)};
}
// sqrt z = sqrt(|z|) * (cos(arg/2), sin(arg/2))
inline Complex sqrt(const Complex& z) {
    const double r = maths::sqrt(abs(z));
    const double a = arg(z) / 2;
    double s, c;
    maths::sincos(a, s, c);
    return {r * c, r * s};
}
// z^d for a real d = pow(|z|, d) * (cos(d*arg), sin(d*arg))
inline Complex pow(const Complex& z, double d) {
    const double r = maths::pow(abs(z), d);
    const double a = d * arg(z);
    double s, c;
    maths::sincos(a, s, c);
    return {r * c, r * s};
}
// z^w for a complex w: zero when z is zero and Re w > 0, else exp(w * log z).
inline Complex pow(const Complex& z, const Complex& w) {
    if (!z.nonzero() && w.re > 0) return complex_zero;
    return exp(w * log(z));
}

// cos z = (cos x cosh y, -sin x sinh y)
inline Complex cos(const Complex& z) {
    double s, c, sh, ch;
    maths::sincos(z.re, s, c);
    maths::cosh_sinh(z.im, ch, sh);
    return {c * ch, -s * sh};
}
// sin z = (sin x cosh y, cos x sinh y)
inline Complex sin(const Complex& z) {
    double s, c, sh, ch;
    maths::sincos(z.re, s, c);
    maths::cosh_sinh(z.im, ch, sh);
    return {s * ch, c * sh};
}
// cosh z = (cosh x cos y, sinh x sin y)
inline Complex cosh(const Complex& z) {
    double s, c, sh, ch;
    maths::cosh_sinh(z.re, ch, sh);
    maths::sincos(z.im, s, c);
    return {ch * c, sh * s};
}
// sinh z = (sinh x cos y, cosh x sin y)
inline Complex sinh(const Complex& z) {
    double s, c, sh, ch;
    maths::sinh_cosh(z.re, sh, ch);
    maths::sincos(z.im, s, c);
    return {sh * c, ch * s};
}
// tan z = sin z / cos z and tanh z = sinh z / cosh z, with the real
// functions computed once for both halves. Each pair is still checked twice,
// as the two complex functions would check it, denominator first (the order
// in which the quotient of two calls has always been evaluated by the
// build's compiler), so that a hook sees the same calls in the same order and
// its answers land where they did.
inline Complex tan(const Complex& z) {
    double s, c, sh_raw, ch_raw;
    maths::sincos(z.re, s, c);
    crmath::sinhcosh(z.im, sh_raw, ch_raw);
    const double den_ch = maths::checked(ch_raw, "cosh", z.im, 0.0, MATH_OVERFLOW);
    const double den_sh = maths::checked(sh_raw, "sinh", z.im, 0.0, MATH_OVERFLOW);
    const double num_ch = maths::checked(ch_raw, "cosh", z.im, 0.0, MATH_OVERFLOW);
    const double num_sh = maths::checked(sh_raw, "sinh", z.im, 0.0, MATH_OVERFLOW);
    return Complex{s * num_ch, c * num_sh} / Complex{c * den_ch, -s * den_sh};
}
inline Complex tanh(const Complex& z) {
    double s, c, sh_raw, ch_raw;
    crmath::sinhcosh(z.re, sh_raw, ch_raw);
    const double den_ch = maths::checked(ch_raw, "cosh", z.re, 0.0, MATH_OVERFLOW);
    const double den_sh = maths::checked(sh_raw, "sinh", z.re, 0.0, MATH_OVERFLOW);
    const double num_sh = maths::checked(sh_raw, "sinh", z.re, 0.0, MATH_OVERFLOW);
    const double num_ch = maths::checked(ch_raw, "cosh", z.re, 0.0, MATH_OVERFLOW);
    maths::sincos(z.im, s, c);
    return Complex{num_sh * c, num_ch * s} / Complex{den_ch * c, den_sh * s};
}
