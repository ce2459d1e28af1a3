// The program's complex type: its printed form, the principal values of its
// functions, and the maths-error hook that takes the place of matherr.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mandel2.h"
#include "foundation/complex.h"
#include "tests/engine/engine_fixture.h"

namespace {

TEST(ComplexTest, PrintsRealPartFirst) {
    std::ostringstream out;
    out << Complex{1.5, -2} << " " << complex_zero;
    EXPECT_EQ(out.str(), "(1.5, -2) (0, 0)");
}

TEST(ComplexTest, PrincipalValues) {
    const Complex r = sqrt(Complex{-4, 0});
    EXPECT_NEAR(r.re, 0, 1e-15);
    EXPECT_DOUBLE_EQ(r.im, 2);
    const Complex l = log(Complex{-1, 0});
    EXPECT_DOUBLE_EQ(l.re, 0);
    EXPECT_DOUBLE_EQ(l.im, M_PI);
    // z^w is zero for a zero base only with Re w > 0.
    EXPECT_EQ(pow(complex_zero, Complex{2, -3}), complex_zero);
    EXPECT_EQ(complex_i * complex_i, (Complex{-1, 0}));
    EXPECT_EQ((Complex{1, 0} / Complex{0, 2}), (Complex{0, -0.5}));
}

struct Reported {
    int16_t type;
    std::string name;
    double arg1, arg2;
};
std::vector<Reported> reported;

int recording_hook(MathError* e) {
    reported.push_back({e->type, e->name, e->arg1, e->arg2});
    e->retval = 0.0;
    return 1;
}

class MathErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reported.clear();
        previous = set_math_error_hook(recording_hook);
    }
    void TearDown() override { set_math_error_hook(previous); }
    MathErrorHook previous = nullptr;
};

TEST_F(MathErrorTest, FailuresFromFiniteArgumentsReachTheHook) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double (*call)();
        int16_t type;
        const char* name;
    };
    for (Case c : {Case{[] { return maths::exp(1000); }, MATH_OVERFLOW, "exp"},
                   Case{[] { return maths::cosh(-800); }, MATH_OVERFLOW, "cosh"},
                   Case{[] { return maths::sinh(800); }, MATH_OVERFLOW, "sinh"},
                   Case{[] { return maths::log(0); }, MATH_SING, "log"},
                   Case{[] { return maths::log(-1); }, MATH_DOMAIN, "log"},
                   Case{[] { return maths::pow(0, -2); }, MATH_SING, "pow"},
                   Case{[] { return maths::pow(-8, 1.0 / 3); }, MATH_DOMAIN, "pow"},
                   Case{[] { return maths::pow(10, 400); }, MATH_OVERFLOW, "pow"}}) {
        reported.clear();
        EXPECT_EQ(c.call(), 0.0) << c.name;  // the hook's result replaces the library's
        ASSERT_EQ(reported.size(), 1u) << c.name;
        EXPECT_EQ(reported[0].type, c.type) << c.name;
        EXPECT_EQ(reported[0].name, c.name);
    }
    reported.clear();
    maths::pow(0, -2);
    EXPECT_EQ(reported[0].arg1, 0);
    EXPECT_EQ(reported[0].arg2, -2);
    // A non-finite argument is nobody's error; a finite result none either.
    reported.clear();
    EXPECT_TRUE(std::isnan(maths::exp(std::nan(""))));
    EXPECT_EQ(maths::exp(inf), inf);
    EXPECT_EQ(maths::exp(1.0), std::exp(1.0));
    EXPECT_TRUE(reported.empty());
}

TEST_F(MathErrorTest, WithoutAHookTheLibraryResultStands) {
    set_math_error_hook(nullptr);
    EXPECT_EQ(maths::exp(1000), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(reported.empty());
}

// The hook's answers numbered, so that a test sees where each one lands.
int numbering_hook(MathError* e) {
    reported.push_back({e->type, e->name, e->arg1, e->arg2});
    e->retval = static_cast<double>(reported.size());
    return 1;
}

// tan and tanh compute their real functions once for both halves of the
// quotient: the same bits as sin z / cos z and sinh z / cosh z with the
// denominator computed first, and the hook asked as often, in the same
// order, its answers used in the same places.
TEST_F(MathErrorTest, FusedTanAndTanhMatchTheQuotients) {
    set_math_error_hook(numbering_hook);
    const double values[] = {0.0, -0.0, 1e-9, 0.3, -1.25, 2.5, 7.0, -40.0, 709.5, -800.0, 1e300};
    for (double a : values) {
        for (double b : values) {
            const Complex z{a, b};
            struct Pair {
                const char* name;
                Complex (*fused)(const Complex&);
                Complex (*quotient)(const Complex&);
            };
            for (Pair p : {Pair{"tan", [](const Complex& v) { return tan(v); },
                                [](const Complex& v) {
                                    const Complex den = cos(v);
                                    return sin(v) / den;
                                }},
                           Pair{"tanh", [](const Complex& v) { return tanh(v); },
                                [](const Complex& v) {
                                    const Complex den = cosh(v);
                                    return sinh(v) / den;
                                }}}) {
                reported.clear();
                const Complex want = p.quotient(z);
                const std::vector<Reported> want_calls = reported;
                reported.clear();
                const Complex got = p.fused(z);
                SCOPED_TRACE(testing::Message() << p.name << z);
                EXPECT_EQ(std::bit_cast<uint64_t>(got.re), std::bit_cast<uint64_t>(want.re));
                EXPECT_EQ(std::bit_cast<uint64_t>(got.im), std::bit_cast<uint64_t>(want.im));
                ASSERT_EQ(reported.size(), want_calls.size());
                for (size_t i = 0; i < reported.size(); ++i) {
                    EXPECT_EQ(reported[i].name, want_calls[i].name);
                    EXPECT_EQ(reported[i].type, want_calls[i].type);
                    EXPECT_EQ(reported[i].arg1, want_calls[i].arg1);
                }
            }
        }
    }
}

class ProgramMathErrorTest : public EngineFixture {
  protected:
    void TearDown() override {
        set_math_error_hook(nullptr);
        EngineFixture::TearDown();
    }
};

// A program raising a value to a large complex power overflows inside exp;
// the hook is told and the orbit goes on with the hook's result.
TEST_F(ProgramMathErrorTest, OverflowInAProgramIsReportedAndTheOrbitGoesOn) {
    start(w16::DisplayKind::vga256);
    reported.clear();
    set_math_error_hook(recording_hook);
    Mandel m(context());
    m.kind = 9;
    m.bailout = 50;
    m.z = Complex{99, 99};
    m.c = Complex{-99, -0.5};
    // push z, push c, then c ^ z = exp(z log c): the real part of z log c is
    // 99 log 99 + 99 pi, about 765, and exp overflows.
    const int16_t ops[] = {0, 1, 10};
    for (int16_t i = 0; i < 3; ++i) m.program[i] = ops[i];
    m.program_length = 3;
    ValueStack stack;
    m.run_program(stack);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].type, MATH_OVERFLOW);
    EXPECT_EQ(reported[0].name, "exp");
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.top_value(), complex_zero);  // 0 times cos and sin, then bounded
}

}  // namespace
