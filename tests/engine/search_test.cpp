// The search for a fractal: what an accepted parameter set looks like, the
// five-point test's rejections, giving up after 201 tries, a search cut
// short by a message, and the weighted choice of the kind.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mandel2.h"
#include "tests/engine/engine_fixture.h"

namespace {

class SearchTest : public EngineFixture {};

TEST_F(SearchTest, AcceptedParametersKeepTheirRanges) {
    for (int32_t seed = 1; seed <= 30; ++seed) {
        start(w16::DisplayKind::vga256, 32, 24, seed);
        Mandel m(context());
        m.choose_fractal();
        ASSERT_TRUE(m.chosen);
        ASSERT_FALSE(m.finished) << "seed " << seed;
        EXPECT_GE(m.kind, 0);
        EXPECT_LE(m.kind, 9);
        EXPECT_EQ(m.mandelbrot, !m.julia);
        // With the norm test the bound is the squared radius (4 to 361).
        const double radius = m.norm_bailout ? std::sqrt(m.bailout) : m.bailout;
        EXPECT_EQ(radius, std::floor(radius));
        EXPECT_GE(radius, 2);
        EXPECT_LE(radius, 19);
        EXPECT_LT(norm(m.chosen_c), radius * radius);
        EXPECT_GE(m.p.re, 1);
        EXPECT_LE(m.p.re, 100);
        EXPECT_GE(m.q.re, 3);
        EXPECT_LE(m.q.re, 102);
        EXPECT_EQ(m.p.im, 0);
        EXPECT_EQ(m.q.im, 0);
        EXPECT_GE(2.0 * m.half_width, 0.001);
        EXPECT_GE(2.0 * m.half_height, 0.001);
        if (m.julia && m.half_width == m.half_height && m.centre_x == 0 && m.centre_y == 0) {
            EXPECT_LT(m.half_width, 2.0f);
        }

        // Programs start with push c, push z and hold at most 12 op codes.
        EXPECT_EQ(m.program[0], 1);
        EXPECT_EQ(m.program[1], 0);
        EXPECT_GE(m.program_length, 3);
        EXPECT_LE(m.program_length, 12);
        for (int16_t i = 0; i < 12; ++i) {
            if (i < m.program_length) {
                EXPECT_LT(m.program[i], 26);
            } else {
                EXPECT_EQ(m.program[i], 0);
            }
        }

        // The five sample points passed.
        ValueStack stack;
        EXPECT_TRUE(m.five_points_pass(stack)) << "seed " << seed;
        TearDown();
    }
}

// Kind 0 in Mandelbrot mode with the square test and radius 2, over a grid
// of rectangles: the test accepts exactly when all five counts are below the
// palette's size and the centre's differs from each corner's.
TEST_F(SearchTest, FivePointTestRejections) {
    start(w16::DisplayKind::vga256);
    Mandel m(context());
    m.kind = 0;
    m.julia = 0;
    m.bailout = 2;
    m.norm_bailout = 0;
    ValueStack stack;
    const float points[5][2] = {{0, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    int accepted = 0, never_escaped = 0, one_corner_equal = 0;
    float accepted_cx = 0, accepted_half = 0;
    for (float cx = -2.0f; cx <= 1.0f; cx += 0.25f) {
        for (float half = 0.125f; half <= 1.0f; half *= 2) {
            m.centre_x = cx;
            m.centre_y = 0.5f;
            m.half_width = m.half_height = half;
            uint32_t counts[5];
            bool inside = false;
            for (int i = 0; i < 5; ++i) {
                counts[i] = m.escape_count(points[i][0], points[i][1], stack).count;
                inside = inside || counts[i] >= 236;
            }
            int equal = 0;
            for (int i = 1; i < 5; ++i) equal += counts[i] == counts[0];
            const bool expected = !inside && equal == 0;
            EXPECT_EQ(m.five_points_pass(stack), expected) << cx << " " << half;
            if (expected) {
                accepted_cx = cx;
                accepted_half = half;
            }
            accepted += expected;
            never_escaped += inside;
            one_corner_equal += !inside && equal == 1;
        }
    }
    // The grid holds every outcome.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(never_escaped, 0);
    EXPECT_GT(one_corner_equal, 0);

    // A message waiting after a sample rejects as well.
    m.centre_x = accepted_cx;
    m.half_width = m.half_height = accepted_half;
    ASSERT_TRUE(m.five_points_pass(stack));
    polls_before_message = 3;
    EXPECT_FALSE(m.five_points_pass(stack));
}

TEST_F(SearchTest, GivesUpAfter201Tries) {
    start(w16::DisplayKind::vga256);
    // With a palette of one colour no sample can pass.
    palette->size = 1;
    Mandel m(context());
    int abandoned = 0;
    static int* events = nullptr;
    events = &abandoned;
    engine.picture_hook = [](Saver&, PictureEvent e) { *events += e == PictureEvent::abandoned; };
    Random app = *rand;
    m.choose_fractal();
    EXPECT_TRUE(m.chosen);
    EXPECT_TRUE(m.finished);
    EXPECT_EQ(abandoned, 1);
    // Every try draws its kind with one draw from the application's generator.
    for (int i = 0; i < 201; ++i) app.next();
    EXPECT_EQ(rand->next(), app.next());

    // An abandoned picture draws nothing.
    palette->size = 236;
    const std::vector<uint8_t> before = screen_slots();
    ScreenSurface surface;
    m.step(surface);
    EXPECT_EQ(screen_slots(), before);
}

TEST_F(SearchTest, AMessageEndsTheSearchWithoutChoosing) {
    start(w16::DisplayKind::vga256);
    Mandel m(context());
    polls_before_message = 0;
    Random app = *rand;
    m.choose_fractal();
    EXPECT_FALSE(m.chosen);
    EXPECT_FALSE(m.finished);
    app.next();  // one try only
    EXPECT_EQ(rand->next(), app.next());
    // The next call starts afresh and finds one.
    polls_before_message = -1;
    m.choose_fractal();
    EXPECT_TRUE(m.chosen);
    EXPECT_FALSE(m.finished);
}

TEST_F(SearchTest, ChooseKindDrawsOnceAndIsTheSameForTheSameDraw) {
    start(w16::DisplayKind::vga256);
    Random app = *rand;
    EXPECT_EQ(Mandel::choose_kind(0, 1, *rand), 0);
    EXPECT_EQ(Mandel::choose_kind(-3, 1, *rand), 0);
    EXPECT_EQ(rand->next(), app.next());  // no draw for n <= 0

    Random replay = *rand;
    int seen[10] = {};
    for (int i = 0; i < 400; ++i) {
        const int16_t kind = Mandel::choose_kind(10, 1, *rand);
        ASSERT_GE(kind, 0);
        ASSERT_LT(kind, 10);
        ++seen[kind];
    }
    for (int i = 0; i < 400; ++i) replay.next();
    EXPECT_EQ(rand->next(), replay.next());
    // The first kind of the fixed order takes about half of all draws.
    int most = 0;
    for (int n : seen) most = std::max(most, n);
    EXPECT_GT(most, 120);
    EXPECT_LT(most, 280);
    EXPECT_EQ(Mandel::choose_kind(1, 1, *rand), 0);
}

}  // namespace
