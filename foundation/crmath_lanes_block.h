// The quick phases of crmath.cpp written over a vector of doubles (GCC's
// vector extensions), for the CPU-specific files that build one Block of
// crmath_lanes.h each. Every lane runs the scalar code's operations, in
// the same order (the build contracts nothing into fused multiply-adds),
// but for the polynomial tails of exp and log, which the scalar code takes
// in Estrin's order and these in Horner's: both stay within the same error
// bound, so what either rounding test accepts is the correctly rounded
// result; a lane refused here is handed to the scalar function.
//
// The one fused instruction is two_prod's error term, a*b - round(a*b),
// which the including file gives as Fused::multiply_subtract (one FMA
// instruction of its ISA): that term is a double whenever the product does
// not underflow (|a b| >= 2^-969), so the fused form gives exactly what
// Dekker's split gives in the scalar code, on every CPU. Where a product
// is that small (pow with |y| below 2^-916) it only ever meets a result
// near 1 that it cannot move: the rounding test gives 1 either way.
//
// Everything is in an unnamed namespace: each including file compiles it
// for its own ISA, and no definition may be shared between them.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/crmath.h"
#include "foundation/crmath_lanes.h"
#include "foundation/crmath_tables.h"

namespace crmath::lanes {
namespace {

// V: the vector of doubles; Fused::multiply_subtract(a, b, c): a*b - c
// rounded once.
template <class V, class Fused>
struct Lanes {
    static constexpr int width = sizeof(V) / sizeof(double);
    using M = decltype(V{} < V{});  // signed 64-bit lanes: -1 true, 0 false
    using Tables = detail::Tables;

    struct VDD {
        V hi;
        V lo;
    };

    static V load(const double* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
    // Vector casts between types of one size keep the bits.
    static V bits_to(M m) { return (V)m; }
    static M bits_of(V v) { return (M)v; }
    static V select(M m, V a, V b) { return bits_to((bits_of(a) & m) | (bits_of(b) & ~m)); }
    static V magnitude(V x) { return bits_to(bits_of(x) & INT64_MAX); }
    static bool any(M m) {
        for (int i = 0; i < width; ++i)
            if (m[i] != 0) return true;
        return false;
    }
    static bool all(M m) {
        for (int i = 0; i < width; ++i)
            if (m[i] == 0) return false;
        return true;
    }

    static VDD fast_two_sum(V a, V b) {
        const V s = a + b;
        return {s, b - (s - a)};
    }
    static VDD two_sum(V a, V b) {
        const V s = a + b;
        const V bb = s - a;
        return {s, (a - (s - bb)) + (b - bb)};
    }
    // a * b exactly, as Dekker's two_prod of crmath.cpp gives it.
    static VDD two_prod(V a, V b) {
        const V p = a * b;
        return {p, Fused::multiply_subtract(a, b, p)};
    }
    static VDD neg(VDD a) { return {-a.hi, -a.lo}; }
    static VDD select(M m, VDD a, VDD b) { return {select(m, a.hi, b.hi), select(m, a.lo, b.lo)}; }

    // The nearest integer (ties to even) for |x| < 2^51, and that integer
    // as a 64-bit lane, read off the shifted value's bits.
    static constexpr double shifter = 0x1.8p52;
    static V nearest_integer(V x) { return (x + shifter) - shifter; }
    static M integer_of(V kd) { return bits_of(kd + shifter) - bits_of(V{} + shifter); }
    static V power_of_two(M n) { return bits_to((n + 1023) << 52); }

    // The vector of f(0), f(1), ...: the policy's Fused::build where it
    // has one (lanes written one by one to memory and read back as a
    // vector stall the load on many CPUs), else lane by lane.
    template <class F>
    static V build(F f) {
        if constexpr (requires { Fused::build(f); }) {
            return Fused::build(f);
        } else {
            V v;
            for (int i = 0; i < width; ++i) v[i] = f(i);
            return v;
        }
    }

    static VDD gather(const detail::DD* table, M index) {
        return {build([&](int i) { return table[index[i]].hi; }),
                build([&](int i) { return table[index[i]].lo; })};
    }

    // rounded_within: the accepted lanes and their rounded values.
    static M rounded_within(VDD v, V b, V& out) {
        const V up = v.hi + (v.lo + 2.0 * b);
        const V down = v.hi + (v.lo - 2.0 * b);
        out = up;
        return up == down;
    }
    static M rounded_quick(VDD v, V& out) {
        return rounded_within(v, 0x1p-63 * magnitude(v.hi), out);
    }

    // exp_quick of crmath.cpp; xl, when given, is the low part of the
    // argument (pow's), which joins r in the lanes where it is not 0.
    static VDD exp_quick(const Tables& t, V x, M& m, const V* xl = nullptr) {
        const V kd = nearest_integer(x * t.inv_ln2_64);
        const M k = integer_of(kd);
        VDD r = two_sum(x - kd * t.ln2_64[0], -kd * t.ln2_64[1]);
        if (xl != nullptr) r = select(*xl != 0.0, two_sum(r.hi, r.lo + *xl), r);
        const V rh = r.hi;
        const V rl = r.lo - kd * t.ln2_64[2];
        const V q =
            rh * rh *
            (0.5 + rh * (1.0 / 6 + rh * (1.0 / 24 +
                                         rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040))))));
        const VDD T = gather(t.exp2_64, k & 63);
        const VDD p = two_prod(T.hi, rh);
        const VDD s = fast_two_sum(T.hi, p.hi);
        const V lo = ((s.lo + p.lo) + (T.lo + T.lo * rh)) + T.hi * (rl + q);
        m = k >> 6;
        return fast_two_sum(s.hi, lo);
    }

    static void exp(const double* in, double* out) {
        const Tables& t = detail::tables();
        const V x = load(in);
        M ok = (x > -708.0) & (x < 709.0);
        M m;
        V v;
        ok &= rounded_quick(exp_quick(t, select(ok, x, V{}), m), v);
        store(out, v * power_of_two(m));
        if (!all(ok))
            for (int i = 0; i < width; ++i)
                if (ok[i] == 0) out[i] = crmath::exp(in[i]);
    }

    // reduce_quick of crmath.cpp, for lanes with 2^-27 <= |x| < 2^19 (the
    // others hold 0 here); `ok` loses the lanes too close to a multiple of
    // pi/2.
    struct Reduced {
        M quadrant;
        VDD sa, ca;
        VDD s;
        V c;
        V d;
    };
    static Reduced reduce_quick(const Tables& t, V x, M& ok) {
        Reduced q;
        const V kd = nearest_integer(x * t.inv_pi_2);
        q.quadrant = integer_of(kd) & 3;
        const M reduce = kd != 0.0;
        const VDD a = two_sum(x - kd * t.pi_2[0], -kd * t.pi_2[1]);
        VDD r = fast_two_sum(a.hi, (a.lo - kd * t.pi_2[2]) - kd * t.pi_2[3]);
        ok &= ~(reduce & (magnitude(r.hi) < 0x1p-30));
        r = select(reduce, r, VDD{x, V{}});
        const V jd = nearest_integer(r.hi * 64);
        const M j = integer_of(jd);
        q.s = two_sum(r.hi - jd * (1.0 / 64), r.lo);
        const V z = q.s.hi * q.s.hi;
        q.c = z *
              (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800)))));
        q.d = q.s.hi * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880))));
        const M negative = j < 0;
        const M a_index = select(negative, -j, j);
        const VDD sa = gather(t.sin_64, a_index);
        q.sa = select(negative, neg(sa), sa);
        q.ca = gather(t.cos_64, a_index);
        return q;
    }
    static M select(M m, M a, M b) { return (a & m) | (b & ~m); }

    static VDD cos_reduced(const Reduced& q) {
        const VDD p = two_prod(q.sa.hi, q.s.hi);
        const VDD u = fast_two_sum(q.ca.hi, -p.hi);
        return fast_two_sum(u.hi,
                            ((u.lo - p.lo) + (q.ca.lo - q.sa.lo * q.s.hi - q.sa.hi * q.s.lo)) +
                                (q.ca.hi * q.c - q.sa.hi * q.d));
    }
    static VDD sin_reduced(const Reduced& q) {
        const VDD p = two_prod(q.ca.hi, q.s.hi);
        const VDD u = fast_two_sum(q.sa.hi, p.hi);
        return fast_two_sum(u.hi,
                            ((u.lo + p.lo) + (q.sa.lo + q.ca.lo * q.s.hi + q.ca.hi * q.s.lo)) +
                                (q.sa.hi * q.c + q.ca.hi * q.d));
    }
    // sine_of of crmath.cpp, from both reduced values.
    static VDD sine_of(const Reduced& q, VDD sr, VDD cr, int shift) {
        const M quadrant = (q.quadrant + shift) & 3;
        const VDD v = select((quadrant & 1) != 0, cr, sr);
        return select((quadrant & 2) != 0, neg(v), v);
    }

    // The sine and the cosine of each lane, each only where its output is
    // given.
    static void trig(const double* in, double* sine, double* cosine) {
        const Tables& t = detail::tables();
        const V x = load(in);
        const V ax = magnitude(x);
        const M tiny = ax < 0x1p-27;
        const M quick = (ax < 0x1p19) & ~tiny;
        M ok = quick;
        const Reduced q = reduce_quick(t, select(quick, x, V{}), ok);
        // The sine takes sin_reduced in the even quadrants and cos_reduced
        // in the odd ones, the cosine the other way round: neighbouring
        // arguments often share their quadrant, and then one of the two is
        // not needed.
        const M odd = (q.quadrant & 1) != 0;
        const bool any_odd = any(odd), any_even = any(~odd);
        const bool need_sr = (sine != nullptr && any_even) || (cosine != nullptr && any_odd);
        const bool need_cr = (sine != nullptr && any_odd) || (cosine != nullptr && any_even);
        const VDD sr = need_sr ? sin_reduced(q) : VDD{};
        const VDD cr = need_cr ? cos_reduced(q) : VDD{};
        if (sine != nullptr) {
            V v;
            const M done = tiny | (ok & rounded_quick(sine_of(q, sr, cr, 0), v));
            store(sine, select(tiny, x, v));
            if (!all(done))
                for (int i = 0; i < width; ++i)
                    if (done[i] == 0) sine[i] = crmath::sin(in[i]);
        }
        if (cosine != nullptr) {
            V v;
            const M done = tiny | (ok & rounded_quick(sine_of(q, sr, cr, 1), v));
            store(cosine, select(tiny, V{} + 1.0, v));
            if (!all(done))
                for (int i = 0; i < width; ++i)
                    if (done[i] == 0) cosine[i] = crmath::cos(in[i]);
        }
    }
    static void sin(const double* in, double* out) { trig(in, out, nullptr); }
    static void cos(const double* in, double* out) { trig(in, nullptr, out); }
    static void sincos(const double* in, double* sine, double* cosine) { trig(in, sine, cosine); }

    // mul(DD, double) and mul(DD, DD) of crmath.cpp.
    static VDD mul(VDD a, V b) {
        VDD p = two_prod(a.hi, b);
        p.lo += a.lo * b;
        return fast_two_sum(p.hi, p.lo);
    }
    static VDD mul(VDD a, detail::DD b) {
        VDD p = two_prod(a.hi, V{} + b.hi);
        p.lo += a.hi * b.lo + a.lo * b.hi;
        return fast_two_sum(p.hi, p.lo);
    }

    // cosh_small_quick and sinh_small_quick of crmath.cpp.
    static VDD cosh_small_quick(V x) {
        const VDD x2 = two_prod(x, x);
        const V y = x2.hi;
        const V b = y * y * (1.0 / 24 + y * (1.0 / 720 + y * (1.0 / 40320 + y * (1.0 / 3628800))));
        const VDD u = fast_two_sum(V{} + 1.0, 0.5 * x2.hi);
        return fast_two_sum(u.hi, (u.lo + 0.5 * x2.lo) + b);
    }
    static VDD sinh_small_quick(const Tables& t, V x) {
        const VDD x2 = two_prod(x, x);
        const VDD x3 = mul(x2, x);
        const VDD a = mul(x3, t.inv_factorial[3]);
        const V y = x2.hi;
        const V b =
            x3.hi *
            (y * (1.0 / 120 + y * (1.0 / 5040 + y * (1.0 / 362880 + y * (1.0 / 39916800)))));
        const VDD u = fast_two_sum(x, a.hi);
        return fast_two_sum(u.hi, (u.lo + a.lo) + b);
    }

    // sinhcosh of crmath.cpp: below 2^-4 the small formulas, up to 708
    // hyperbolic_quick_both on |x|; each output only where it is given.
    static void hyperbolic(const double* in, double* sh_out, double* ch_out) {
        const Tables& t = detail::tables();
        const V x = load(in);
        const V ax = magnitude(x);
        const M small = ax < 0x1p-4;
        const M mid = (ax >= 0x1p-4) & (ax < 708.0);
        // hyperbolic_quick_both, with the m <= 33 part for the lanes it
        // concerns.
        M m;
        const VDD u = exp_quick(t, select(mid, ax, V{} + 1.0), m);
        const M near = m <= 33;
        const V q = 1.0 / u.hi;
        const VDD p = two_prod(q, u.hi);
        const V ql = (((1.0 - p.hi) - p.lo) - q * u.lo) * q;
        const V scale_w = power_of_two(-2 * select(near, m, M{}));
        const V w_hi = select(near, q * scale_w, V{});
        const V w_lo = ql * scale_w;
        const VDD s = two_sum(u.hi, -w_hi);
        const VDD vs = select(near, fast_two_sum(s.hi, (s.lo + u.lo) - w_lo), u);
        const VDD c = two_sum(u.hi, w_hi);
        const VDD vc = select(near, fast_two_sum(c.hi, (c.lo + u.lo) + w_lo), u);
        const V bound = 0x1p-64 * (u.hi + w_hi);
        const V scale = power_of_two(select(mid, m, M{}) - 1);
        const V xs = select(small, x, V{});
        if (sh_out != nullptr) {
            V big, little{};
            const M big_ok = mid & rounded_within(vs, bound, big);
            big *= scale;
            big = select(x < 0.0, -big, big);
            const M tiny = ax < 0x1p-26;
            M little_ok = small & ~tiny;
            if (any(little_ok)) little_ok &= rounded_quick(sinh_small_quick(t, xs), little);
            store(sh_out, select(tiny, x, select(small, little, big)));
            const M done = tiny | little_ok | big_ok;
            if (!all(done))
                for (int i = 0; i < width; ++i)
                    if (done[i] == 0) sh_out[i] = crmath::sinh(in[i]);
        }
        if (ch_out != nullptr) {
            V big, little{};
            const M big_ok = mid & rounded_within(vc, bound, big);
            big *= scale;
            const M tiny = ax < 0x1p-27;
            M little_ok = small & ~tiny;
            if (any(little_ok))
                little_ok &= rounded_quick(cosh_small_quick(select(small, ax, V{})), little);
            store(ch_out, select(tiny, V{} + 1.0, select(small, little, big)));
            const M done = tiny | little_ok | big_ok;
            if (!all(done))
                for (int i = 0; i < width; ++i)
                    if (done[i] == 0) ch_out[i] = crmath::cosh(in[i]);
        }
    }
    static void sinh(const double* in, double* out) { hyperbolic(in, out, nullptr); }
    static void cosh(const double* in, double* out) { hyperbolic(in, nullptr, out); }
    static void sinhcosh(const double* in, double* sh, double* ch) { hyperbolic(in, sh, ch); }

    static V to_double(M m) { return __builtin_convertvector(m, V); }
    static M truncated(V v) { return __builtin_convertvector(v, M); }

    // log_quick of crmath.cpp (split_exponent included) for positive
    // finite lanes; `error` is set to its bound of the absolute error.
    static VDD log_quick(const Tables& t, V x, V& error) {
        const M subnormal = x < 0x1p-1022;
        x = select(subnormal, x * 0x1p54, x);
        const M bits = bits_of(x);
        M e = select(subnormal, M{} - 54, M{}) + ((bits >> 52) - 1023);
        V y = bits_to((bits & ((int64_t{1} << 52) - 1)) | (int64_t{1023} << 52));
        const M big = y > 1.4142135623730951;
        y = select(big, y * 0.5, y);
        e -= big;
        const V d = y - 1.0;
        const M near = (e == 0) & (d > -0x1p-7) & (d < 0x1p-7);
        // Within 2^-7 of 1, when a lane is (most calls have none).
        VDD v_near{};
        if (any(near)) {
            const VDD r2 = two_prod(d, d);
            const V tail_near =
                1.0 / 3 +
                d * (-1.0 / 4 +
                     d * (1.0 / 5 +
                          d * (-1.0 / 6 +
                               d * (1.0 / 7 + d * (-1.0 / 8 + d * (1.0 / 9 + d * (-1.0 / 10)))))));
            const VDD un = fast_two_sum(d, -0.5 * r2.hi);
            v_near = fast_two_sum(un.hi, (un.lo - 0.5 * r2.lo) + d * r2.hi * tail_near);
        }
        error = select(near, 0x1p-63 * magnitude(d), V{} + 0x1p-70);
        // Elsewhere.
        const M j = truncated((y - 0.6875) * 512);
        const V inv = build([&](int i) { return t.log_inv_fine[j[i]]; });
        const VDD p = two_prod(y, inv);
        const VDD r = two_sum(p.hi - 1.0, p.lo);
        const V ed = to_double(e);
        const VDD L = gather(t.log_minus_fine, j);
        const VDD s1 = two_sum(ed * t.ln2[0], L.hi);
        const VDD s2 = two_sum(s1.hi, r.hi);
        const V rh = r.hi;
        const V tail =
            rh * rh *
            (-0.5 +
             rh * (1.0 / 3 + rh * (-1.0 / 4 + rh * (1.0 / 5 + rh * (-1.0 / 6 + rh * (1.0 / 7))))));
        const V lo = ((s1.lo + s2.lo) + (ed * t.ln2[1] + L.lo + r.lo)) + (tail - rh * r.lo);
        return select(near, v_near, fast_two_sum(s2.hi, lo));
    }

    static void log(const double* in, double* out) {
        const Tables& t = detail::tables();
        const V x = load(in);
        const M one = x == 1.0;
        M ok = (x > 0.0) & (x <= 0x1.fffffffffffffp1023) & ~one;
        V v, error;
        ok &= rounded_quick(log_quick(t, select(ok, x, V{} + 2.0), error), v);
        store(out, select(one, V{}, v));
        const M done = ok | one;
        if (!all(done))
            for (int i = 0; i < width; ++i)
                if (done[i] == 0) out[i] = crmath::log(in[i]);
    }

    // atan_quick and reflect of crmath.cpp.
    static VDD atan_quick(const Tables& t, V a, V b) {
        const V th = a / b;
        const VDD pb = two_prod(th, b);
        const V tl = ((a - pb.hi) - pb.lo) / b;
        const V jd = nearest_integer(th * 64);
        const M j = integer_of(jd);
        const M reduce = j != 0;
        const V c = jd / 64;
        const V nh = th - c;
        const VDD q = two_prod(th, c);
        const VDD den = fast_two_sum(V{} + 1.0, q.hi);
        const V dl = den.lo + q.lo + tl * c;
        const V uh_r = nh / den.hi;
        const VDD ru = two_prod(uh_r, den.hi);
        const V ul_r = ((((nh - ru.hi) - ru.lo) + tl) - uh_r * dl) / den.hi;
        const V uh = select(reduce, uh_r, th);
        const V ul = select(reduce, ul_r, tl);
        const V z = uh * uh;
        const V d =
            uh * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11)))));
        const VDD A = gather(t.atan_64, j);
        const VDD u = fast_two_sum(A.hi, uh);
        return fast_two_sum(u.hi, ((u.lo + A.lo) + ul) + d);
    }
    static VDD reflect(detail::DD c, VDD v) {
        const VDD u = fast_two_sum(V{} + c.hi, -v.hi);
        return fast_two_sum(u.hi, u.lo + (c.lo - v.lo));
    }

    // atan2's quick phase: both parts within 2^-900 .. 2^900 in magnitude
    // and the smaller at least 2^-500 of the larger.
    static void atan2(const double* y_in, const double* x_in, double* out) {
        const Tables& t = detail::tables();
        const V y = load(y_in);
        const V x = load(x_in);
        const V ay = magnitude(y);
        const V ax = magnitude(x);
        const M steep = ay > ax;
        const V a0 = select(steep, ax, ay);
        const V b0 = select(steep, ay, ax);
        M ok = (ay > 0x1p-900) & (ay < 0x1p900) & (ax > 0x1p-900) & (ax < 0x1p900);
        ok &= a0 >= 0x1p-500 * b0;
        const V a = select(ok, a0, V{} + 1.0);
        const V b = select(ok, b0, V{} + 1.0);
        VDD q = atan_quick(t, a, b);
        q = select(steep, reflect(t.pi_half, q), q);
        q = select(x < 0.0, reflect(t.pi, q), q);
        V v;
        ok &= rounded_quick(q, v);
        store(out, select(y < 0.0, -v, v));
        if (!all(ok))
            for (int i = 0; i < width; ++i)
                if (ok[i] == 0) out[i] = crmath::atan2(y_in[i], x_in[i]);
    }

    // pow's quick phase: t = y log x with log_quick's error bound, e^t by
    // exp_quick with t's low part, accepted within (2^-64 + 2|y| error) of
    // the result, for positive finite x other than 1, y other than 0 below
    // 2^900 in magnitude and t within (-708, 709).
    static void pow(const double* x_in, const double* y_in, double* out) {
        const Tables& t = detail::tables();
        const V x = load(x_in);
        const V y = load(y_in);
        const V ay = magnitude(y);
        M ok = (x > 0.0) & (x <= 0x1.fffffffffffffp1023) & (x != 1.0) & (y != 0.0) & (ay < 0x1p900);
        V error;
        const VDD l = log_quick(t, select(ok, x, V{} + 2.0), error);
        const V ys = select(ok, y, V{});
        const VDD p = two_prod(ys, l.hi);
        const V tl = p.lo + ys * l.lo;
        ok &= (p.hi > -708.0) & (p.hi < 709.0);
        const V th = select(ok, p.hi, V{});
        const V tls = select(ok, tl, V{});
        M m;
        const VDD u = exp_quick(t, th, m, &tls);
        V v;
        ok &= rounded_within(u, (0x1p-64 + 2.0 * ay * error) * u.hi, v);
        store(out, v * power_of_two(m));
        if (!all(ok))
            for (int i = 0; i < width; ++i)
                if (ok[i] == 0) out[i] = crmath::pow(x_in[i], y_in[i]);
    }

    static constexpr Block block() {
        return {width, exp, sin, cos, sincos, sinh, cosh, sinhcosh, log, atan2, pow};
    }
};

}  // namespace
}  // namespace crmath::lanes
