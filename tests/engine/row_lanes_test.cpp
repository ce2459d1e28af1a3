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

// Application seeds whose first pictures are of kinds 5 and 8.
constexpr int32_t seeds[] = {8, 30, 31, 34, 45, 4, 12, 13, 14, 17};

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
        ASSERT_TRUE(m->kind == 5 || m->kind == 8) << "seed " << seed;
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
