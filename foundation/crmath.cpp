// The fast paths of the correctly rounded functions (see crmath.h), in two
// phases, each ending in a rounding test.
//
// The quick phase computes in plain double arithmetic, with exact products
// (Dekker) for the one or two terms that carry the leading bits, a value
// hi + lo with a relative error below 2^-65, and accepts it when every value
// within 2^-63 of it rounds to the same double. About one call in 300 is
// refused; the double-double phase then computes hi + lo with a relative
// error far below 2^-80 (table entries correct to 2^-106, reductions exact
// or correct to 2^-100, polynomials with their leading terms in
// double-double and only a tail below 2^-30 of the result in double) and
// accepts when every value within 2^-72 rounds alike. What it refuses
// (about one engine argument in 200,000), and the ranges neither phase
// covers (overflow, underflow, huge arguments of sin and cos, special
// values), goes to MPFR.
//
// The rounding test: with |lo| <= ulp(hi)/2 and an error bound b far above
// 2^-100 |hi|, lo +- 2b are exact to better than b, and rounding is
// monotonic, so hi + (lo - 2b) and hi + (lo + 2b) round to the rounding of
// every value within b of hi + lo; when they agree, that is the correctly
// rounded result.
//
// Every operation is a plain IEEE double operation (the build has no fused
// multiply-add and no fast-math), so the fast paths give the same bits on
// every machine; and they only ever give the correctly rounded result.
#include "foundation/crmath.h"

#include <mpfr.h>

#include <cstdint>

#include "foundation/bit_cast.h"
#include "foundation/crmath_tables.h"

// The benchmarks build this file a second time with CRMATH_HOST_SWITCH, so
// that one run can time the engine with these functions and with the host
// library's; the program itself never has the switch.
#ifdef CRMATH_HOST_SWITCH
#include <cmath>
namespace crmath {
bool use_host_libm = false;
}
#define HOST_LIBM(call) \
    if (use_host_libm) return std::call
#else
#define HOST_LIBM(call)
#endif

namespace crmath {

namespace {

using bits::bit_cast;

thread_local uint64_t fallback_count = 0;
thread_local uint64_t second_phase_count = 0;

// ------------------------------------------------------- double-double

using detail::DD;

// a + b exactly, when |a| >= |b| or a is 0.
inline DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's split: a = hi + lo with 26-bit halves; |a| < 2^995.
inline DD split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker), while nothing underflows.
inline DD two_prod(double a, double b) {
    const double p = a * b;
    const DD x = split(a);
    const DD y = split(b);
    const double err = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, err};
}

// a * b exactly as two_prod gives it, with a's or b's split made
// beforehand (a table's: x = split(a), y = split(b)).
inline DD two_prod_of_splits(double a, double b, DD x, DD y) {
    const double p = a * b;
    const double err = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, err};
}
inline DD two_prod(double a, double b, DD b_split) {
    return two_prod_of_splits(a, b, split(a), b_split);
}
inline DD two_prod(DD a_split, double a, double b) {
    return two_prod_of_splits(a, b, a_split, split(b));
}

// Relative error below 2^-104 (two two_sums, renormalised).
inline DD add(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline DD add(DD a, double b) {
    DD s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}

inline DD neg(DD a) {
    return {-a.hi, -a.lo};
}

// Relative error below 2^-103.
inline DD mul(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}

inline DD mul(DD a, double b) {
    DD p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return fast_two_sum(p.hi, p.lo);
}

// Relative error below 2^-102.
inline DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    const DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    const DD s = add(r, neg(mul(b, q2)));
    const double q3 = s.hi / b.hi;
    return add(fast_two_sum(q1, q2), q3);
}

// Rounds hi + lo to nearest if every value within 2^-72 |hi| of it rounds
// to the same double. Since |lo| <= ulp(hi)/2, the sums lo +- 2e are exact
// to far better than e, and rounding is monotonic, so hi + (lo - 2e) and
// hi + (lo + 2e) round to the rounding of every value in between.
inline bool rounded(DD v, double& out) {
    const double e = 0x1p-71 * (v.hi < 0 ? -v.hi : v.hi);
    const double up = v.hi + (v.lo + e);
    const double down = v.hi + (v.lo - e);
    if (up != down) return false;
    out = up;
    return true;
}

// 2^n for a normal exponent n.
inline double power_of_two(int n) {
    return bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
}

inline bool negative(double x) {
    return (bit_cast<uint64_t>(x) >> 63) != 0;
}

inline double magnitude(double x) {
    return bit_cast<double>(bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63));
}

// The nearest integer to x (ties to even), for |x| < 2^51.
inline double nearest_integer(double x) {
    constexpr double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

// ------------------------------------------------------------- tables

using detail::Tables;
using detail::tables;

}  // namespace

// Computed once (thread-safely, as a function-local static) with MPFR at
// 256 bits and rounded to double-doubles.
detail::Tables::Tables() {
    mpfr_t v, w;
    mpfr_init2(v, 256);
    mpfr_init2(w, 256);
    auto to_dd = [&](mpfr_t value) {
        DD d;
        d.hi = mpfr_get_d(value, MPFR_RNDN);
        mpfr_sub_d(w, value, d.hi, MPFR_RNDN);
        d.lo = mpfr_get_d(w, MPFR_RNDN);
        return d;
    };
    // Splits value into parts of the given bit counts (the last one
    // rounded to nearest); value is consumed.
    auto parts = [&](mpfr_t value, const int* bits, int n, double* out) {
        mpfr_t p;
        mpfr_init2(p, 53);
        for (int i = 0; i < n; ++i) {
            mpfr_set_prec(p, bits[i]);
            mpfr_set(p, value, i + 1 < n ? MPFR_RNDZ : MPFR_RNDN);
            out[i] = mpfr_get_d(p, MPFR_RNDN);
            mpfr_sub_d(value, value, out[i], MPFR_RNDN);
        }
        mpfr_clear(p);
    };
    for (int j = 0; j < 64; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_ui(v, v, 64, MPFR_RNDN);
        mpfr_exp2(v, v, MPFR_RNDN);
        exp2_64[j] = to_dd(v);
        exp2_64_split[j] = split(exp2_64[j].hi);
    }
    const int exp_bits[3] = {36, 36, 53};
    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    parts(v, exp_bits, 3, ln2_64);
    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_ui_div(v, 64, v, MPFR_RNDN);
    inv_ln2_64 = mpfr_get_d(v, MPFR_RNDN);
    const int log_bits[3] = {42, 53, 53};
    mpfr_const_log2(v, MPFR_RNDN);
    parts(v, log_bits, 3, ln2);
    for (int j = 0; j < 96; ++j) {
        log_inv[j] = 1.0 / (0.6875 + (j + 0.5) / 128);
        mpfr_set_d(v, log_inv[j], MPFR_RNDN);
        mpfr_log(v, v, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        log_minus[j] = to_dd(v);
    }
    for (int j = 0; j < 384; ++j) {
        log_inv_fine[j] = 1.0 / (0.6875 + (j + 0.5) / 512);
        mpfr_set_d(v, log_inv_fine[j], MPFR_RNDN);
        mpfr_log(v, v, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        log_minus_fine[j] = to_dd(v);
        log_inv_fine_split[j] = split(log_inv_fine[j]);
    }
    const int pi_bits[4] = {33, 33, 33, 53};
    mpfr_const_pi(v, MPFR_RNDN);
    pi = to_dd(v);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    pi_half = to_dd(v);
    parts(v, pi_bits, 4, pi_2);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_ui_div(v, 2, v, MPFR_RNDN);
    inv_pi_2 = mpfr_get_d(v, MPFR_RNDN);
    for (int j = 0; j < 56; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_ui(v, v, 64, MPFR_RNDN);
        mpfr_sin_cos(v, w, v, MPFR_RNDN);
        mpfr_t c;
        mpfr_init2(c, 256);
        mpfr_set(c, w, MPFR_RNDN);
        sin_64[j] = to_dd(v);
        cos_64[j] = to_dd(c);
        mpfr_clear(c);
    }
    for (int j = 0; j <= 64; ++j) {
        mpfr_set_si(v, j, MPFR_RNDN);
        mpfr_div_ui(v, v, 64, MPFR_RNDN);
        mpfr_atan(v, v, MPFR_RNDN);
        atan_64[j] = to_dd(v);
    }
    for (int n = 1; n < 6; ++n) {
        mpfr_set_ui(v, 1, MPFR_RNDN);
        mpfr_div_ui(v, v, n, MPFR_RNDN);
        reciprocal[n] = to_dd(v);
        mpfr_fac_ui(v, n, MPFR_RNDN);
        mpfr_ui_div(v, 1, v, MPFR_RNDN);
        inv_factorial[n] = to_dd(v);
    }
    mpfr_clear(v);
    mpfr_clear(w);
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
}

const detail::Tables& detail::tables() {
    static const Tables t;
    return t;
}

namespace {

// ------------------------------------------------------------ kernels

// exp(xh + xl) = 2^m * U, for |xh| <= 709.1 and |xl| <= 2^-50 |xh|; U in
// [0.99, 2.02] with relative error below 2^-92.
DD exp_kernel(double xh, double xl, int& m) {
    ++second_phase_count;
    const Tables& t = tables();
    const double kd = nearest_integer(xh * t.inv_ln2_64);
    const int k = static_cast<int>(kd);
    // r = x - k ln2/64: k has at most 17 bits, so k times the 36-bit parts
    // is exact, and x - k*part0 is exact (Sterbenz).
    DD r = two_sum(xh - kd * t.ln2_64[0], -kd * t.ln2_64[1]);
    r = add(r, neg(two_prod(kd, t.ln2_64[2])));
    r = add(r, xl);
    // |r| <= 0.00542: e^r to degree 10 (the rest is below 2^-108), the
    // terms from r^5 on in double.
    const double rh = r.hi;
    const double tail =
        1.0 / 120 +
        rh * (1.0 / 720 +
              rh * (1.0 / 5040 + rh * (1.0 / 40320 + rh * (1.0 / 362880 + rh * (1.0 / 3628800)))));
    DD p = add(mul(r, tail), t.inv_factorial[4]);
    p = add(mul(p, r), t.inv_factorial[3]);
    p = add(mul(p, r), 0.5);
    p = add(mul(p, r), 1.0);
    p = add(mul(p, r), 1.0);
    m = k >> 6;
    return mul(t.exp2_64[k & 63], p);
}

// x = 2^e y with y in [0.7071, 1.4143), for a positive finite x; `fine`
// is set to the index of y in the quick phase's table, trunc((y - 0.6875)
// * 512), read off the mantissa's bits. No branch but the subnormals'
// (a random mantissa would miss one on y's half every other call).
inline double split_exponent(double x, int& e, int& fine) {
    int scaled = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        scaled = -54;
    }
    const uint64_t bits = bit_cast<uint64_t>(x);
    const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    // 1.mantissa > 1.4142135623730951 (0x1.6a09e667f3bcdp0): y is half of
    // it, one binade down.
    const uint64_t big = mantissa > 0x6a09e667f3bcdULL ? 1 : 0;
    e = scaled + static_cast<int>(bits >> 52) - 1023 + static_cast<int>(big);
    // 512 (1.m - 0.6875) = 160 + 512 m for y = 1.m; 512 (0.5 (1 + m) -
    // 0.6875) = 256 m - 96 for y half of it; both exact, so their integer
    // parts are the mantissa's top bits.
    fine =
        big != 0 ? static_cast<int>(mantissa >> 44) - 96 : 160 + static_cast<int>(mantissa >> 43);
    return bit_cast<double>(mantissa | ((uint64_t{1023} - big) << 52));
}

inline double split_exponent(double x, int& e) {
    int fine;
    return split_exponent(x, e, fine);
}

// log(x) for a positive finite x other than 1, relative error below 2^-95.
DD log_kernel(double x) {
    ++second_phase_count;
    const Tables& t = tables();
    int e;
    const double y = split_exponent(x, e);
    // y in [0.7071, 1.4143): log x = e ln2 + log y, log y = -log(inv) +
    // log1p(y * inv - 1) with |y * inv - 1| < 2^-7.45, or inv = 1 when x is
    // within 2^-7 of 1 (so that nothing cancels there).
    DD r;
    DD sum{0.0, 0.0};
    const double d = y - 1.0;
    if (e == 0 && d > -0x1p-7 && d < 0x1p-7) {
        r = {d, 0.0};
    } else {
        const int j = static_cast<int>((y - 0.6875) * 128);
        const DD p = two_prod(y, t.log_inv[j]);
        r = two_sum(p.hi - 1.0, p.lo);
        const double ed = e;
        sum = add(two_sum(ed * t.ln2[0], ed * t.ln2[2]), two_prod(ed, t.ln2[1]));
        sum = add(sum, t.log_minus[j]);
    }
    // log1p(r) = r - r^2/2 + ... to degree 15 (the rest is below 2^-111 of
    // r), the terms from r^6 on in double.
    const double rh = r.hi;
    double tail = 1.0 / 15;
    for (int n = 14; n >= 6; --n) tail = (n % 2 ? 1.0 : -1.0) / n + rh * tail;
    DD p = add(mul(r, tail), t.reciprocal[5]);
    p = add(mul(p, r), -0.25);
    p = add(mul(p, r), t.reciprocal[3]);
    p = add(mul(p, r), -0.5);
    p = add(mul(p, r), 1.0);
    p = mul(p, r);
    return e == 0 && sum.hi == 0.0 ? p : add(sum, p);
}

// sin and cos of r (|r| <= 0.8) as double-doubles, relative error below
// 2^-90: r = j/64 + s with |s| <= 1/128, then the addition formulas.
void sincos_kernel(DD r, DD& sine, DD& cosine) {
    const Tables& t = tables();
    const double jd = nearest_integer(r.hi * 64);
    const int j = static_cast<int>(jd);
    const DD s = add(two_sum(r.hi, -jd / 64), r.lo);
    const DD s2 = mul(s, s);
    const double q = s2.hi;
    // sin s = s - s^3/6 + ..., cos s = 1 - s^2/2 + s^4/24 - ..., to degree 13
    // and 14 (the rest is below 2^-120); from s^5 and s^6 on in double.
    const double sin_tail =
        1.0 / 120 +
        q * (-1.0 / 5040 + q * (1.0 / 362880 + q * (-1.0 / 39916800 + q * (1.0 / 6227020800))));
    const double cos_tail =
        -1.0 / 720 + q * (1.0 / 40320 + q * (-1.0 / 3628800 + q * (1.0 / 479001600)));
    const DD sin_s = add(s, mul(mul(s, s2), add(mul(s2, sin_tail), neg(t.inv_factorial[3]))));
    const DD cos_s =
        add(mul(s2, add(mul(s2, add(mul(s2, cos_tail), t.inv_factorial[4])), -0.5)), 1.0);
    if (j == 0) {
        sine = sin_s;
        cosine = cos_s;
        return;
    }
    const int a = j < 0 ? -j : j;
    const DD sa = j < 0 ? neg(t.sin_64[a]) : t.sin_64[a];
    const DD ca = t.cos_64[a];
    sine = add(mul(sa, cos_s), mul(ca, sin_s));
    cosine = add(mul(ca, cos_s), neg(mul(sa, sin_s)));
}

// x = k pi/2 + r for |x| < 2^19, with r correct to 2^-100 of itself;
// false when r is too close to 0 for that (left to MPFR).
bool reduce_quarter_pi(double x, DD& r, int& quadrant) {
    ++second_phase_count;
    const Tables& t = tables();
    const double kd = nearest_integer(x * t.inv_pi_2);
    quadrant = static_cast<int>(kd) & 3;
    if (kd == 0) {
        r = {x, 0.0};
        return true;
    }
    // k has at most 19 bits, so k times the 33-bit parts is exact, and
    // x - k*part0 is exact (Sterbenz).
    r = two_sum(x - kd * t.pi_2[0], -kd * t.pi_2[1]);
    r = add(r, -kd * t.pi_2[2]);
    r = add(r, neg(two_prod(kd, t.pi_2[3])));
    return magnitude(r.hi) >= 0x1p-30;
}

// ------------------------------------------------------- quick phase
//
// Plain double arithmetic, with exact products (Dekker) only for the one or
// two terms that carry the leading bits; each value has a relative error
// below 2^-65, and the quick rounding test allows for 2^-63. About one call
// in 300 falls through to the double-double phase above.

// Like `rounded`, for a value whose error is below b (absolute).
inline bool rounded_within(DD v, double b, double& out) {
    const double up = v.hi + (v.lo + 2 * b);
    const double down = v.hi + (v.lo - 2 * b);
    if (up != down) return false;
    out = up;
    return true;
}

inline bool rounded_quick(DD v, double& out) {
    return rounded_within(v, 0x1p-63 * magnitude(v.hi), out);
}

// e^x = 2^m (hi + lo) for |x| < 709, hi + lo in [0.99, 2.02] with relative
// error below 2^-65: r is exact to 2^-120, the polynomial (degree 7, the
// rest below 2^-75) gives e^r - 1 - r to 2^-68, T r is exact, and the small
// terms add up with an error below 2^-67.
[[gnu::always_inline]] inline DD exp_quick(double x, int& m, double xl = 0.0) {
    const Tables& t = tables();
    const double kd = nearest_integer(x * t.inv_ln2_64);
    const int k = static_cast<int>(kd);
    DD r = two_sum(x - kd * t.ln2_64[0], -kd * t.ln2_64[1]);
    // The low part of the argument (pow's) joins r, so |rl| <= 2^-60.
    if (xl != 0.0) r = two_sum(r.hi, r.lo + xl);
    const double rh = r.hi;
    const double rl = r.lo - kd * t.ln2_64[2];
    // e^r - 1 - r in Estrin's order (the terms in pairs): half the chain
    // of dependent operations of Horner's, one rounding of 2^-54 more.
    const double r2 = rh * rh;
    const double q = r2 * (((0.5 + rh * (1.0 / 6)) + r2 * (1.0 / 24 + rh * (1.0 / 120))) +
                           (r2 * r2) * (1.0 / 720 + rh * (1.0 / 5040)));
    const DD T = t.exp2_64[k & 63];
    const DD p = two_prod(t.exp2_64_split[k & 63], T.hi, rh);
    const DD s = fast_two_sum(T.hi, p.hi);
    const double lo = ((s.lo + p.lo) + (T.lo + T.lo * rh)) + T.hi * (rl + q);
    m = k >> 6;
    return fast_two_sum(s.hi, lo);
}

// sin and cos of x for 2^-27 <= |x| < 2^19: x = k pi/2 + j/64 + s, from
// which sin_reduced and cos_reduced give sin and cos of the remainder with a
// relative error below 2^-65; false when x is too close to a multiple of
// pi/2 for the reduction.
struct Reduced {
    int quadrant;
    DD sa, ca;  // sin and cos of j/64
    DD s;       // r - j/64
    double c;   // cos s - 1
    double d;   // sin s - s
};

[[gnu::always_inline]] inline bool reduce_quick(double x, Reduced& q) {
    const Tables& t = tables();
    const double kd = nearest_integer(x * t.inv_pi_2);
    q.quadrant = static_cast<int>(kd) & 3;
    DD r{x, 0.0};
    if (kd != 0) {
        // x - k pi/2 with four parts of pi/2, correct to 2^-100 absolutely.
        const DD a = two_sum(x - kd * t.pi_2[0], -kd * t.pi_2[1]);
        r = fast_two_sum(a.hi, (a.lo - kd * t.pi_2[2]) - kd * t.pi_2[3]);
        if (magnitude(r.hi) < 0x1p-30) return false;
    }
    // r = j/64 + s, |s| <= 1/128.
    const double jd = nearest_integer(r.hi * 64);
    const int j = static_cast<int>(jd);
    q.s = two_sum(r.hi - jd * (1.0 / 64), r.lo);
    const double z = q.s.hi * q.s.hi;
    q.c = z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800)))));
    q.d = q.s.hi * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880))));
    const int a = j < 0 ? -j : j;
    q.sa = j < 0 ? neg(t.sin_64[a]) : t.sin_64[a];
    q.ca = t.cos_64[a];
    return true;
}

// cos(a + s) = ca - sa s + (ca c - sa d)
[[gnu::always_inline]] inline DD cos_reduced(const Reduced& q) {
    const DD p = two_prod(q.sa.hi, q.s.hi);
    const DD u = fast_two_sum(q.ca.hi, -p.hi);
    return fast_two_sum(u.hi, ((u.lo - p.lo) + (q.ca.lo - q.sa.lo * q.s.hi - q.sa.hi * q.s.lo)) +
                                  (q.ca.hi * q.c - q.sa.hi * q.d));
}

// sin(a + s) = sa + ca s + (sa c + ca d)
[[gnu::always_inline]] inline DD sin_reduced(const Reduced& q) {
    const DD p = two_prod(q.ca.hi, q.s.hi);
    const DD u = fast_two_sum(q.sa.hi, p.hi);
    return fast_two_sum(u.hi, ((u.lo + p.lo) + (q.sa.lo + q.ca.lo * q.s.hi + q.ca.hi * q.s.lo)) +
                                  (q.sa.hi * q.c + q.ca.hi * q.d));
}

// sin x (or cos x, which is sin x shifted by a quadrant) from a reduction.
[[gnu::always_inline]] inline DD sine_of(const Reduced& q, int shift) {
    const int quadrant = (q.quadrant + shift) & 3;
    const DD v = (quadrant & 1) ? cos_reduced(q) : sin_reduced(q);
    return (quadrant & 2) ? neg(v) : v;
}

// Both at once; each flag says whether its value passed the rounding test.
void hyperbolic_quick_both(double ax, double& sh, bool& sh_ok, double& ch, bool& ch_ok) {
    int m;
    const DD u = exp_quick(ax, m);
    DD vs = u, vc = u;
    double w_hi = 0.0;
    if (m <= 33) {
        const double q = 1.0 / u.hi;
        const DD p = two_prod(q, u.hi);
        const double ql = (((1.0 - p.hi) - p.lo) - q * u.lo) * q;
        const double scale = power_of_two(-2 * m);
        w_hi = q * scale;
        const double w_lo = ql * scale;
        const DD s = two_sum(u.hi, -w_hi);
        vs = fast_two_sum(s.hi, (s.lo + u.lo) - w_lo);
        const DD c = two_sum(u.hi, w_hi);
        vc = fast_two_sum(c.hi, (c.lo + u.lo) + w_lo);
    }
    const double bound = 0x1p-64 * (u.hi + w_hi);
    const double scale = power_of_two(m - 1);
    sh_ok = rounded_within(vs, bound, sh);
    ch_ok = rounded_within(vc, bound, ch);
    sh *= scale;
    ch *= scale;
}

// cosh |x| or sinh |x| for 2^-4 <= |x| < 708 as 2^(m-1) (U +- 1/U 2^-2m),
// U from exp_quick; the error is below 2^-65 (U + W) plus rounding, which
// for sinh grows with the cancellation (17 times at 2^-4).
bool hyperbolic_quick(double ax, bool sine, double& out) {
    int m;
    const DD u = exp_quick(ax, m);
    DD v = u;
    double w_hi = 0.0;
    if (m <= 33) {
        // W = 2^-2m / U, to 2^-100 of itself.
        const double q = 1.0 / u.hi;
        const DD p = two_prod(q, u.hi);
        const double ql = (((1.0 - p.hi) - p.lo) - q * u.lo) * q;
        const double scale = power_of_two(-2 * m);
        w_hi = q * scale;
        const double w_lo = ql * scale;
        const DD s = two_sum(u.hi, sine ? -w_hi : w_hi);
        v = fast_two_sum(s.hi, (s.lo + u.lo) + (sine ? -w_lo : w_lo));
    }
    // Beyond m = 33, W is below 2^-66 of U.
    if (!rounded_within(v, 0x1p-64 * (u.hi + w_hi), out)) return false;
    out *= power_of_two(m - 1);
    return true;
}

// cosh x for 2^-27 <= |x| < 2^-4: 1 + x^2/2 + x^4 (1/24 + ...), x^2
// exact, the rest (below 2^-12.5) in double.
DD cosh_small_quick(double x) {
    const DD x2 = two_prod(x, x);
    const double y = x2.hi;
    const double b = y * y * (1.0 / 24 + y * (1.0 / 720 + y * (1.0 / 40320 + y * (1.0 / 3628800))));
    const DD u = fast_two_sum(1.0, 0.5 * x2.hi);
    return fast_two_sum(u.hi, (u.lo + 0.5 * x2.lo) + b);
}

// sinh x for 2^-26 <= |x| < 2^-4: x + x^3/6 + x^5 (1/120 + ...), the x^3
// term exact to 2^-100, the rest (below 2^-17.9 of x) in double.
DD sinh_small_quick(double x) {
    const Tables& t = tables();
    const DD x2 = two_prod(x, x);
    const DD x3 = mul(x2, x);
    const DD a = mul(x3, t.inv_factorial[3]);
    const double y = x2.hi;
    const double b =
        x3.hi * (y * (1.0 / 120 + y * (1.0 / 5040 + y * (1.0 / 362880 + y * (1.0 / 39916800)))));
    const DD u = fast_two_sum(x, a.hi);
    return fast_two_sum(u.hi, (u.lo + a.lo) + b);
}

// log x for a positive finite x other than 1, relative error below 2^-64.
// Within 2^-7 of 1: r = x - 1 exactly, r^2 exactly, the rest (degree 10,
// below 2^-14 of r) in double. Elsewhere log x = e ln2 - log(inv) +
// log1p(y inv - 1) with |y inv - 1| < 2^-9.4 and |log x| > 2^-7.01: the
// leading parts add exactly, the small ones with an error below 2^-72.
// `error` is set to a bound of the absolute error (for pow).
[[gnu::always_inline]] inline DD log_quick(double x, double& error) {
    const Tables& t = tables();
    int e, j;
    const double y = split_exponent(x, e, j);
    const double d = y - 1.0;
    if (e == 0 && d > -0x1p-7 && d < 0x1p-7) {
        const DD r2 = two_prod(d, d);
        // The tail in Estrin's order (its terms in pairs), which cuts the
        // chain of dependent operations by half; each rounding stays below
        // 2^-67 of d.
        const double d2 = r2.hi;
        const double d4 = d2 * d2;
        const double tail = ((1.0 / 3 + d * (-1.0 / 4)) + d2 * (1.0 / 5 + d * (-1.0 / 6))) +
                            d4 * ((1.0 / 7 + d * (-1.0 / 8)) + d2 * (1.0 / 9 + d * (-1.0 / 10)));
        const DD u = fast_two_sum(d, -0.5 * r2.hi);
        error = 0x1p-63 * magnitude(d);
        return fast_two_sum(u.hi, (u.lo - 0.5 * r2.lo) + d * r2.hi * tail);
    }
    const DD p = two_prod(y, t.log_inv_fine[j], t.log_inv_fine_split[j]);
    const DD r = two_sum(p.hi - 1.0, p.lo);
    const double ed = e;
    const DD L = t.log_minus_fine[j];
    const DD s1 = two_sum(ed * t.ln2[0], L.hi);
    const DD s2 = two_sum(s1.hi, r.hi);
    const double rh = r.hi;
    // r^2 (-1/2 + r/3 - ...) in Estrin's order; below 2^-19.8, each
    // rounding below 2^-73.
    const double r2 = rh * rh;
    const double tail = r2 * (((-0.5 + rh * (1.0 / 3)) + r2 * (-1.0 / 4 + rh * (1.0 / 5))) +
                              (r2 * r2) * (-1.0 / 6 + rh * (1.0 / 7)));
    const double lo = ((s1.lo + s2.lo) + (ed * t.ln2[1] + L.lo + r.lo)) + (tail - rh * r.lo);
    error = 0x1p-70;
    return fast_two_sum(s2.hi, lo);
}

// atan(a/b) for 0 < a <= b as in atan_kernel, relative error below 2^-66:
// t = a/b and u = (t - c) / (1 + t c) to 2^-100, atan u - u in double.
DD atan_quick(double a, double b) {
    const Tables& t = tables();
    const double th = a / b;
    const DD pb = two_prod(th, b);
    const double tl = ((a - pb.hi) - pb.lo) / b;
    const double jd = nearest_integer(th * 64);
    const int j = static_cast<int>(jd);
    double uh = th, ul = tl;
    if (j != 0) {
        const double c = jd / 64;
        const double nh = th - c;
        const DD q = two_prod(th, c);
        const DD den = fast_two_sum(1.0, q.hi);
        const double dl = den.lo + q.lo + tl * c;
        uh = nh / den.hi;
        const DD ru = two_prod(uh, den.hi);
        ul = ((((nh - ru.hi) - ru.lo) + tl) - uh * dl) / den.hi;
    }
    const double z = uh * uh;
    const double d =
        uh * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11)))));
    const DD A = t.atan_64[j];
    const DD u = fast_two_sum(A.hi, uh);
    return fast_two_sum(u.hi, ((u.lo + A.lo) + ul) + d);
}

// c - v for c >= |v| (c a double-double constant).
inline DD reflect(DD c, DD v) {
    const DD u = fast_two_sum(c.hi, -v.hi);
    return fast_two_sum(u.hi, u.lo + (c.lo - v.lo));
}

enum class Trig { sine, cosine };

// The double-double phase and MPFR.
double trig_slow(double x, Trig which) {
    const double ax = magnitude(x);
    DD r;
    int quadrant;
    if (ax < 0x1p19 && reduce_quarter_pi(x, r, quadrant)) {
        DD s, c;
        sincos_kernel(r, s, c);
        if (which == Trig::cosine) ++quadrant;
        DD v = (quadrant & 1) ? c : s;
        if (quadrant & 2) v = neg(v);
        double out;
        if (rounded(v, out)) return out;
    }
    ++fallback_count;
    return which == Trig::sine ? exact::sin(x) : exact::cos(x);
}

double trig(double x, Trig which) {
    const double ax = magnitude(x);
    if (ax < 0x1p-27) {
        // sin x = x (1 - x^2/6 + ...) and cos x = 1 - x^2/2 + ... are
        // within half an ulp of x and of 1 here.
        return which == Trig::sine ? x : 1.0;
    }
    Reduced q;
    double out;
    if (ax < 0x1p19 && reduce_quick(x, q) &&
        rounded_quick(sine_of(q, which == Trig::sine ? 0 : 1), out))
        return out;
    return trig_slow(x, which);
}

// atan(t) for t = a/b, 0 < a <= b, relative error below 2^-95.
DD atan_kernel(double a, double b) {
    ++second_phase_count;
    const Tables& t = tables();
    const DD ratio = div(DD{a, 0.0}, DD{b, 0.0});
    const double jd = nearest_integer(ratio.hi * 64);
    const int j = static_cast<int>(jd);
    const double c = jd / 64;
    // atan t = atan c + atan u, u = (t - c) / (1 + t c), |u| <= 1/128.
    const DD u = j == 0 ? ratio : div(add(ratio, -c), add(mul(ratio, c), 1.0));
    const DD u2 = mul(u, u);
    const double q = u2.hi;
    // atan u = u - u^3/3 + u^5/5 - ... to degree 15 (the rest is below
    // 2^-112 of u), from u^5 on in double.
    const double tail =
        1.0 / 5 + q * (-1.0 / 7 + q * (1.0 / 9 + q * (-1.0 / 11 + q * (1.0 / 13 - q / 15))));
    const DD at = add(u, mul(mul(u, u2), add(mul(u2, tail), neg(t.reciprocal[3]))));
    return j == 0 ? at : add(t.atan_64[j], at);
}

}  // namespace

uint64_t fallbacks() {
    return fallback_count;
}

uint64_t second_phases() {
    return second_phase_count;
}

double exp(double x) {
    HOST_LIBM(exp(x));
    if (x > -708.0 && x < 709.0) {
        int m;
        double out;
        if (rounded_quick(exp_quick(x, m), out)) return out * power_of_two(m);
        if (rounded(exp_kernel(x, 0.0, m), out)) return out * power_of_two(m);
    }
    ++fallback_count;
    return exact::exp(x);
}

double log(double x) {
    HOST_LIBM(log(x));
    if (x > 0.0 && x <= 0x1.fffffffffffffp1023 && x != 1.0) {
        double out;
        double error;
        if (rounded_quick(log_quick(x, error), out)) return out;
        if (rounded(log_kernel(x), out)) return out;
    } else if (x == 1.0) {
        return 0.0;
    }
    ++fallback_count;
    return exact::log(x);
}

double sin(double x) {
    HOST_LIBM(sin(x));
    return trig(x, Trig::sine);
}

double cos(double x) {
    HOST_LIBM(cos(x));
    return trig(x, Trig::cosine);
}

void sincos(double x, double& sine, double& cosine) {
#ifdef CRMATH_HOST_SWITCH
    if (use_host_libm) {
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
#endif
    const double ax = magnitude(x);
    if (ax < 0x1p-27) {
        sine = x;
        cosine = 1.0;
        return;
    }
    Reduced q;
    if (ax < 0x1p19 && reduce_quick(x, q)) {
        if (!rounded_quick(sine_of(q, 0), sine)) sine = trig_slow(x, Trig::sine);
        if (!rounded_quick(sine_of(q, 1), cosine)) cosine = trig_slow(x, Trig::cosine);
        return;
    }
    sine = trig_slow(x, Trig::sine);
    cosine = trig_slow(x, Trig::cosine);
}

namespace {

// sinh |x| or cosh x through e^|x|: (E -+ 1/E) / 2 for 2^-4 <= |x| < 708.
bool hyperbolic(double ax, bool sine, double& out) {
    int m;
    const DD u = exp_kernel(ax, 0.0, m);
    // E = 2^m U; (E -+ 1/E) / 2 = 2^(m-1) (U -+ 2^-2m / U). Beyond m = 60
    // the second term is below 2^-120 of the first.
    DD v = u;
    if (m <= 60) {
        DD w = div(DD{1.0, 0.0}, u);
        const double scale = power_of_two(-2 * m);
        w = {w.hi * scale, w.lo * scale};
        v = add(u, sine ? neg(w) : w);
    }
    if (!rounded(v, out)) return false;
    out *= power_of_two(m - 1);
    return true;
}

}  // namespace

double sinh(double x) {
    HOST_LIBM(sinh(x));
    const double ax = magnitude(x);
    if (ax < 0x1p-26) return x;  // x + x^3/6 is within half an ulp of x
    double out;
    if (ax < 0x1p-4 && rounded_quick(sinh_small_quick(x), out)) return out;
    if (ax >= 0x1p-4 && ax < 708.0 && hyperbolic_quick(ax, true, out)) return x < 0 ? -out : out;
    if (ax < 0x1p-4) {
        ++second_phase_count;
        // x + x^3/6 + ... to degree 15 (the rest is below 2^-96 of x), from
        // x^7 on in double.
        const Tables& t = tables();
        const DD x2 = two_prod(x, x);
        const double q = x2.hi;
        const double tail =
            1.0 / 5040 + q * (1.0 / 362880 + q * (1.0 / 39916800 + q * (1.0 / 6227020800)));
        const DD b = add(mul(x2, add(mul(x2, tail), t.inv_factorial[5])), t.inv_factorial[3]);
        const DD v = add(mul(mul(x2, x), b), x);
        if (rounded(v, out)) return out;
    } else if (ax < 708.0 && hyperbolic(ax, true, out)) {
        return x < 0 ? -out : out;
    }
    ++fallback_count;
    return exact::sinh(x);
}

double cosh(double x) {
    HOST_LIBM(cosh(x));
    const double ax = magnitude(x);
    if (ax < 0x1p-27) return 1.0;  // 1 + x^2/2 is within half an ulp of 1
    double out;
    if (ax < 0x1p-4 && rounded_quick(cosh_small_quick(ax), out)) return out;
    if (ax < 708.0 && hyperbolic_quick(ax, false, out)) return out;
    if (ax < 708.0 && hyperbolic(ax, false, out)) return out;
    ++fallback_count;
    return exact::cosh(x);
}

void sinhcosh(double x, double& sh, double& ch) {
#ifdef CRMATH_HOST_SWITCH
    if (use_host_libm) {
        sh = std::sinh(x);
        ch = std::cosh(x);
        return;
    }
#endif
    const double ax = magnitude(x);
    if (ax >= 0x1p-4 && ax < 708.0) {
        bool sh_ok, ch_ok;
        hyperbolic_quick_both(ax, sh, sh_ok, ch, ch_ok);
        if (sh_ok && x < 0) sh = -sh;
        if (!sh_ok) sh = sinh(x);
        if (!ch_ok) ch = cosh(x);
        return;
    }
    sh = sinh(x);
    ch = cosh(x);
}

double pow(double x, double y) {
    HOST_LIBM(pow(x, y));
    if (y == 0.0 || x == 1.0) return 1.0;
    const double ay = magnitude(y);
    if (x > 0.0 && x <= 0x1.fffffffffffffp1023 && ay < 0x1p900) {
        // Quick: t = y log x with an absolute error below |y| e_log plus
        // 2^-100 |t|, so e^t is within 2^-65 + |y| e_log of itself.
        double error;
        const DD l = log_quick(x, error);
        const DD t = two_prod(y, l.hi);
        const double tl = t.lo + y * l.lo;
        if (t.hi > -708.0 && t.hi < 709.0) {
            int m;
            const DD u = exp_quick(t.hi, m, tl);
            double out;
            if (rounded_within(u, (0x1p-64 + 2 * ay * error) * u.hi, out))
                return out * power_of_two(m);
        }
    }
    if (x > 0.0 && x <= 0x1.fffffffffffffp1023 && ay < 0x1p900) {
        // x^y = e^(y log x); the product is correct to 2^-94 of itself, so
        // to 2^-84 absolutely below 709.
        const DD l = mul(log_kernel(x), y);
        if (l.hi > -708.0 && l.hi < 709.0) {
            int m;
            const DD u = exp_kernel(l.hi, l.lo, m);
            double out;
            if (rounded(u, out)) return out * power_of_two(m);
        }
    } else if (bit_cast<uint64_t>(x) == 0 && y == y) {
        // +0 to a positive power is +0, to a negative one a pole.
        return y > 0 ? 0.0 : 1.0 / x;
    }
    ++fallback_count;
    return exact::pow(x, y);
}

double atan2(double y, double x) {
    HOST_LIBM(atan2(y, x));
    const double ay = magnitude(y);
    const double ax = magnitude(x);
    const Tables& t = tables();
    if (ay > 0x1p-900 && ay < 0x1p900 && ax > 0x1p-900 && ax < 0x1p900) {
        const bool steep = ay > ax;
        const double a = steep ? ax : ay;
        const double b = steep ? ay : ax;
        if (a >= 0x1p-500 * b) {
            double out;
            DD q = atan_quick(a, b);
            if (steep) q = reflect(t.pi_half, q);
            if (x < 0) q = reflect(t.pi, q);
            if (rounded_quick(q, out)) return y < 0 ? -out : out;
            DD v = atan_kernel(a, b);
            if (steep) v = add(t.pi_half, neg(v));
            if (x < 0) v = add(t.pi, neg(v));
            if (rounded(v, out)) return y < 0 ? -out : out;
        }
    } else if (y == 0.0 && x == x) {
        // atan2(+-0, x) is +-0 for x > 0 or x = +0, +-pi for x < 0 or -0.
        const double v = negative(x) ? t.pi.hi : 0.0;
        return negative(y) ? -v : v;
    } else if (x == 0.0 && ay > 0.0 && ay <= 0x1.fffffffffffffp1023) {
        return y < 0 ? -t.pi_half.hi : t.pi_half.hi;
    }
    ++fallback_count;
    return exact::atan2(y, x);
}

}  // namespace crmath
