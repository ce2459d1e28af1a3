// The escape-time iteration: the kind 0 examples, the escape tests, the
// bound after every step, and one step of every fixed kind against an
// independent complex arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "engine/mandel2.h"
#include "tests/engine/engine_fixture.h"

namespace {

using cplx = std::complex<double>;

class KernelTest : public EngineFixture {
  protected:
    // A saver whose rectangle maps (fx, fy) to the point (fx, fy) itself.
    Mandel& saver(int16_t kind, bool julia, double bailout, bool norm = false) {
        if (!palette) start(w16::DisplayKind::vga256);
        m = std::make_unique<Mandel>(context());
        m->kind = kind;
        m->julia = julia;
        m->mandelbrot = !julia;
        m->bailout = bailout;
        m->norm_bailout = norm;
        m->half_width = m->half_height = 1.0f;
        m->centre_x = m->centre_y = 0.0f;
        m->q = Complex{3, 0};
        return *m;
    }
    IterateResult at(float fx, float fy) { return m->iterate(fx, fy, stack); }

    std::unique_ptr<Mandel> m;
    ValueStack stack;
};

TEST_F(KernelTest, KindZeroExamples) {
    saver(0, false, 2.0);
    struct Case {
        float fx, fy;
        uint32_t count;
    };
    // 0.3 + 0.1i stays inside; 1 + 1i gives 1 + 3i after one step; 3 + 1i
    // starts outside.
    for (Case c : {Case{0.3f, 0.1f, 236}, Case{1.0f, 1.0f, 1}, Case{3.0f, 1.0f, 0}}) {
        const IterateResult r = at(c.fx, c.fy);
        EXPECT_EQ(r.count, c.count) << c.fx << " " << c.fy;
        EXPECT_FALSE(r.cut_short);
    }
    at(1.0f, 1.0f);
    EXPECT_EQ(m->z, (Complex{1, 3}));
    EXPECT_EQ(m->c, (Complex{1, 1}));
}

TEST_F(KernelTest, EscapeTestsCompareWithTheBound) {
    // Square test: each part against the bound; norm test: |z|^2 against it.
    saver(0, false, 2.0);
    EXPECT_EQ(at(1.9f, 1.9f).count, 1u);
    EXPECT_EQ(at(2.0f, 0.5f).count, 0u);
    saver(0, false, 4.0, true);  // |z|^2 < 4: the circle of radius 2
    EXPECT_EQ(at(1.5f, 1.5f).count, 0u);
    EXPECT_EQ(at(1.0f, 1.0f).count, 1u);
}

TEST_F(KernelTest, ExactZeroPartCollapsesTheOrbit) {
    // Julia c = 0.5i from 1 + i: one step gives 2.5i, whose real part is 0,
    // so the orbit collapses to zero instead of escaping, and keeps landing
    // on a real part of 0.
    saver(0, true, 2.0);
    m->chosen_c = Complex{0, 0.5};
    EXPECT_EQ(at(1.0f, 1.0f).count, 236u);
    EXPECT_EQ(m->z, complex_zero);
}

TEST_F(KernelTest, LargePartsBecomeTheBoundAndEscapeNextStep) {
    // 9 + 9i under a bound of 19: one step gives 9 + 171i, a part above
    // 100, so z becomes (bailout, bailout), which fails the next test.
    saver(0, false, 19.0);
    const IterateResult r = at(9.0f, 9.0f);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(m->z, (Complex{19, 19}));
}

TEST_F(KernelTest, JuliaModeResetsTheConstantEveryCall) {
    saver(0, false, 2.0);
    at(0.25f, 0.5f);
    EXPECT_EQ(m->c, (Complex{0.25, 0.5}));
    m->julia = 1;
    m->chosen_c = Complex{-0.4, 0.6};
    at(0.25f, 0.5f);
    EXPECT_EQ(m->c, (Complex{-0.4, 0.6}));
}

TEST_F(KernelTest, KindFourKeepsAnExactlyZeroValue) {
    // At the point 0 the orbit of (P + c) / z would divide 0 by 0.
    saver(4, false, 2.0);
    EXPECT_EQ(at(0.0f, 0.0f).count, 236u);
    EXPECT_EQ(m->z, complex_zero);
}

TEST_F(KernelTest, PointIsComputedFromTheSinglePrecisionRectangle) {
    saver(0, false, 100.0);
    m->half_width = 0.3f;
    m->centre_x = -0.7f;
    m->half_height = 0.2f;
    m->centre_y = 0.1f;
    at(0.5f, -0.25f);
    EXPECT_EQ(m->c.re, double(0.3f) * double(0.5f) + double(-0.7f));
    EXPECT_EQ(m->c.im, double(0.2f) * double(-0.25f) + double(0.1f));
}

// One step of each fixed kind (a palette of one colour allows one step).
struct StepCase {
    int16_t kind;
    cplx z0;
    cplx c;
    cplx (*expected)(cplx z, cplx c);
};

class KernelStepTest : public KernelTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(KernelStepTest, OneStepFollowsTheFormula) {
    const StepCase& s = GetParam();
    saver(s.kind, true, 50.0);
    palette->size = 1;
    m->chosen_c = Complex{s.c.real(), s.c.imag()};
    m->half_width = m->half_height = 1.0f;
    const IterateResult r = at(static_cast<float>(s.z0.real()), static_cast<float>(s.z0.imag()));
    EXPECT_EQ(r.count, 1u);
    const cplx z0(double(float(s.z0.real())), double(float(s.z0.imag())));
    const cplx want = s.expected(z0, s.c);
    EXPECT_NEAR(m->z.re, want.real(), 1e-12 * (1 + std::abs(want.real())));
    EXPECT_NEAR(m->z.im, want.imag(), 1e-12 * (1 + std::abs(want.imag())));
}

// q is real, so the guarded power is zero in kinds 1 to 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KernelStepTest,
    ::testing::Values(
        StepCase{0, {0.5, 0.25}, {-0.3, 0.7}, [](cplx z, cplx c) { return z * z + c; }},
        StepCase{1, {0.5, 0.25}, {-0.3, 0.7}, [](cplx, cplx c) { return c; }},
        StepCase{2, {0.5, 0.25}, {-0.3, 0.7}, [](cplx, cplx c) { return std::sqrt(c); }},
        StepCase{3, {0.5, 0.25}, {-0.3, 0.7}, [](cplx, cplx c) { return std::sqrt(cplx(1)) + c; }},
        StepCase{4, {0.5, 0.25}, {-0.3, 0.7}, [](cplx z, cplx c) { return c / z; }},
        StepCase{5, {0.5, 0.25}, {-0.3, 0.7}, [](cplx z, cplx c) { return c * std::cos(z); }},
        StepCase{6,
                 {0.5, 0.25},
                 {-0.3, 0.7},
                 [](cplx z, cplx c) { return (cplx(1) + cplx(0, 1) * c) * std::cos(z); }},
        StepCase{7,
                 {0.5, 0.25},
                 {-0.3, 0.7},
                 [](cplx z, cplx c) { return z * (z * std::exp(z)) - z * std::exp(z) + c; }},
        StepCase{8,
                 {0.5, 0.25},
                 {-0.3, 0.7},
                 [](cplx z, cplx c) {
                     return z * z * std::sin(z.real()) + c * z * std::cos(z.imag()) + c;
                 }}),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST_F(KernelTest, GuardedPowerIsZeroOutsideItsExponentRange) {
    const Complex b{1.5, 0.5};
    struct Case {
        Complex e;
        bool zero;
    };
    for (Case c :
         {Case{{3, 0}, true}, Case{{0.005, 2}, true}, Case{{2, 0.005}, true}, Case{{101, 2}, true},
          Case{{2, -101}, true}, Case{{2, 0.5}, false}, Case{{-0.5, 0.02}, false}}) {
        const Complex r = Mandel::guarded_power(b, c.e);
        EXPECT_EQ(r == complex_zero, c.zero) << c.e;
        if (!c.zero) {
            const cplx want = std::pow(cplx(b.re, b.im), cplx(c.e.re, c.e.im));
            EXPECT_NEAR(r.re, want.real(), 1e-12);
            EXPECT_NEAR(r.im, want.imag(), 1e-12);
        }
    }
    EXPECT_EQ(Mandel::guarded_power(complex_zero, complex_zero), complex_zero);
}

TEST_F(KernelTest, AWaitingMessageCutsTheOrbitShort) {
    saver(0, false, 2.0);
    polls_before_message = 5;
    const IterateResult r = at(0.3f, 0.1f);
    EXPECT_TRUE(r.cut_short);
    EXPECT_EQ(r.count, 5u);
    // Without polling the count is final.
    EXPECT_EQ(m->escape_count(0.3f, 0.1f, stack).count, 236u);
}

}  // namespace
