// Pixels of a row computed several at once on the vector lanes (kinds 5, 8
// and 9; kind 0's orbits one by one): each pixel exactly as iterate
// computes it alone and coloured as colour_index colours it, at every width
// this CPU offers, whatever the order orbits end in (early, at a fixed
// point, a program bounded part way on some lanes), its maths errors
// included; a falling limit and a stop honoured. The colouring of several
// pixels at once over the values where its steps and its atan2 are hard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/pixel.h"
#include "foundation/complex.h"
#include "foundation/crmath_lanes.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Application seeds whose first pictures are of kinds 0, 5, 8 and 9.
constexpr int32_t seeds[] = {1, 2, 11, 16, 8, 30, 31, 34, 45, 4, 12, 13, 14, 17, 5, 15, 18, 20, 22};

struct Recorder final : pixel::RowSink {
    int32_t end;
    std::map<int32_t, IterateResult> results;
    std::map<int32_t, int16_t> indexes;
    explicit Recorder(int32_t e) : end(e) {}
    int32_t limit() override { return end; }
    void finished(int32_t x, const IterateResult& r, int16_t index) override {
        EXPECT_TRUE(results.emplace(x, r).second) << "pixel " << x << " twice";
        indexes[x] = index;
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
        ASSERT_TRUE(m->kind == 0 || m->kind == 5 || m->kind == 8 || m->kind == 9)
            << "seed " << seed;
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
                if (want.count < f.size) {
                    EXPECT_EQ(row.indexes[x], pixel::colour_index(f, want.count, want.z))
                        << "seed " << seed << " at " << x << "," << y;
                }
                orbits_differ = orbits_differ || got.count != row.results[0].count;
            }
        }
        EXPECT_TRUE(orbits_differ) << "seed " << seed << ": every orbit alike";
    }
}

// colour_indexes against colour_index pixel by pixel, for every operation
// and selector, over last values where the steps are hard (whole results,
// tiny and huge parts, the infinities, NaN) and where selector 2's
// atan2(Re z, 1 - Im z / pi) is (signed zeros, Im z = pi, where its second
// argument is 0, the quadrant boundaries, Re z = 0, which takes no angle),
// in blocks of every length and at every lane position.
TEST_P(RowLanesTest, ColourIndexesAsOneByOne) {
    const double pi = 3.141592653589793, inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double parts[] = {0.0,  -0.0, 1.0,     -1.0,          pi,   -pi,   2 * pi, 0.5,
                            -2.5, 3.0,  1e-30,   -1e-30,        1e30, -1e30, 1e300,  inf,
                            -inf, nan,  0x1p-40, 4.0 - 0x1p-50, 2.0,  100.0, -7.25,  1e-300};
    std::vector<Complex> last;
    for (double re : parts)
        for (double im : parts) last.push_back(Complex{re, im});
    // Points on the quadrant boundaries of atan2's arguments: Re z = +-(1 -
    // Im z / pi).
    for (double im : {-3.0, 0.25, 1.0, 2.0, 6.0}) {
        const double x = 1 - im / pi;
        last.push_back(Complex{x, im});
        last.push_back(Complex{-x, im});
    }
    uint64_t state = 31;
    auto next = [&state](uint32_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % n);
    };
    std::vector<uint32_t> counts;
    for (size_t i = 0; i < last.size(); ++i) counts.push_back(next(3) == 0 ? 0 : next(300));
    Fractal f;
    f.size = 237;
    int different_indexes = 0;
    for (int round = 0; round < 60; ++round) {
        f.colour_op_count = static_cast<int16_t>(1 + next(4));
        for (int16_t i = 0; i < f.colour_op_count; ++i) {
            f.operations[i] = static_cast<int16_t>(next(5));  // 4: no such operation
            f.selectors[i] = static_cast<int16_t>(next(5));   // 4: the zero operand
        }
        f.colour_offset = static_cast<int16_t>(next(65536));
        // Every selector and operation alone in the first rounds.
        if (round < 20) {
            f.colour_op_count = 1;
            f.operations[0] = static_cast<int16_t>(round % 4);
            f.selectors[0] = static_cast<int16_t>(round / 4);
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<int16_t> want(last.size());
        for (size_t i = 0; i < last.size(); ++i)
            want[i] = pixel::colour_index(f, counts[i], last[i]);
        std::vector<int16_t> got(last.size(), -1);
        pixel::colour_indexes(f, static_cast<int>(last.size()), counts.data(), last.data(),
                              got.data());
        for (size_t i = 0; i < last.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << "at " << i << ": " << last[i];
        // Short blocks from every start.
        for (int n = 1; n <= 9; ++n)
            for (size_t at = 0; at + size_t(n) <= last.size(); at += 37) {
                int16_t out[9];
                pixel::colour_indexes(f, n, counts.data() + at, last.data() + at, out);
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(out[k], want[at + size_t(k)]) << n << " " << at;
            }
        for (size_t i = 1; i < last.size(); ++i) different_indexes += want[i] != want[0];
        if (HasFailure()) break;
    }
    EXPECT_GT(different_indexes, 1000);
}

// Pixels from the limit on are never reported, those before it all are;
// a row told to stop says so.
TEST_P(RowLanesTest, LimitAndStop) {
    const int width = 64;
    // Kinds 8 and 9 (many of the second's orbits end at a fixed point).
    for (int32_t seed : {4, 20}) {
        std::unique_ptr<Mandel> m = chosen(seed, width, 48);
        const Fractal f = m->fractal();
        const float sx = static_cast<float>(2.0 / width);
        std::atomic<bool> stop{false};
        for (int32_t first : {0, 5}) {
            for (int32_t limit : {0, 1, 3, 17, width}) {
                Recorder row(limit);
                ASSERT_TRUE(
                    pixel::iterate_row(f, 0.25f, sx, first, row, pixel::UntilStopped{&stop}));
                EXPECT_EQ(row.results.size(), size_t(limit > first ? limit - first : 0))
                    << "seed " << seed;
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

// Programs chosen for what the lanes must get right, each over rows whose
// lanes part ways: the point is the pixel's own (Mandelbrot mode) unless c
// is given.
struct ChosenProgram {
    const char* what;
    std::vector<int16_t> ops;
    float centre_x, centre_y, half;  // the rows' points
    double bailout;
    Complex p{1.5, 0.5};
    bool julia = false;
    Complex c{};
};
const ChosenProgram chosen_programs[] = {
    // c^z over z near 90 + 90i with c = -99 - 0.5i, and z^p with p = 300:
    // values a bound cannot reach before the power overflows exp.
    {"power overflows", {0, 1, 10}, 89.5f, 89.5f, 9.5f, 150, {300, 0}, true, {-99, -0.5}},
    {"power overflows", {0, 9}, 89.5f, 89.5f, 9.5f, 150, {300, 0}, true, {-99, -0.5}},
    // The bound keeps every part within 100, so only the powers overflow:
    // 1/p = 200 overflows exp where |z| passes 34.8, (2z)^300 where |z|
    // passes 5.3, on some lanes of these rows and not on others.
    {"reciprocal power overflows", {0, 11}, 30.0f, 30.0f, 10.0f, 150, {0.005, 0}},
    {"power overflows part way", {0, 0, 3, 9, 1, 3, 24}, 0.0f, 1.0f, 8.0f, 1000, {300, 0}},
    // tan and tanh of parts up to 60: sinh and cosh near 1e26.
    {"tan and tanh far out", {0, 0, 3, 20, 1, 19}, 0.0f, 0.0f, 60.0f, 1000},
    // The rows' middle pixel (and one row) lie on an axis: their pushes
    // are bounded to zero at once, their neighbours divide.
    {"zero before a division", {1, 0, 5}, 0.0f, 0.0f, 1.0f, 4},
    {"zero before a division", {0, 1, 6, 5, 25, 22}, 0.0f, 0.0f, 1.0f, 4},
    // Products that leave the bounds part way through the program on some
    // lanes and not on others, the later op codes still run by the rest.
    {"bounded part way", {0, 0, 4, 0, 4, 0, 4, 1, 3, 12, 8, 21}, 0.0f, 0.0f, 4.0f, 1000},
    {"bounded part way", {1, 0, 7, 7, 22, 24, 23, 18, 11}, 0.5f, 0.0f, 3.0f, 1000},
    // Fixed points: z itself, z twice conjugated, and z with its imaginary
    // part dropped (bounded to zero, which z then stays).
    {"fixed points", {0}, 0.0f, 0.0f, 2.0f, 4},
    {"fixed points", {0, 13, 13}, 0.0f, 0.0f, 2.0f, 4},
    {"fixed points", {1, 0, 16, 3, 0, 4}, 0.0f, 0.0f, 2.0f, 4},
    // An empty stack: op codes that need a value do nothing until a push.
    {"pops on an empty stack", {3, 5, 24, 0, 1, 10, 17, 15, 2}, 0.0f, 0.0f, 2.0f, 1000},
};

// Formula programs of random op codes (every code, and some no op knows)
// over rows of points near the origin and far out, and the chosen ones:
// each pixel's count, last value and maths-error mark as one pixel at a
// time gives them.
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
    int marked = 0, long_orbits = 0, fixed = 0;
    std::map<std::string, int> chosen_marked;
    bool seen[27] = {};
    const int chosen = static_cast<int>(std::size(chosen_programs));
    for (int program = 0; program < chosen + 400; ++program) {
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
        const char* what = "random";
        if (program < chosen) {
            const ChosenProgram& c = chosen_programs[program];
            what = c.what;
            f.julia = c.julia;
            f.chosen_c = c.c;
            f.p = c.p;
            f.centre_x = c.centre_x;
            f.centre_y = c.centre_y;
            f.half_width = f.half_height = c.half;
            f.bailout = c.bailout;
            f.norm_bailout = false;
            f.program_length = static_cast<int16_t>(c.ops.size());
            std::copy(c.ops.begin(), c.ops.end(), f.program);
            chosen_marked.emplace(what, 0);
        }
        for (float fy : {-0.75f, 0.0f, 0.5f}) {
            Recorder row(width);
            ASSERT_TRUE(pixel::iterate_row(f, fy, sx, 0, row, pixel::UntilStopped{&stop}));
            ASSERT_EQ(row.results.size(), size_t(width));
            for (int x = 0; x < width; ++x) {
                flag = false;
                const float fx = static_cast<float>(x * double(sx) - 1.0);
                const IterateResult want = pixel::iterate(f, fx, fy, stack, pixel::NeverStop{});
                const bool marked_here = flag;
                const IterateResult& got = row.results[x];
                EXPECT_EQ(got.count, want.count) << what << " " << program << " at " << x;
                EXPECT_TRUE(same(got.z, want.z))
                    << what << " " << program << " at " << x << ": " << got.z << " " << want.z;
                EXPECT_EQ(got.maths_error, marked_here) << what << " " << program << " at " << x;
                marked += marked_here;
                if (program < chosen) chosen_marked[what] += marked_here;
                long_orbits += want.count > 5;
                // Whether the orbit ended at a fixed point of the step.
                pixel::run_program(f, stack, want.z, want.c);
                fixed += want.count == f.size && stack.top >= 0 && same(stack.top_value(), want.z);
            }
        }
        if (HasFailure()) break;
    }
    maths::keep_errors_in(nullptr);
    for (int op = 0; op < 27; ++op) EXPECT_TRUE(seen[op]) << op;
    EXPECT_GT(marked, 0);
    EXPECT_GT(long_orbits, 100);
    EXPECT_GT(fixed, 100);
    for (const char* overflows :
         {"power overflows", "reciprocal power overflows", "power overflows part way"})
        EXPECT_GT(chosen_marked[overflows], 0) << overflows;
}

INSTANTIATE_TEST_SUITE_P(Widths, RowLanesTest, ::testing::Values(2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Lanes"; });

// The drawing thread's own rows (one thread computes every pixel): whole
// pictures of kinds 5, 8 and 9 as one lane draws them, also when messages
// cut the steps short all over the picture (a step cut short keeps what
// its lanes finished for the next).
class OwnRowsTest : public RowLanesTest {
  protected:
    struct Drawn {
        std::vector<uint8_t> slots, hardware;
        int16_t cycle_countdown = 0;
        int32_t reverse_countdown = 0;
        bool operator==(const Drawn&) const = default;
    };
    // Seed's first picture drawn whole; with `interrupt`, each step is cut
    // short after a random number of looks at the queue (up to 600: more
    // than the longest orbit, so that every pixel gets done).
    Drawn draw(int32_t seed, bool interrupt) {
        std::unique_ptr<Mandel> m = chosen(seed, 40, 30);
        EXPECT_TRUE(m->kind == 0 || m->kind == 5 || m->kind == 8 || m->kind == 9)
            << "seed " << seed;
        ScreenSurface surface;
        // The picture ends as its last pixel is drawn: the hold that follows
        // runs its minute whatever the messages, and is not what is compared.
        engine.picture_hook = [](Saver& saver, PictureEvent) { saver.finished = 1; };
        uint64_t state = static_cast<uint64_t>(seed);
        int steps = 0;
        for (; !m->finished && steps < 100000; ++steps) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            polls_before_message = interrupt ? static_cast<int64_t>(state >> 33) % 600 : -1;
            m->step(surface);
        }
        engine.picture_hook = nullptr;
        polls_before_message = -1;
        EXPECT_TRUE(m->finished) << "seed " << seed;
        if (interrupt) {
            EXPECT_GT(steps, 5) << "seed " << seed;
        }
        Drawn d;
        d.slots = screen_slots();
        const w16::FrameView frame = w16::current_frame();
        const auto* bytes = reinterpret_cast<const uint8_t*>(frame.palette);
        d.hardware.assign(bytes, bytes + 256 * sizeof(w16::PALETTEENTRY));
        d.cycle_countdown = m->cycle_countdown;
        d.reverse_countdown = m->reverse_countdown;
        return d;
    }
};

TEST_P(OwnRowsTest, PicturesAsOneLaneDrawsThem) {
    for (int32_t seed : {1, 16, 8, 30, 4, 13, 5, 20}) {
        crmath::lanes::use(1);
        const Drawn one_lane = draw(seed, false);
        crmath::lanes::use(GetParam());
        EXPECT_EQ(draw(seed, false), one_lane) << "seed " << seed;
        EXPECT_EQ(draw(seed, true), one_lane) << "seed " << seed << ", interrupted";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, OwnRowsTest, ::testing::Values(1, 2, 4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Lanes"; });

TEST(RowLanes, OneLaneComputesNoRowInLanes) {
    crmath::lanes::use(1);
    Fractal f;
    f.kind = 8;
    EXPECT_FALSE(pixel::row_in_lanes(f));
    crmath::lanes::use(crmath::lanes::max_width);
    // Kinds whose orbits have no lanes and no row loop.
    for (int16_t kind : {1, 2, 3, 4, 6, 7}) {
        f.kind = kind;
        EXPECT_FALSE(pixel::row_in_lanes(f)) << "kind " << kind;
    }
}

}  // namespace
