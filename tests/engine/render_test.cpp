// Drawing whole pictures: a picture from a fixed seed against an independent
// computation of its pixels, steps interrupted anywhere resuming at the
// pixel they stopped in, two savers from the same generator state, the hold
// phase, the time limit and the colour cycling during drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "colour/surface.h"
#include "engine/context.h"
#include "engine/mandel2.h"
#include "platform/kernel/clock.h"
#include "tests/engine/engine_fixture.h"

namespace {

class RenderTest : public EngineFixture {
  protected:
    void fill(w16::COLORREF colour) const {
        ScreenSurface surface;
        SolidBrush brush{ColourValue(colour), palette.get()};
        surface.fill_screen(brush, engine.width, engine.height);
    }
};

// The palette entry a pixel of a kind 0 picture shows, worked out from the
// saver's parameters with plain doubles; -1 for a pixel that never escapes.
int kind0_entry(const Mandel& m, int x, int y) {
    const int16_t size = m.context.palette->size;
    const uint32_t limit = static_cast<uint32_t>(size);
    const float sx = static_cast<float>(2.0 / m.context.width);
    const float sy = static_cast<float>(2.0 / m.context.height);
    const float fx = static_cast<float>(x * double(sx) - 1.0);
    const float fy = static_cast<float>(y * double(sy) - 1.0);
    const double px = double(m.half_width) * fx + double(m.centre_x);
    const double py = double(m.half_height) * fy + double(m.centre_y);
    const double cr = m.julia ? m.chosen_c.re : px;
    const double ci = m.julia ? m.chosen_c.im : py;
    double zr = px, zi = py;
    const double b = m.bailout;
    uint32_t n = 0;
    for (;;) {
        const bool inside =
            m.norm_bailout ? zr * zr + zi * zi < b : std::fabs(zr) < b && std::fabs(zi) < b;
        if (!inside || n >= limit) break;
        const double r = zr * zr - zi * zi + cr;
        const double i = zr * zi + zi * zr + ci;
        zr = r;
        zi = i;
        if (std::fabs(zr) < 1e-6 || std::fabs(zi) < 1e-6) {
            zr = zi = 0;
        } else if (std::fabs(zr) > 100 || std::fabs(zi) > 100) {
            zr = zi = b;
        }
        ++n;
    }
    if (n >= limit) return -1;
    uint32_t v = n;
    for (int16_t k = 0; k < m.colour_op_count; ++k) {
        float w = 0;
        switch (m.selectors[k]) {
            case 0:
                w = float(zr);
                break;
            case 1:
                w = float(zi);
                break;
            case 2:
                w = zr == 0 ? 0.0f : float(std::atan2(zr, 1 - zi / std::numbers::pi) / 2 * size);
                break;
            case 3:
                w = float(std::sqrt(zr * zr + zi * zi));
                break;
        }
        long double r = v;
        switch (m.operations[k]) {
            case 0:
                r = r + w;
                break;
            case 1:
                r = r - w;
                break;
            case 2:
                r = r * w;
                break;
            case 3:
                if (w != 0 && r > w) r = r / w;
                break;
        }
        const bool fits = r > -9223372036854775809.0L && r < 9223372036854775808.0L;
        v = static_cast<uint32_t>(fits ? static_cast<int64_t>(r)
                                       : std::numeric_limits<int64_t>::min());
    }
    int index =
        static_cast<int16_t>(static_cast<uint16_t>(v + static_cast<uint16_t>(m.colour_offset)));
    if (index != -32768) index = std::abs(index);
    index %= size;
    if (index < 0) index += size;
    return index;
}

// The slot of such a pixel on vga256: 0 (the black the screen starts with)
// where nothing was set.
uint8_t kind0_slot(const Mandel& m, int x, int y) {
    const int entry = kind0_entry(m, x, y);
    return static_cast<uint8_t>(entry < 0 ? 0 : 10 + entry);
}

TEST_F(RenderTest, PictureFromAFixedSeedMatchesAnIndependentComputation) {
    // These seeds' first pictures are kind 0: Julia and Mandelbrot sets,
    // plain and chained colourings, still and cycling colours.
    bool saw_unset = false, saw_chain = false, saw_cycling = false, saw_julia = false,
         saw_mandelbrot = false;
    for (int32_t seed : {1, 2, 7, 16, 23, 27}) {
        start(w16::DisplayKind::vga256, 64, 48, seed);
        realise_palette();
        std::unique_ptr<Mandel> m = next_saver();
        draw_whole(*m);
        ASSERT_EQ(m->kind, 0) << "seed " << seed;
        int set = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(slot_at(x, y), kind0_slot(*m, x, y))
                    << x << ", " << y << " seed " << seed;
                set += slot_at(x, y) != 0;
            }
        }
        saw_unset = saw_unset || set < 64 * 48;
        saw_chain = saw_chain || m->colour_op_count > 0;
        saw_cycling = saw_cycling || m->cycle_dir != 0;
        saw_julia = saw_julia || m->julia;
        saw_mandelbrot = saw_mandelbrot || m->mandelbrot;
        // The pixels show the palette as it has rotated.
        for (int16_t i = 0; i < 236; ++i) {
            ASSERT_EQ(hardware_entry(10 + i).peRed, palette->entry(i).peRed);
            ASSERT_EQ(hardware_entry(10 + i).peBlue, palette->entry(i).peBlue);
        }
        TearDown();
    }
    EXPECT_TRUE(saw_unset);
    EXPECT_TRUE(saw_chain);
    EXPECT_TRUE(saw_cycling);
    EXPECT_TRUE(saw_julia);
    EXPECT_TRUE(saw_mandelbrot);
}

// On a true-colour display the pixels hold the colours of the entries.
TEST_F(RenderTest, TrueColourPixelsHoldTheirEntrysColour) {
    start(w16::DisplayKind::truecolour, 32, 24, 1);
    std::unique_ptr<Mandel> m;
    for (int32_t seed = 1; seed < 100; ++seed) {  // the first seed whose picture is kind 0
        *rand = Random(seed);
        new_palette();
        m = next_saver();
        m->choose_fractal();
        if (m->kind == 0 && !m->finished) break;
    }
    ASSERT_EQ(m->kind, 0);
    ASSERT_EQ(m->cycle_dir, 0);  // no cycling without a palette device
    draw_whole(*m);
    const w16::FrameView frame = w16::current_frame();
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int entry = kind0_entry(*m, x, y);
            const w16::PALETTEENTRY& e =
                palette->entry(static_cast<int16_t>(entry < 0 ? 0 : entry));
            const w16::COLORREF want = entry < 0 ? 0 : w16::RGB(e.peRed, e.peGreen, e.peBlue);
            ASSERT_EQ(frame.rgb[y * 32 + x], want) << x << ", " << y;
        }
    }
}

TEST_F(RenderTest, InterruptedStepResumesAtThePixelItStoppedIn) {
    // A kind 9 picture: the programs poll once per orbit step too.
    start(w16::DisplayKind::vga256, 32, 24, 5);
    std::unique_ptr<Mandel> full = next_saver();
    full->choose_fractal();
    polls_made = 0;
    draw_whole(*full);
    ASSERT_EQ(full->kind, 9);
    const std::vector<uint8_t> reference = screen_slots();
    // The looks at the queue the whole picture took (fewer where the
    // drawing computes several pixels at a time in lanes).
    const int64_t all = polls_made;
    ASSERT_GT(all, 100);

    for (int64_t polls : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{17}, all / 30,
                          all / 5, all / 2, all * 9 / 10}) {
        TearDown();
        SetUp();
        start(w16::DisplayKind::vga256, 32, 24, 5);
        std::unique_ptr<Mandel> m = next_saver();
        m->choose_fractal();
        polls_before_message = polls;
        ScreenSurface surface;
        m->step(surface);
        ASSERT_FALSE(m->finished);
        const int stopped = m->y * 32 + m->x;
        if (polls == 0) {
            EXPECT_EQ(stopped, 0);  // nothing computed
        }
        const std::vector<uint8_t> part = screen_slots();
        for (int i = 0; i < 32 * 24; ++i)
            ASSERT_EQ(part[i], i < stopped ? reference[i] : 0)
                << "polls " << polls << " pixel " << i;

        polls_before_message = -1;
        draw_whole(*m);
        EXPECT_EQ(screen_slots(), reference) << "polls " << polls;
    }
}

TEST_F(RenderTest, SaversFromTheSameGeneratorStateDrawTheSamePicture) {
    for (int32_t seed : {4, 20}) {  // kinds 8 and 9
        start(w16::DisplayKind::vga256, 32, 24, seed);
        const Random app = *rand;
        std::unique_ptr<Mandel> a = next_saver();
        draw_whole(*a);
        const std::vector<uint8_t> first = screen_slots();
        fill(w16::PALETTERGB(0, 0, 0));

        *rand = app;
        std::unique_ptr<Mandel> b = next_saver();
        draw_whole(*b);
        EXPECT_EQ(screen_slots(), first) << "seed " << seed;
        std::ostringstream fa, fb;
        a->print_fields(fa);
        b->print_fields(fb);
        EXPECT_EQ(fa.str(), fb.str());
        TearDown();
    }
}

TEST_F(RenderTest, HoldPhaseWaitsAMinuteUnlessAMessageArrives) {
    start(w16::DisplayKind::vga256, 8, 6, 7);
    std::unique_ptr<Mandel> m = next_saver();
    m->choose_fractal();
    m->cycle_dir = 0;
    const int32_t t0 = w16::clock_ms();
    ScreenSurface surface;
    m->step(surface);
    EXPECT_TRUE(m->finished);
    const int32_t held = w16::clock_ms() - t0;
    EXPECT_GT(held, 60000);
    EXPECT_LE(held, 60000 + 55);

    // Input during the hold ends the step at once but not the hold: the
    // next step takes it up, and the minute still counts from its start.
    m = next_saver();
    m->choose_fractal();
    m->cycle_dir = 0;
    const int32_t t1 = w16::clock_ms();
    draw_whole(*m);
    EXPECT_EQ(w16::clock_ms(), t1);
    EXPECT_TRUE(m->holding());
    EXPECT_FALSE(m->finished);
    polls_before_message = 3;
    m->step(surface);
    EXPECT_FALSE(m->finished);
    const int32_t part = w16::clock_ms() - t1;
    EXPECT_LT(part, 60000);
    polls_before_message = -1;
    m->step(surface);
    EXPECT_TRUE(m->finished);
    const int32_t whole = w16::clock_ms() - t1;
    EXPECT_GT(whole, 60000);
    EXPECT_LE(whole, 60000 + 55);

    // The window ends the picture during the hold: the next step ends it
    // without waiting.
    m = next_saver();
    m->choose_fractal();
    m->cycle_dir = 0;
    draw_whole(*m);
    m->finished = 1;
    const int32_t t2 = w16::clock_ms();
    m->step(surface);
    EXPECT_EQ(w16::clock_ms(), t2);
}

TEST_F(RenderTest, HoldPhaseRotatingOnEveryCallStillEndsAfterAMinute) {
    // Period 0 rotates on every call and never waits: on the virtual clock
    // the minute must pass all the same, or the step would never return.
    start(w16::DisplayKind::vga256, 8, 6, 7);
    realise_palette();
    std::unique_ptr<Mandel> m = next_saver();
    m->choose_fractal();
    m->cycle_dir = 1;
    m->cycle_period = m->cycle_countdown = 0;
    const int32_t t0 = w16::clock_ms();
    ScreenSurface surface;
    m->step(surface);
    EXPECT_TRUE(m->finished);
    const int32_t held = w16::clock_ms() - t0;
    EXPECT_GT(held, 60000);
    EXPECT_LE(held, 60000 + 55);
}

TEST_F(RenderTest, TimeLimitLetsTheRowFinishThenClearsTheScreen) {
    start(w16::DisplayKind::vga256, 16, 12, 7);
    std::unique_ptr<Mandel> m = next_saver();
    m->choose_fractal();
    fill(w16::RGB(255, 255, 255));
    m->start_ms = w16::clock_ms() - 1800001;
    const int32_t ticks = w16::clock_ticks();
    ScreenSurface surface;
    m->step(surface);
    EXPECT_TRUE(m->finished);
    EXPECT_EQ(m->x, 0);                    // the first row was finished,
    EXPECT_EQ(m->y, 13);                   // then the picture cut off
    EXPECT_EQ(w16::clock_ticks(), ticks);  // no hold phase
    for (uint8_t slot : screen_slots()) ASSERT_EQ(slot, 0);
}

TEST_F(RenderTest, PictureWithoutEscapesLeavesTheScreenAlone) {
    start(w16::DisplayKind::vga256, 16, 12, 7);
    std::unique_ptr<Mandel> m = next_saver();
    m->chosen = 1;
    m->kind = 0;
    m->julia = 0;
    m->norm_bailout = 0;
    m->bailout = 2;
    m->centre_x = -0.2f;  // inside the main cardioid
    m->centre_y = 0.0f;
    m->half_width = m->half_height = 0.1f;
    fill(w16::RGB(255, 255, 255));
    draw_whole(*m);
    for (uint8_t slot : screen_slots()) ASSERT_EQ(slot, 255);
}

TEST_F(RenderTest, ColoursCycleOncePerPeriodOfComputedPixels) {
    start(w16::DisplayKind::vga256, 16, 12, 7);
    realise_palette();
    std::unique_ptr<Mandel> m = next_saver();
    m->choose_fractal();
    const int16_t period = 4;
    m->cycle_dir = 1;
    m->cycle_period = m->cycle_countdown = period;
    m->reverse_every = m->reverse_countdown = 100000;
    const w16::LOGPALETTE before = palette->record();
    draw_whole(*m);
    // One call per pixel, set or not, and the first call of the hold phase.
    const int calls = 16 * 12 + 1;
    const int rotations = calls / (period + 1);
    for (int i = 0; i < 236; ++i) {
        const w16::PALETTEENTRY& now = palette->entry(static_cast<int16_t>(i));
        const w16::PALETTEENTRY& was = before.palPalEntry[(i + rotations) % 236];
        ASSERT_EQ(std::memcmp(&now, &was, sizeof now), 0) << i;
    }
}

}  // namespace

// A whole picture needs no more than a display to draw on and a context of
// plain values: a generator, a palette made from it, the size. The first
// picture of each run of the renderer's regression table
// (tests/tools/pictures_test.cpp), drawn here from such a context, has the
// bytes the renderer recorded.
namespace plain {

std::string picture_bytes;

// FNV-1a, 64 bits, as the regression table digests its files.
uint64_t digest(const std::string& bytes, uint64_t h = 0xcbf29ce484222325ULL) {
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// The renderer's raw files of the screen as it is now: the colours shown
// (P6), then on palette displays the slot numbers (P5).
std::string screen_files() {
    const w16::FrameView frame = w16::current_frame();
    const size_t n = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    const bool indexed = frame.kind != w16::DisplayKind::truecolour;
    const std::string header =
        std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    std::string ppm = "P6\n" + header;
    for (size_t i = 0; i < n; ++i) {
        w16::COLORREF c = 0;
        if (indexed) {
            const w16::PALETTEENTRY& e = frame.palette[frame.slots[i]];
            c = w16::RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
            c = frame.rgb[i];
        }
        ppm += static_cast<char>(w16::GetRValue(c));
        ppm += static_cast<char>(w16::GetGValue(c));
        ppm += static_cast<char>(w16::GetBValue(c));
    }
    if (!indexed) return ppm;
    return ppm + std::string("P5\n") + header +
           std::string(reinterpret_cast<const char*>(frame.slots), n);
}

}  // namespace plain

TEST(PlainContext, FirstPicturesOfTheRegressionTable) {
    struct Case {
        int32_t seed;
        w16::DisplayKind display;
        uint64_t digest;
    };
    const Case cases[] = {
        {9, w16::DisplayKind::vga256, 0x377333705fb7d087},
        {3, w16::DisplayKind::vga256, 0x7b54afd13b1224ac},
        {4, w16::DisplayKind::vga256, 0x13f312843090b099},
        {15, w16::DisplayKind::vga256, 0x81c5f0b8a09fd07f},
        {6, w16::DisplayKind::truecolour, 0xc7100cfe5644e8dd},
        {6, w16::DisplayKind::vga16, 0xe3b78f9bdca86566},
    };
    for (const Case& c : cases) {
        w16::start_display(w16::DisplayConfig{c.display, 64, 48});
        w16::use_virtual_clock(0);
        plain::picture_bytes.clear();
        {
            Random app(c.seed);
            Palette palette(app, true);
            EngineContext context{&app, &palette, 64, 48};
            context.picture_hook = [](Saver& saver, PictureEvent event) {
                if (event == PictureEvent::complete) plain::picture_bytes = plain::screen_files();
                saver.finished = 1;
            };
            app.next();  // prior_rand, as the saver window draws it
            Mandel m(context);
            DrawSurface surface(w16::GetDC(0));
            for (int steps = 0; !m.finished && steps < 1000; ++steps) m.step(surface);
        }
        PixelsAhead::reap_retired(true);
        w16::use_real_clock();
        w16::stop_display();
        ASSERT_FALSE(plain::picture_bytes.empty()) << "seed " << c.seed;
        EXPECT_EQ(plain::digest(plain::picture_bytes), c.digest) << "seed " << c.seed;
    }
}
