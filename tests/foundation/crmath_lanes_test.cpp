// The correctly rounded functions on vector lanes against the scalar ones
// (which crmath_test checks against MPFR): bit for bit at every width this
// CPU offers, with each hard argument at every lane position among easy
// ones, and lanes the quick test accepts beside lanes it refuses.
#include "foundation/crmath_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/crmath.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Arguments the quick phases refuse or that lie outside their ranges: exact
// results a hair from a rounding boundary, exp's overflow and underflow,
// sin and cos near multiples of pi/2, huge and tiny, the switch points
// of sinh and cosh between their formulas, special values.
const double hard[] = {0x1.380cf326fb218p+2,
                       -0x1.c1c638b5f2f21p+3,
                       0x1.3170c4e5287bp+0,
                       0x1.222d39e4ae296p+6,
                       0x1.8be81617ed7fp+3,
                       0x1.80f25ab0c5094p+6,
                       0x1.1dd642f22251p+5,
                       -0x1.5cb9f08da1a35p+5,
                       -0x1.71d63fbcb5232p+5,
                       709.782712893384,
                       709.0,
                       708.9999999999999,
                       -708.0,
                       -708.4,
                       -745.2,
                       1000.0,
                       0x1.921fb54442d18p+0,
                       0x1.921fb54442d18p+1,
                       0x1.2d97c7f3321d2p+2,
                       0x1.921fb54442d18p+20,
                       0x1.fffffffffffffp+18,
                       0x1p19,
                       1e22,
                       0x1.fffffffffffffp+1023,
                       0x1p-27,
                       0x1.fffffffffffffp-28,
                       0x1p-1074,
                       0.0,
                       -0.0,
                       inf,
                       -inf,
                       nan,
                       0x1.6fa71c4d209f8p+3,
                       0x1.1ec88d8fb115ap+4,
                       -0x1.426d04079bb7fp+4,
                       0x1.ca40c9f3b9f8p-1,
                       -0x1.37dce3f5fc66cp+4,
                       0x1.67b76dc173f2p+3,
                       710.4758600739439,
                       0x1p-4,
                       0x1.fffffffffffffp-5,
                       0x1p-26,
                       0x1.fffffffffffffp-27,
                       0x1.5p-60,
                       23.0,
                       23.5,
                       0x1.3dc68f89d2e5fp+7,
                       0x1.4704ced93c652p+7,
                       0x1.00968274faf9ap+6,
                       1.0,
                       0x1.0000000000001p+0,
                       0x1.fffffffffffffp-1,
                       0x1.02p+0,
                       0.9921875,
                       0x1.6a09e667f3bcdp+0,
                       0x1.6a09e667f3bccp+0,
                       0x1.23p-1060,
                       0x1p-1022,
                       1e-6};

// Arguments over the engine's ranges, which the quick phases mostly accept.
std::vector<double> easy(int n) {
    std::vector<double> v;
    uint64_t s = 98765;
    for (int i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) * 0x1p-53;
        const double range = i % 3 == 0 ? 400 : i % 3 == 1 ? 12 : 0.1;
        v.push_back(range * (2 * u - 1));
    }
    return v;
}

struct Function {
    const char* name;
    void (*lanes)(const double* x, double* out, int n);
    double (*scalar)(double x);
};

const Function functions[] = {
    {"exp", crmath::lanes::exp, crmath::exp},
    {"sin", crmath::lanes::sin, crmath::sin},
    {"cos", crmath::lanes::cos, crmath::cos},
    {"sincos.sin",
     [](const double* x, double* out, int n) {
         std::vector<double> c(static_cast<size_t>(n));
         crmath::lanes::sincos(x, out, c.data(), n);
     },
     crmath::sin},
    {"sincos.cos",
     [](const double* x, double* out, int n) {
         std::vector<double> s(static_cast<size_t>(n));
         crmath::lanes::sincos(x, s.data(), out, n);
     },
     crmath::cos},
    {"log", crmath::lanes::log, crmath::log},
    {"sinh", crmath::lanes::sinh, crmath::sinh},
    {"cosh", crmath::lanes::cosh, crmath::cosh},
    {"sinhcosh.sinh",
     [](const double* x, double* out, int n) {
         std::vector<double> c(static_cast<size_t>(n));
         crmath::lanes::sinhcosh(x, out, c.data(), n);
     },
     crmath::sinh},
    {"sinhcosh.cosh",
     [](const double* x, double* out, int n) {
         std::vector<double> s(static_cast<size_t>(n));
         crmath::lanes::sinhcosh(x, s.data(), out, n);
     },
     crmath::cosh},
};

uint64_t bits(double d) {
    return std::bit_cast<uint64_t>(d);
}

class LanesTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (crmath::lanes::use(GetParam()) != GetParam())
            GTEST_SKIP() << "this CPU has no " << GetParam() << " lanes";
    }
    void TearDown() override { crmath::lanes::use(crmath::lanes::max_width); }

    // Every output of f on x against the scalar function.
    static void expect_scalar_results(const Function& f, const std::vector<double>& x,
                                      const std::string& where) {
        std::vector<double> out(x.size());
        f.lanes(x.data(), out.data(), static_cast<int>(x.size()));
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(bits(out[i]), bits(f.scalar(x[i])))
                << f.name << "(" << x[i] << ") at " << i << " " << where;
    }
};

TEST_P(LanesTest, EveryArgumentGivesTheScalarResult) {
    std::vector<double> x = easy(3000);
    for (double h : hard) {
        x.push_back(h);
        x.push_back(-h);
    }
    for (const Function& f : functions) expect_scalar_results(f, x, "in one long call");
}

// Each hard argument at each position of a block of easy ones, and calls of
// every length up to two blocks (the last block padded).
TEST_P(LanesTest, HardArgumentsAtEveryLanePosition) {
    const int w = GetParam();
    const std::vector<double> fill = easy(2 * w);
    for (const Function& f : functions) {
        for (double h : hard) {
            for (int p = 0; p < w; ++p) {
                std::vector<double> x(fill.begin(), fill.begin() + w);
                x[static_cast<size_t>(p)] = h;
                expect_scalar_results(f, x, "at lane " + std::to_string(p));
            }
        }
        for (int n = 1; n <= 2 * w; ++n) {
            std::vector<double> x(fill.begin(), fill.begin() + n);
            x[static_cast<size_t>(n - 1)] = hard[static_cast<size_t>(n) % std::size(hard)];
            expect_scalar_results(f, x, "in a call of " + std::to_string(n));
        }
    }
}

// Lanes the quick test refuses go to the scalar function, whose second
// phase they then need: the vector test refuses them too, and their
// neighbours are untouched.
TEST_P(LanesTest, RefusedLanesGoToTheScalarFunction) {
    const int w = GetParam();
    std::vector<double> x = easy(w);
    x[0] = 0x1.222d39e4ae296p+6;  // sin refuses it in the quick phase
    const uint64_t before = crmath::second_phases();
    std::vector<double> out(x.size());
    crmath::lanes::sin(x.data(), out.data(), w);
    EXPECT_GT(crmath::second_phases(), before);
    for (int i = 0; i < w; ++i) EXPECT_EQ(bits(out[i]), bits(crmath::sin(x[i])));
}

// atan2 over every pair of a set of parts (all quadrants, both orders of
// size, the range limits of the quick phase, signed zeros, infinities,
// NaN), in one call and with each hard pair at every lane position.
TEST_P(LanesTest, Atan2OfEveryPair) {
    const int w = GetParam();
    std::vector<double> parts = easy(40);
    for (double h : {0.0, -0.0, inf, -inf, nan, 0x1p-900, 0x1p900, 0x1p-1074, 1e300, 1e-300,
                     0x1.134b7d58787dap+6, 0x1.537d09b8bbe18p+4, 0x1.72e63fe355c9ap+6,
                     0x1.0edd47f6dfdeap+5, 0x1.0b91c9068d9dep+7, 0x1.23e2af0ce0dccp+5}) {
        parts.push_back(h);
        parts.push_back(-h);
    }
    std::vector<double> y, x;
    for (double a : parts)
        for (double b : parts) {
            y.push_back(a);
            x.push_back(b);
        }
    std::vector<double> out(y.size());
    crmath::lanes::atan2(y.data(), x.data(), out.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_EQ(bits(out[i]), bits(crmath::atan2(y[i], x[i]))) << y[i] << ", " << x[i];
    const std::vector<double> fill = easy(2 * w);
    for (size_t k = 40; k < parts.size(); ++k) {
        for (int p = 0; p < w; ++p) {
            std::vector<double> ys(fill.begin(), fill.begin() + w),
                xs(fill.begin() + w, fill.end());
            ys[static_cast<size_t>(p)] = parts[k];
            xs[static_cast<size_t>(p)] = parts[(k * 7) % parts.size()];
            std::vector<double> o(static_cast<size_t>(w));
            crmath::lanes::atan2(ys.data(), xs.data(), o.data(), w);
            for (int i = 0; i < w; ++i)
                EXPECT_EQ(bits(o[i]), bits(crmath::atan2(ys[i], xs[i]))) << "lane " << p;
        }
    }
}

// pow's bases: the engine's |z| (1e-6 to 150) and beyond, near 1 (where
// log_quick switches formulas), subnormal, huge, zero, negative, infinite,
// NaN; exponents: the engine's (1.5, 2, 0.5, 1/3, the formula's real
// powers), negative, integral, tiny, large up to and past the quick
// phase's 2^900, zero, infinite, NaN.
std::vector<double> pow_bases() {
    std::vector<double> v;
    uint64_t s = 4711;
    for (int i = 0; i < 40; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) * 0x1p-53;
        v.push_back(i % 2 ? 150 * u : std::exp2(-20 + 27.3 * u));
    }
    for (double h : {1e-6,
                     150.0,
                     1.0,
                     0x1.0000000000001p+0,
                     0x1.fffffffffffffp-1,
                     0x1.02p+0,
                     0x1.fdp-1,
                     0.9921875,
                     1.0078125,
                     0x1.6a09e667f3bcdp+0,
                     2.0,
                     10.0,
                     0.5,
                     94906267.0,
                     1e300,
                     0x1.fffffffffffffp+1023,
                     1e-300,
                     0x1p-1022,
                     0x1p-1074,
                     0x1.23p-1060,
                     0x1.fca3b7c0fef01p-1,
                     0x1.019aeb6b8d485p+0,
                     0.0,
                     -0.0,
                     -2.0,
                     -0.5,
                     -150.0,
                     inf,
                     -inf,
                     nan})
        v.push_back(h);
    return v;
}

std::vector<double> pow_exponents() {
    std::vector<double> v = {1.5, 2.0, 0.5, 1.0 / 3, -1.0, -2.5, -0.5, 3.0, 10.0, 100.0, 1e10,
                             -1e10, 1022.5, -1075.0, 1e-300, 0x1p-1074, 0x1.fffffffffffffp+899,
                             0x1p900, -0x1p900, 1e300, 0.0, -0.0, inf, -inf, nan,
                             // near 1, these take a result near overflow, where log_quick's
                             // error bound decides the rounding test
                             -0x1.9f3d2127aa55ep+16, 0x1.b575f69c1da75p+16};
    uint64_t s = 1234;
    for (int i = 0; i < 12; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v.push_back(20 * (double(s >> 11) * 0x1p-53) - 10);
    }
    return v;
}

void expect_scalar_pow(const std::vector<double>& x, const std::vector<double>& y,
                       const std::string& where) {
    std::vector<double> out(x.size());
    crmath::lanes::pow(x.data(), y.data(), out.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(bits(out[i]), bits(crmath::pow(x[i], y[i])))
            << "pow(" << x[i] << ", " << y[i] << ") at " << i << " " << where;
}

// pow over every base with every exponent in one call, then the special
// and range-limit pairs (each base with a rotating exponent) at every lane
// position among engine pairs, and calls of every length up to two blocks.
TEST_P(LanesTest, PowOfEveryPair) {
    const int w = GetParam();
    const std::vector<double> bases = pow_bases();
    const std::vector<double> exponents = pow_exponents();
    std::vector<double> x, y;
    for (double a : bases)
        for (double b : exponents) {
            x.push_back(a);
            y.push_back(b);
        }
    expect_scalar_pow(x, y, "in one long call");
    const size_t w2 = static_cast<size_t>(w);
    const std::vector<double> fill_x(bases.begin(), bases.begin() + w),
        fill_y(exponents.end() - w, exponents.end());
    for (size_t k = 0; k < bases.size(); ++k) {
        for (size_t p = 0; p < w2; ++p) {
            std::vector<double> xs = fill_x, ys = fill_y;
            xs[p] = bases[k];
            ys[p] = exponents[(k * 7 + p) % exponents.size()];
            expect_scalar_pow(xs, ys, "at lane " + std::to_string(p));
        }
    }
    for (size_t n = 1; n <= 2 * w2; ++n) {
        std::vector<double> xs(x.begin(), x.begin() + static_cast<long>(n)),
            ys(y.begin() + 100, y.begin() + 100 + static_cast<long>(n));
        expect_scalar_pow(xs, ys, "in a call of " + std::to_string(n));
    }
}

// An odd square just above 2^53 is a midpoint between two doubles, which no
// approximation can round: the quick test refuses that lane, the scalar
// function decides it, and the engine pairs beside it keep their values.
TEST_P(LanesTest, PowRefusedLanesGoToTheScalarFunction) {
    const int w = GetParam();
    for (int p = 0; p < w; ++p) {
        std::vector<double> x = pow_bases(), y(x.size(), 1.5);
        x.resize(static_cast<size_t>(w));
        y.resize(static_cast<size_t>(w));
        x[static_cast<size_t>(p)] = 94906267.0;
        y[static_cast<size_t>(p)] = 2.0;
        const uint64_t before = crmath::second_phases();
        std::vector<double> out(x.size());
        crmath::lanes::pow(x.data(), y.data(), out.data(), w);
        EXPECT_GT(crmath::second_phases(), before);
        EXPECT_EQ(out[static_cast<size_t>(p)], 9007199515875289.0 - 1);  // ties to even
        for (int i = 0; i < w; ++i) EXPECT_EQ(bits(out[i]), bits(crmath::pow(x[i], y[i])));
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LanesTest, ::testing::Values(1, 2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Lanes"; });

TEST(LanesWidth, UseTakesTheWidestTheCpuOffersBelowTheRequest) {
    const int widest = crmath::lanes::widest();
    EXPECT_EQ(crmath::lanes::use(1), 1);
    EXPECT_EQ(crmath::lanes::width(), 1);
    // Every CPU has two lanes when asked for exactly two; below a request
    // of more they count only where they beat the scalar path, and then
    // the CPU's widest is at least 2.
    EXPECT_EQ(crmath::lanes::use(2), 2);
    const int pair_or_none = widest >= 2 ? 2 : 1;
    EXPECT_EQ(crmath::lanes::use(3), pair_or_none);
    EXPECT_EQ(crmath::lanes::use(6), widest >= 4 ? 4 : pair_or_none);
    EXPECT_EQ(crmath::lanes::use(crmath::lanes::max_width), widest);
    EXPECT_EQ(crmath::lanes::width(), widest);
}

}  // namespace
