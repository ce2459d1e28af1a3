// Pixels of a row computed several at once on the vector lanes (kinds 5
// and 8): each pixel exactly as iterate computes it alone, at every width
// this CPU offers, whatever the order orbits end in, its maths errors
// included; a falling limit and a stop honoured.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/pixel.h"
#include "foundation/complex.h"
#include "foundation/crmath_lanes.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Application seeds whose first pictures are of kinds 5, 8 and 9.
constexpr int32_t seeds[] = {8, 30, 31, 34, 45, 4, 12, 13, 14, 17, 5, 15, 18, 20, 22};

struct Recorder final : pixel::RowSink {
    int32_t end;
    std::map<int32_t, IterateResult> results;
    explicit Recorder(int32_t e) : end(e) {}
    int32_t limit() override { return end; }
    void finished(int32_t x, const IterateResult& r) override {
        EXPECT_TRUE(results.emplace(x, r).second) << "pixel " << x << " twice";
    }
};

bool same(const Complex& a, const Complex& b) {
    return std::bit_cast<uint64_t>(a.re) == std::bit_cast<uint64_t>(b.re) &&
           std::bit_cast<uint64_t>(a.im) == std::bit_cast<uint64_t>(b.im);
}

class RowLanesTest : public EngineFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        if (crmath::lanes::use(GetParam()) != GetParam())
            GTEST_SKIP() << "this CPU has no " << GetParam() << " lanes";
    }
    void TearDown() override {
        crmath::lanes::use(crmath::lanes::max_width);
        EngineFixture::TearDown();
    }

    // The first picture of an application seed on a fresh screen.
    std::unique_ptr<Mandel> chosen(int32_t seed, int width, int height) {
        EngineFixture::TearDown();
        EngineFixture::SetUp();
        start(w16::DisplayKind::vga256, width, height, seed);
        realise_palette();
        std::unique_ptr<Mandel> m = next_saver();
        m->choose_fractal();
        return m;
    }
};

TEST_P(RowLanesTest, EachPixelAsIterateComputesIt) {
    const int width = 96, height = 24;
    const std::atomic<bool> stop{false};
    for (int32_t seed : seeds) {
        std::unique_ptr<Mandel> m = chosen(seed, width, height);
        ASSERT_TRUE(m->kind == 5 || m->kind == 8 || m->kind == 9) << "seed " << seed;
        const Fractal f = m->fractal();
        ASSERT_TRUE(pixel::row_in_lanes(f));
        const float sx = static_cast<float>(2.0 / width);
        const float sy = static_cast<float>(2.0 / height);
        ValueStack stack;
        bool orbits_differ = false;
        for (int y = 0; y < height; ++y) {
            const float fy = static_cast<float>(y * double(sy) - 1.0);
            Recorder row(width);
            ASSERT_TRUE(pixel::iterate_row(f, fy, sx, 0, row, pixel::UntilStopped{&stop}));
            ASSERT_EQ(row.results.size(), size_t(width));
            for (int x = 0; x < width; ++x) {
                const float fx = static_cast<float>(x * double(sx) - 1.0);
                const IterateResult want = pixel::iterate(f, fx, fy, stack, pixel::NeverStop{});
                const IterateResult& got = row.results[x];
                EXPECT_EQ(got.count, want.count) << "seed " << seed << " at " << x << "," << y;
                EXPECT_TRUE(same(got.z, want.z)) << "seed " << seed << " at " << x << "," << y;
                EXPECT_TRUE(same(got.c, want.c));
                EXPECT_FALSE(got.cut_short);
                orbits_differ = orbits_differ || got.count != row.results[0].count;
            }
        }
        EXPECT_TRUE(orbits_differ) << "seed " << seed << ": every orbit alike";
    }
}

// Pixels from the limit on are never reported, those before it all are;
// a row told to stop says so.
TEST_P(RowLanesTest, LimitAndStop) {
    const int width = 64;
    std::unique_ptr<Mandel> m = chosen(4, width, 48);
    const Fractal f = m->fractal();
    const float sx = static_cast<float>(2.0 / width);
    std::atomic<bool> stop{false};
    for (int32_t first : {0, 5}) {
        for (int32_t limit : {0, 1, 3, 17, width}) {
            Recorder row(limit);
            ASSERT_TRUE(pixel::iterate_row(f, 0.25f, sx, first, row, pixel::UntilStopped{&stop}));
            EXPECT_EQ(row.results.size(), size_t(limit > first ? limit - first : 0));
            for (const auto& [x, r] : row.results) {
                EXPECT_GE(x, first);
                EXPECT_LT(x, limit);
            }
        }
    }
    stop = true;
    Recorder row(width);
    EXPECT_FALSE(pixel::iterate_row(f, 0.25f, sx, 0, row, pixel::UntilStopped{&stop}));
    EXPECT_TRUE(row.results.empty());
}

// Kind 5 over rows either side of cosh's overflow at Im z = 710.5: each
// pixel's mark is what the thread's flag says for it alone.
TEST_P(RowLanesTest, MathErrorsMarkTheirPixels) {
    Fractal f;
    f.kind = 5;
    f.bailout = 1000;
    f.size = 200;
    f.half_width = 2.0f;
    f.centre_x = 0.0f;
    f.half_height = 20.0f;
    f.centre_y = 705.0f;
    ASSERT_TRUE(pixel::row_in_lanes(f));
    const int width = 40;
    const float sx = static_cast<float>(2.0 / width);
    const std::atomic<bool> stop{false};
    bool flag = false;
    maths::keep_errors_in(&flag);
    ValueStack stack;
    int marked = 0;
    for (float fy : {-0.9f, 0.0f, 0.2f, 0.3f, 0.9f}) {
        Recorder row(width);
        ASSERT_TRUE(pixel::iterate_row(f, fy, sx, 0, row, pixel::UntilStopped{&stop}));
        for (int x = 0; x < width; ++x) {
            flag = false;
            const float fx = static_cast<float>(x * double(sx) - 1.0);
            const IterateResult want = pixel::iterate(f, fx, fy, stack, pixel::NeverStop{});
            EXPECT_EQ(row.results[x].maths_error, flag) << x << " " << fy;
            EXPECT_EQ(row.results[x].count, want.count) << x << " " << fy;
            EXPECT_TRUE(same(row.results[x].z, want.z)) << x << " " << fy;
            marked += flag;
        }
    }
    maths::keep_errors_in(nullptr);
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, 5 * width);
}

// Formula programs of random op codes (every code, and some no op knows)
// over rows of points near the origin and far out, and two whose powers
// overflow: each pixel's count, last value and maths-error mark as one
// pixel at a time gives them.
TEST_P(RowLanesTest, RandomProgramsAsIterateComputesThem) {
    uint64_t state = 2024;
    auto next = [&state](uint32_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % n);
    };
    const int width = 24;
    const float sx = static_cast<float>(2.0 / width);
    const std::atomic<bool> stop{false};
    bool flag = false;
    maths::keep_errors_in(&flag);
    ValueStack stack;
    int marked = 0, long_orbits = 0;
    bool seen[27] = {};
    for (int program = 0; program < 400; ++program) {
        Fractal f;
        f.kind = 9;
        f.julia = next(2) == 0;
        f.norm_bailout = next(2) == 0;
        f.bailout = next(2) == 0 ? 4.0 : 1000.0;
        f.size = 60;
        f.chosen_c = Complex{next(200) / 50.0 - 2, next(200) / 50.0 - 2};
        // Large exponents overflow exp in the powers.
        const double reach = next(3) == 0 ? 300.0 : 5.0;
        f.p = Complex{reach * (next(100) / 50.0 - 1), next(3) == 0 ? 0.0 : next(100) / 10.0 - 5};
        f.q = f.p;
        const float scale = next(3) == 0 ? 400.0f : 2.0f;
        f.half_width = f.half_height = scale;
        f.centre_x = static_cast<float>(next(5)) - 2.0f;
        f.centre_y = static_cast<float>(next(5)) - 2.0f;
        f.program_length = static_cast<int16_t>(1 + next(12));
        for (int16_t i = 0; i < f.program_length; ++i) {
            f.program[i] = static_cast<int16_t>(next(i < 2 ? 3 : 27));
            seen[f.program[i]] = true;
        }
        for (float& k : f.constants) k = static_cast<float>(next(400) / 100.0 - 2);
        if (program < 2) {
            // Values a bound cannot reach before the power overflows exp:
            // c^z over z near 90 + 90i with c = -99 - 0.5i, and z^p with
            // p = 300.
            f.julia = true;
            f.chosen_c = Complex{-99, -0.5};
            f.p = Complex{300, 0};
            f.centre_x = f.centre_y = 89.5f;
            f.half_width = f.half_height = 9.5f;
            f.bailout = 150;
            f.norm_bailout = false;
            f.program_length = program == 0 ? 3 : 2;
            const int16_t ops[] = {0, 1, 10};
            const int16_t power[] = {0, 9};
            for (int16_t i = 0; i < f.program_length; ++i)
                f.program[i] = program == 0 ? ops[i] : power[i];
        }
        for (float fy : {-0.75f, 0.5f}) {
            Recorder row(width);
            ASSERT_TRUE(pixel::iterate_row(f, fy, sx, 0, row, pixel::UntilStopped{&stop}));
            ASSERT_EQ(row.results.size(), size_t(width));
            for (int x = 0; x < width; ++x) {
                flag = false;
                const float fx = static_cast<float>(x * double(sx) - 1.0);
                const IterateResult want = pixel::iterate(f, fx, fy, stack, pixel::NeverStop{});
                const IterateResult& got = row.results[x];
                EXPECT_EQ(got.count, want.count) << "program " << program << " at " << x;
                EXPECT_TRUE(same(got.z, want.z))
                    << "program " << program << " at " << x << ": " << got.z << " " << want.z;
                EXPECT_EQ(got.maths_error, flag) << "program " << program << " at " << x;
                marked += flag;
                long_orbits += want.count > 5;
            }
        }
        if (HasFailure()) break;
    }
    maths::keep_errors_in(nullptr);
    for (int op = 0; op < 27; ++op) EXPECT_TRUE(seen[op]) << op;
    EXPECT_GT(marked, 0);
    EXPECT_GT(long_orbits, 100);
}

INSTANTIATE_TEST_SUITE_P(Widths, RowLanesTest, ::testing::Values(4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Lanes"; });

TEST(RowLanes, OneLaneComputesNoRowInLanes) {
    crmath::lanes::use(1);
    Fractal f;
    f.kind = 8;
    EXPECT_FALSE(pixel::row_in_lanes(f));
    crmath::lanes::use(crmath::lanes::max_width);
    f.kind = 0;
    EXPECT_FALSE(pixel::row_in_lanes(f));
}

}  // namespace
