// The correctly rounded functions against MPFR at 300 bits, rounded once to
// double: arguments over the ranges the engine produces, the overflow and
// underflow thresholds, subnormals, C's special values, and arguments whose
// results lie a hair from a rounding boundary.
#include "foundation/crmath.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The order must match names[], which these values index in failure messages.
enum Fn { EXP, LOG, SIN, COS, SINH, COSH, POW, ATAN2 };
const char* const names[] = {"exp", "log", "sin", "cos", "sinh", "cosh", "pow", "atan2"};

// The one-argument functions ignore b. For ATAN2, a is the y coordinate and b the x coordinate,
// here as in reference().
double fast(Fn f, double a, double b) {
    switch (f) {
        case EXP:
            return crmath::exp(a);
        case LOG:
            return crmath::log(a);
        case SIN:
            return crmath::sin(a);
        case COS:
            return crmath::cos(a);
        case SINH:
            return crmath::sinh(a);
        case COSH:
            return crmath::cosh(a);
        case POW:
            return crmath::pow(a, b);
        case ATAN2:
            return crmath::atan2(a, b);
    }
    return 0;
}

// The exact value at 300 bits, then one rounding to the double format
// (53 bits, the double exponent range, subnormals).
double reference(Fn f, double a, double b) {
    mpfr_t x, y, v, r;
    mpfr_inits2(300, x, y, v, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(r, 53);
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    switch (f) {
        case EXP:
            mpfr_exp(v, x, MPFR_RNDN);
            break;
        case LOG:
            mpfr_log(v, x, MPFR_RNDN);
            break;
        case SIN:
            mpfr_sin(v, x, MPFR_RNDN);
            break;
        case COS:
            mpfr_cos(v, x, MPFR_RNDN);
            break;
        case SINH:
            mpfr_sinh(v, x, MPFR_RNDN);
            break;
        case COSH:
            mpfr_cosh(v, x, MPFR_RNDN);
            break;
        case POW:
            mpfr_pow(v, x, y, MPFR_RNDN);
            break;
        case ATAN2:
            mpfr_atan2(v, x, y, MPFR_RNDN);
            break;
    }
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    // MPFR keeps significands in [1/2, 1), so its exponents are one above the usual ones: the
    // smallest subnormal 2^-1074 is 0.5 * 2^-1073, and the largest double, just under 2^1024, has
    // exponent 1024. The range is narrowed only now, so v was computed without double's limits.
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    // t tells on which side of v the rounded r lies. mpfr_check_range brings an exponent outside
    // the range to zero, the smallest value or infinity, and mpfr_subnormalize needs t to cut a
    // small result to its subnormal bits without rounding twice: near 2^-1060 that is 15 bits,
    // down to 2^-1074.
    int t = mpfr_set(r, v, MPFR_RNDN);
    t = mpfr_check_range(r, t, MPFR_RNDN);
    mpfr_subnormalize(r, t, MPFR_RNDN);
    const double d = mpfr_nan_p(r) ? nan : mpfr_get_d(r, MPFR_RNDN);
    // The exponent range is MPFR state that outlives this call. Left narrow, it would also limit
    // the next 300-bit result, and a tiny one could underflow before its single rounding.
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    mpfr_clears(x, y, v, r, static_cast<mpfr_ptr>(nullptr));
    return d;
}

std::string show(double d) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", d);
    return text;
}

// a != a holds only for NaN, so any two NaNs agree. Everything else is compared by its bits,
// because == would take -0.0 for 0.0.
bool same(double a, double b) {
    return (a != a && b != b) || std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Holds up to three results to the same reference: the plain call, the exact:: variant, and for
// the four functions that come in pairs also the matching output of sincos or sinhcosh.
void expect_correctly_rounded(Fn f, double a, double b = 0.0) {
    const double want = reference(f, a, b);
    const double got = fast(f, a, b);
    if (f == SIN || f == COS || f == SINH || f == COSH) {
        double first, second;
        if (f == SIN || f == COS)
            crmath::sincos(a, first, second);
        else
            crmath::sinhcosh(a, first, second);
        const double pair = (f == SIN || f == SINH) ? first : second;
        EXPECT_TRUE(same(pair, want))
            << names[f] << " of a pair (" << show(a) << ") = " << show(pair);
    }
    EXPECT_TRUE(same(got, want)) << names[f] << "(" << show(a) << ", " << show(b)
                                 << ") = " << show(got) << ", should be " << show(want);
    // The last arm takes whatever the others leave, which is COSH now; a new Fn without an arm of
    // its own would be compared with cosh.
    const double slow = f == POW     ? crmath::exact::pow(a, b)
                        : f == ATAN2 ? crmath::exact::atan2(a, b)
                        : f == EXP   ? crmath::exact::exp(a)
                        : f == LOG   ? crmath::exact::log(a)
                        : f == SIN   ? crmath::exact::sin(a)
                        : f == COS   ? crmath::exact::cos(a)
                        : f == SINH  ? crmath::exact::sinh(a)
                                     : crmath::exact::cosh(a);
    EXPECT_TRUE(same(slow, want)) << "MPFR path: " << names[f] << "(" << show(a) << ", " << show(b)
                                  << ") = " << show(slow);
}

// n arguments spread evenly over [lo, hi], plus a fixed pseudo-random sample.
std::vector<double> spread(double lo, double hi, int n) {
    // Returns 2n values, a grid point and a random one by turns. n must be at least 2, since the
    // grid divides by n - 1. With (-10, 10, 10) the step is 20/9, from -10 at i = 0 to 10 at i =
    // 9.
    std::vector<double> v;
    uint64_t s = 12345;
    for (int i = 0; i < n; ++i) {
        v.push_back(lo + (hi - lo) * i / (n - 1));
        // The arithmetic wraps modulo 2^64, and the fixed seed gives the same arguments in every
        // run. The top 53 bits times 2^-53 make a fraction from 0 up to but not including 1.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v.push_back(lo + (hi - lo) * (double(s >> 11) * 0x1p-53));
    }
    return v;
}

TEST(CorrectlyRounded, ExpAndTheHyperbolicFunctions) {
    for (double x : spread(-20, 20, 300)) {
        expect_correctly_rounded(EXP, x);
        expect_correctly_rounded(SINH, x);
        expect_correctly_rounded(COSH, x);
    }
    for (double x : spread(-100, 100, 200)) {
        expect_correctly_rounded(SINH, x);
        expect_correctly_rounded(COSH, x);
    }
    // Overflow at exactly the right argument, the subnormal range and the
    // underflow to zero, the switch points between the methods.
    const double edges[] = {709.782712893384,
                            0x1.62e42fefa39efp+9,
                            0x1.62e42fefa39fp+9,
                            709.0,
                            708.9999999999999,
                            -708.0,
                            -708.3964185322641,
                            -708.4,
                            -720.0,
                            -745.1332191019411,
                            -745.1332191019412,
                            -745.2,
                            0x1.633ce8fb9f87dp+9,
                            0x1.633ce8fb9f87ep+9,
                            710.0,
                            0x1p-26,
                            0x1.fffffffffffffp-27,
                            0x1p-27,
                            0x1.fffffffffffffp-28,
                            0x1p-4,
                            0x1.fffffffffffffp-5,
                            1e-300,
                            0x1p-1074,
                            0x1p-1022,
                            0x1.5p-60};
    for (double x : edges) {
        for (double s : {1.0, -1.0}) {
            expect_correctly_rounded(EXP, s * x);
            expect_correctly_rounded(SINH, s * x);
            expect_correctly_rounded(COSH, s * x);
        }
    }
}

TEST(CorrectlyRounded, Log) {
    for (double x : spread(0, 200, 400)) expect_correctly_rounded(LOG, x);
    // Close to 1 the logarithm is about x - 1, so an absolute error that is harmless elsewhere
    // would spoil leading bits here.
    for (double x : spread(1 - 0x1p-6, 1 + 0x1p-6, 200)) expect_correctly_rounded(LOG, x);
    const double edges[] = {1.0,
                            0x1.0000000000001p+0,
                            0x1.fffffffffffffp-1,
                            0x1.02p+0,
                            0.9921875,
                            0x1.6a09e667f3bcdp+0,
                            0x1.6a09e667f3bccp+0,
                            2.0,
                            0.5,
                            0x1p-1074,
                            0x1.23p-1060,
                            0x1p-1022,
                            0x1.fffffffffffffp+1023,
                            1e-6,
                            100,
                            2.718281828459045};
    for (double x : edges) expect_correctly_rounded(LOG, x);
}

TEST(CorrectlyRounded, SinAndCos) {
    for (double x : spread(-10, 10, 300)) {
        expect_correctly_rounded(SIN, x);
        expect_correctly_rounded(COS, x);
    }
    for (double x : spread(-400, 400, 300)) {
        expect_correctly_rounded(SIN, x);
        expect_correctly_rounded(COS, x);
    }
    // Near multiples of pi/2, huge arguments (MPFR's reduction), tiny ones.
    const double edges[] = {0x1.921fb54442d18p+0,
                            0x1.921fb54442d18p+1,
                            0x1.2d97c7f3321d2p+2,
                            0x1.921fb54442d18p+2,
                            0x1.f6a7a2955385ep+4,
                            355.0,
                            0x1.921fb54442d18p+20,
                            0x1.fffffffffffffp+18,
                            0x1p19,
                            1e6,
                            1e22,
                            0x1.fffffffffffffp+1023,
                            0x1p-27,
                            0x1.fffffffffffffp-28,
                            0x1p-26,
                            0x1p-1074,
                            1e-300,
                            0.7853981633974483,
                            0.78539816339744839};
    for (double x : edges) {
        for (double s : {1.0, -1.0}) {
            expect_correctly_rounded(SIN, s * x);
            expect_correctly_rounded(COS, s * x);
        }
    }
}

TEST(CorrectlyRounded, Pow) {
    // Bases near 0, near 1 and large; exponents of both signs.
    const double bases[] = {1e-300,      0x1p-1074,   1e-6,      0.01, 0.5,  0.999999,
                            1 - 0x1p-53, 1 + 0x1p-52, 1.0000001, 1.5,  2.0,  3.0,
                            10.0,        100.0,       141.4,     1e10, 1e300};
    const double exponents[] = {-1000.5, -100,   -10.25, -3,     -2,     -1.5,    -1,
                                -0.5,    -1e-10, 1e-10,  0.5,    1,      1.5,     2,
                                3,       10.25,  100,    1000.5, 0x1p52, 0x1.8p53};
    for (double x : bases)
        for (double y : exponents) expect_correctly_rounded(POW, x, y);
    for (double x : spread(0, 150, 60))
        for (double y : spread(-10, 10, 10)) expect_correctly_rounded(POW, x, y);
    // Results next to the overflow and underflow thresholds.
    for (double y : {709.78, 709.79, -708.39, -744.0, -745.13, -746.0})
        expect_correctly_rounded(POW, 2.718281828459045, y);
    // Negative bases with integer exponents.
    for (double y : {2.0, 3.0, -3.0, 0.5}) expect_correctly_rounded(POW, -1.5, y);
}

TEST(CorrectlyRounded, Atan2InAllQuadrants) {
    for (double y : spread(-150, 150, 40))
        for (double x : spread(-150, 150, 40)) expect_correctly_rounded(ATAN2, y, x);
    // Some quotients leave the double range: 1e-300 over 1e300 is 1e-600, so the angle rounds to a
    // zero with the sign of y when x is positive, and to pi with that sign when x is negative.
    const double parts[] = {1e-300, 1e-6, 0.5, 1, 1 + 0x1p-52, 100, 1e300, 0x1p-1074};
    for (double y : parts)
        for (double x : parts)
            for (double sy : {1.0, -1.0})
                for (double sx : {1.0, -1.0}) expect_correctly_rounded(ATAN2, sy * y, sx * x);
}

// C's special values (Annex F), signs of zeros and infinities included.
TEST(CorrectlyRounded, SpecialValues) {
    const double specials[] = {0.0, -0.0, inf, -inf, nan, 1.0, -1.0, 0x1p-1074, -0x1p-1074};
    for (double x : specials) {
        for (Fn f : {EXP, LOG, SIN, COS, SINH, COSH}) expect_correctly_rounded(f, x);
        for (double y : specials) {
            expect_correctly_rounded(POW, x, y);
            expect_correctly_rounded(ATAN2, x, y);
        }
        for (double y : {0.5, 2.0, 3.0, -2.0, -3.0, -0.5}) {
            expect_correctly_rounded(POW, x, y);
            expect_correctly_rounded(ATAN2, x, y);
            expect_correctly_rounded(ATAN2, y, x);
        }
    }
    // The expectations from here on do not go through reference(). This one compares bits because
    // EXPECT_EQ on the doubles would accept +0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(crmath::sin(-0.0)), std::bit_cast<uint64_t>(-0.0));
    EXPECT_EQ(crmath::log(0.0), -inf);
    EXPECT_EQ(crmath::pow(nan, 0.0), 1.0);
    EXPECT_EQ(crmath::pow(1.0, nan), 1.0);
    EXPECT_EQ(crmath::pow(-1.0, inf), 1.0);
    EXPECT_EQ(crmath::pow(0.0, -1.0), inf);
    EXPECT_EQ(crmath::pow(-0.0, -1.0), -inf);
    EXPECT_EQ(crmath::atan2(-0.0, -1.0), -crmath::atan2(0.0, -1.0));
}

// Arguments whose exact results lie within 2^-20 to 2^-26 of an ulp from a
// midpoint between two doubles (found by searching millions of random
// arguments in the engine's ranges), and a result that is a midpoint
// exactly: 94906267^2 = 2^53 + 260893497, which needs 54 bits.
TEST(CorrectlyRounded, HardToRoundArguments) {
    // b is 0 where the function ignores it. Scaling 94906267 by 2^-30 scales its square by 2^-60
    // and leaves the significand alone, so that case is a midpoint as well.
    const struct {
        Fn f;
        double a, b;
    } cases[] = {
        {EXP, 0x1.380cf326fb218p+2, 0},
        {EXP, -0x1.c1c638b5f2f21p+3, 0},
        {EXP, 0x1.3170c4e5287bp+0, 0},
        {LOG, 0x1.3dc68f89d2e5fp+7, 0},
        {LOG, 0x1.4704ced93c652p+7, 0},
        {LOG, 0x1.00968274faf9ap+6, 0},
        {SIN, 0x1.222d39e4ae296p+6, 0},
        {SIN, 0x1.8be81617ed7fp+3, 0},
        {SIN, 0x1.80f25ab0c5094p+6, 0},
        {COS, 0x1.1dd642f22251p+5, 0},
        {COS, -0x1.5cb9f08da1a35p+5, 0},
        {COS, -0x1.71d63fbcb5232p+5, 0},
        {SINH, 0x1.6fa71c4d209f8p+3, 0},
        {SINH, 0x1.1ec88d8fb115ap+4, 0},
        {SINH, -0x1.426d04079bb7fp+4, 0},
        {COSH, 0x1.ca40c9f3b9f8p-1, 0},
        {COSH, -0x1.37dce3f5fc66cp+4, 0},
        {COSH, 0x1.67b76dc173f2p+3, 0},
        {POW, 0x1.a8ab17678f656p+2, 0x1.33254e3a975ap+2},
        {POW, 0x1.e5f49c32b5224p+6, -0x1.b8d9162df65cap+2},
        {POW, 0x1.18e27952dcb1cp+7, -0x1.36bfc5aa00e8fp+3},
        {POW, 0x1.ba2a72053a5efp+6, 0x1.44957f8b4ab4ap+2},  // goes to MPFR
        {POW, 94906267.0, 2.0},
        {POW, 94906267.0 * 0x1p-30, 2.0},
        {ATAN2, -0x1.134b7d58787dap+6, -0x1.537d09b8bbe18p+4},
        {ATAN2, -0x1.72e63fe355c9ap+6, -0x1.0edd47f6dfdeap+5},
        {ATAN2, 0x1.0b91c9068d9dep+7, 0x1.23e2af0ce0dccp+5},
    };
    // Between 2^53 and 2^54 doubles are 2 apart. 94906267^2 = 9007199515875289 is odd, so it lies
    // halfway between the numbers ending in 288 and 290; halved, these end in 644 and 645, and the
    // even significand wins.
    for (const auto& c : cases) expect_correctly_rounded(c.f, c.a, c.b);
    // The midpoint rounds to the even neighbour.
    EXPECT_EQ(crmath::pow(94906267.0, 2.0), 9007199515875288.0);
}

// Worker threads call the functions at once, MPFR's hard cases included:
// every thread gets the same results as the reference.
TEST(CorrectlyRounded, SameResultsOnManyThreads) {
    // These are 1000 arguments, so want gets 3 * 1000 + 1 results, all computed before a worker
    // starts. The workers only read both vectors, so they need no lock.
    const std::vector<double> xs = spread(-300, 300, 500);
    std::vector<double> want;
    for (double x : xs) {
        want.push_back(reference(SIN, x, 0));
        want.push_back(reference(EXP, x / 8, 0));
        want.push_back(reference(POW, x < 0 ? -x : x, 1.5));
    }
    want.push_back(reference(POW, 94906267.0, 2.0));
    std::vector<int> wrong(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value, since the loop changes it while the thread runs. The rest is
        // shared by reference and outlives the join below; each thread counts only in its own
        // element of wrong.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                // i starts over in each round and must advance in the order the results were
                // pushed: sin, exp, pow for each x. After the loop it is 3000, the index of the
                // midpoint result.
                size_t i = 0;
                for (double x : xs) {
                    wrong[t] += !same(crmath::sin(x), want[i++]);
                    wrong[t] += !same(crmath::exp(x / 8), want[i++]);
                    wrong[t] += !same(crmath::pow(x < 0 ? -x : x, 1.5), want[i++]);
                }
                wrong[t] += !same(crmath::pow(94906267.0, 2.0), want[i]);
            }
            crmath::end_thread();
        });
    }
    // The counts may be read only after the join. Destroying a thread that is still joinable would
    // end the program.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
