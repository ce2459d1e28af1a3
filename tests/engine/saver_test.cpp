// The saver's construction draws, the time limit, the status line, the
// cycling state with its key commands, pace_and_cycle and the trace lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mandel2.h"
#include "foundation/trace.h"
#include "platform/gdi/state.h"
#include "platform/headless/headless.h"
#include "platform/kernel/clock.h"
#include "tests/engine/engine_fixture.h"

namespace {

class SaverTest : public EngineFixture {};

// Every draw of the constructors, in order, made again from the seed.
TEST_F(SaverTest, ConstructorDrawsInTheStatedOrder) {
    struct Case {
        w16::DisplayKind kind;
        bool cycling_allowed;
    };
    for (Case k : {Case{w16::DisplayKind::vga256, true}, Case{w16::DisplayKind::vga256, false},
                   Case{w16::DisplayKind::vga16, true}}) {
        for (int32_t seed : {1, 2, 3, 17, 40}) {
            start(k.kind, 64, 48, seed);
            engine.cycling_allowed = k.cycling_allowed;
            Random app = *rand;
            Mandel m(context());
            // The only draw from the application's generator is the seed.
            EXPECT_EQ(m.rand.seed(), app.next());
            EXPECT_EQ(rand->next(), app.next());

            Random r(m.rand.seed());
            for (int16_t i = 0; i < 50; ++i)
                EXPECT_EQ(m.constants[i], static_cast<float>(fraction(r.next())));
            const Palette& palette = *this->palette;
            int16_t dir = 0;
            if (fraction(r.next()) >= 0.25 && palette.in_use && palette.palette_device &&
                k.cycling_allowed)
                dir = static_cast<int16_t>(scaled_draw(r.next(), 3));
            EXPECT_EQ(m.cycle_dir, dir);
            const int16_t period = static_cast<int16_t>(scaled_draw(r.next(), 400));
            EXPECT_EQ(m.cycle_period, period);
            EXPECT_EQ(m.cycle_countdown, period);
            const double x = 10.0 * palette.size * fraction(r.next());
            const int32_t reverse = static_cast<int32_t>(fraction(r.next()) * x);
            EXPECT_EQ(m.reverse_every, reverse);
            EXPECT_EQ(m.reverse_countdown, reverse);
            EXPECT_EQ(m.cycle_range.first, 0);
            EXPECT_EQ(m.cycle_range.last, palette.size - 1);

            r.next();  // prior_r
            const int16_t ops = r.range(5, 3);
            EXPECT_EQ(m.colour_op_count, ops);
            EXPECT_EQ(m.operations.count(), ops > 0 ? ops : 1);
            EXPECT_EQ(m.selectors.count(), ops > 0 ? ops : 1);
            if (ops == 0) {
                EXPECT_EQ(m.operations[0], 0);
                EXPECT_EQ(m.selectors[0], 0);
            }
            for (int16_t i = 0; i < ops; ++i) {
                EXPECT_EQ(m.operations[i], scaled_draw(r.next(), 4));
                EXPECT_EQ(m.selectors[i], scaled_draw(r.next(), 4));
            }
            EXPECT_EQ(m.colour_offset, scaled_draw(r.next(), palette.size));
            EXPECT_EQ(m.rand.next(), r.next()) << "seed " << seed;

            EXPECT_EQ(m.chosen, 0);
            EXPECT_EQ(m.x, 0);
            EXPECT_EQ(m.y, 0);
            EXPECT_EQ(m.delay, 0);
            EXPECT_EQ(m.finished, 0);
            TearDown();
        }
    }
}

TEST_F(SaverTest, TimeUpOnlyAfterMoreThanThirtyMinutes) {
    start(w16::DisplayKind::vga256);
    w16::advance_clock(100000);
    Mandel m(context());
    const int32_t now = w16::clock_ms();
    struct Case {
        int32_t elapsed;
        bool up;
    };
    for (Case c : {Case{0, false}, Case{1799999, false}, Case{1800000, false}, Case{1800001, true},
                   Case{-5, false}}) {
        m.finished = 0;
        m.start_ms = now - c.elapsed;
        EXPECT_EQ(m.time_up(), c.up) << c.elapsed;
        EXPECT_EQ(m.finished != 0, c.up) << c.elapsed;
    }
    // Asked again, still up; finished never goes back.
    m.start_ms = now - 1800001;
    EXPECT_TRUE(m.time_up());
    EXPECT_TRUE(m.time_up());
    m.start_ms = now;
    EXPECT_FALSE(m.time_up());
    EXPECT_EQ(m.finished, 1);
}

TEST_F(SaverTest, StatusLineHasTwoSpacesBeforeSeed) {
    start(w16::DisplayKind::vga256);
    Mandel m(context());
    std::ostringstream out;
    out << m;
    // Not chosen yet: the status line alone.
    EXPECT_THAT(out.str(), ::testing::MatchesRegex(" s 1 gdi [0-9]+ mem -?[0-9]+  seed -?[0-9]+"));
    EXPECT_NE(out.str().find("  seed " + std::to_string(m.rand.seed())), std::string::npos);
}

TEST_F(SaverTest, StepWithoutDeviceContextDoesNothing) {
    start(w16::DisplayKind::vga256);
    Mandel m(context());
    Random before = m.rand;
    DrawSurface none(0);
    m.step(none);
    EXPECT_EQ(m.chosen, 0);
    EXPECT_EQ(m.surface, nullptr);
    EXPECT_EQ(m.rand.next(), before.next());
}

// "+" and "-" on the cycling state.
TEST_F(SaverTest, FasterAndSlowerPeriods) {
    start(w16::DisplayKind::vga256);
    Mandel m(context());
    m.cycle_dir = 0;
    m.cycle_faster();
    EXPECT_EQ(m.cycle_dir, 1);
    EXPECT_EQ(m.cycle_period, 400);
    for (int16_t expected : {200, 100, 50, 25, 12, 6, 3, 1, 0, 0}) {
        m.cycle_faster();
        EXPECT_EQ(m.cycle_period, expected);
        EXPECT_EQ(m.cycle_countdown, expected);
    }
    m.cycle_slower();  // 0 stays 0
    EXPECT_EQ(m.cycle_period, 0);
    m.cycle_period = 3;
    m.cycle_slower();
    EXPECT_EQ(m.cycle_period, 6);
    EXPECT_EQ(m.cycle_countdown, 6);
    m.cycle_period = 20000;
    m.cycle_slower();  // a doubled period beyond 16 bits stops at the largest
    EXPECT_EQ(m.cycle_period, 32767);
    m.cycle_slower();
    EXPECT_EQ(m.cycle_period, 32767);

    // "-" does nothing on a still picture.
    m.cycle_dir = 0;
    m.cycle_period = 8;
    m.cycle_slower();
    EXPECT_EQ(m.cycle_period, 8);
}

TEST_F(SaverTest, FasterAndSlowerDoNothingWithoutAPaletteDevice) {
    start(w16::DisplayKind::truecolour);
    Mandel m(context());
    m.cycle_dir = 0;
    m.cycle_period = 8;
    m.cycle_faster();
    EXPECT_EQ(m.cycle_dir, 0);
    m.cycle_dir = 1;
    m.cycle_faster();
    m.cycle_slower();
    EXPECT_EQ(m.cycle_period, 8);
}

class PaceTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        start(w16::DisplayKind::vga256);
        realise_palette();
        m = std::make_unique<Mandel>(context());
    }
    int16_t first_entry_red() const { return palette->entry(0).peRed; }
    std::unique_ptr<Mandel> m;
};

TEST_F(PaceTest, RotatesOnceEveryPeriodPlusOneCalls) {
    m->cycle_dir = 1;
    m->reverse_every = m->reverse_countdown = 1000;
    for (int16_t period : {0, 3}) {
        m->cycle_period = m->cycle_countdown = period;
        for (int round = 0; round < 3; ++round) {
            const w16::LOGPALETTE before = palette->record();
            for (int call = 0; call < period; ++call) {
                m->pace_and_cycle();
                EXPECT_EQ(std::memcmp(&before, &palette->record(), sizeof before), 0);
            }
            m->pace_and_cycle();
            const w16::PALETTEENTRY& moved = palette->entry(235);
            EXPECT_EQ(moved.peRed, before.palPalEntry[0].peRed);
            EXPECT_EQ(moved.peGreen, before.palPalEntry[0].peGreen);
        }
    }
}

TEST_F(PaceTest, ReverseEveryZeroAlternatesTwoArrangements) {
    m->cycle_dir = 1;
    m->cycle_period = m->cycle_countdown = 0;
    m->reverse_every = m->reverse_countdown = 0;
    const w16::LOGPALETTE original = palette->record();
    m->pace_and_cycle();
    EXPECT_EQ(m->cycle_dir, 2);  // reversed before the rotation
    const w16::LOGPALETTE once = palette->record();
    EXPECT_NE(std::memcmp(&original, &once, sizeof once), 0);
    m->pace_and_cycle();
    EXPECT_EQ(m->cycle_dir, 1);
    EXPECT_EQ(std::memcmp(&original, &palette->record(), sizeof original), 0);
    m->pace_and_cycle();
    EXPECT_EQ(std::memcmp(&once, &palette->record(), sizeof once), 0);
}

TEST_F(PaceTest, WaitsLastUntilTheClockMovesOrAMessageArrives) {
    struct Case {
        int16_t dir;
        int16_t period;
        uint16_t delay;
        int64_t polls;  // before a message arrives; -1 never
        int32_t ticks;  // the clock moves on by
    };
    for (Case c : {Case{0, 0, 0, -1, 0},     // no delay: no wait
                   Case{0, 0, 1, -1, 1},     // 1 ms lasts until the next tick
                   Case{0, 0, 100, -1, 2},   // 100 ms: two ticks of 55 ms
                   Case{0, 0, 100, 0, 0},    // a waiting message ends the wait at once
                   Case{1, 5, 1, -1, 1},     // a call that does not rotate waits
                   Case{1, 0, 1, -1, 0}}) {  // a rotating call never waits
        m->cycle_dir = c.dir;
        m->cycle_period = m->cycle_countdown = c.period;
        m->delay = c.delay;
        polls_before_message = c.polls;
        const int32_t before = w16::clock_ticks();
        m->pace_and_cycle();
        EXPECT_EQ(w16::clock_ticks() - before, c.ticks)
            << c.dir << " " << c.period << " " << c.delay << " " << c.polls;
    }
}

TEST_F(PaceTest, StillPictureAfterItsTimeLimitDoesNotWait) {
    m->cycle_dir = 0;
    m->delay = 100;
    m->start_ms = w16::clock_ms() - 1800001;
    const int32_t before = w16::clock_ticks();
    m->pace_and_cycle();
    EXPECT_EQ(w16::clock_ticks(), before);
    EXPECT_EQ(m->finished, 1);
}

// Period 0 on the real clock: one rotation per frame shown, on a display
// that presents (frames here come only when forced, or every 2 ms) and on
// one that never does (once a clock tick).
class FramePacingTest : public EngineFixture {
  protected:
    void start_presenting(int refresh_us) {
        auto backend = std::make_unique<w16::HeadlessBackend>(refresh_us);
        shown = backend.get();
        w16::start_display(w16::DisplayConfig{w16::DisplayKind::vga256, 64, 48},
                           std::move(backend));
        rand = std::make_unique<Random>(12345);
        engine.width = 64;
        engine.height = 48;
        new_palette();
        realise_palette();
        m = std::make_unique<Mandel>(context());
        m->cycle_dir = 1;
        m->cycle_period = m->cycle_countdown = 0;
        m->reverse_every = m->reverse_countdown = 1000;
        w16::use_real_clock();
    }
    static uint64_t palette_version() { return w16::current_frame().palette_version; }
    w16::HeadlessBackend* shown = nullptr;
    std::unique_ptr<Mandel> m;
};

TEST_F(FramePacingTest, WhileDrawingARotationWaitsForTheFrameThatShowsTheLast) {
    start_presenting(1000000000);  // never due unless forced
    const uint64_t first = palette_version();
    for (int call = 0; call < 1000; ++call) m->pace_and_cycle();
    EXPECT_EQ(palette_version(), first) << "nothing shown yet, yet it rotated";
    for (int frame = 1; frame <= 3; ++frame) {
        w16::present_if_due(true);
        for (int call = 0; call < 1000; ++call) m->pace_and_cycle();
        EXPECT_EQ(palette_version(), first + static_cast<uint64_t>(frame)) << frame;
    }
    EXPECT_EQ(m->cycle_countdown, 0);
    EXPECT_EQ(m->reverse_countdown, 1000 - 3);  // the calls that passed counted nothing
}

TEST_F(FramePacingTest, InTheHoldPhaseEachCallWaitsForItsFrame) {
    start_presenting(2000);
    m->delay = 1;
    const uint64_t first = palette_version();
    for (int call = 1; call <= 5; ++call) {
        m->pace_and_cycle();
        EXPECT_EQ(palette_version(), first + static_cast<uint64_t>(call));
        EXPECT_EQ(shown->last_frame().palette_version, palette_version() - 1)
            << "the rotation before this one was not shown";
    }
}

TEST_F(FramePacingTest, WithoutFramesOncePerClockTick) {
    start_presenting(0);
    // The ticks around each rotation: two rotations never share a tick, so
    // the span from the one's first to the next one's last covers two.
    struct Span {
        int32_t before, after;
    };
    std::vector<Span> rotations;
    while (rotations.size() < 3) {  // about three ticks, 165 ms
        const uint64_t version = palette_version();
        const int32_t before = w16::clock_ticks();
        m->pace_and_cycle();
        if (palette_version() != version) rotations.push_back({before, w16::clock_ticks()});
    }
    for (size_t i = 1; i < rotations.size(); ++i)
        EXPECT_GT(rotations[i].after, rotations[i - 1].before) << i;
}

// The hold phase's rest on the real clock (a headless display, so the clock
// alone ends it): the calls that would each wait a tick pass as one rest.
TEST_F(FramePacingTest, RestUntilRotationEndsAtTheRotationOrTheEndOfTheHold) {
    start_presenting(0);
    m->delay = 1;
    struct Case {
        int16_t dir;
        int16_t countdown;
        int32_t end_in;  // ticks from now to the end of the hold
        bool message;    // a message waits
        int32_t ticks;   // the rest lasts at least this long
    };
    for (Case c : {Case{1, 2, 1000, false, 2},    // up to the rotation
                   Case{1, 100, 1, false, 1},     // up to the end of the hold
                   Case{0, 0, 2, false, 2},       // still: up to the end
                   Case{1, 3, 1000, true, 0}}) {  // a message: at once
        m->cycle_dir = c.dir;
        m->cycle_countdown = c.countdown;
        polls_before_message = c.message ? 0 : -1;
        const int32_t start = w16::clock_ticks();
        m->rest_until_rotation(start + c.end_in);
        const int32_t passed = w16::clock_ticks() - start;
        const std::string what = std::to_string(c.countdown) + " " + std::to_string(c.end_in);
        EXPECT_GE(passed, c.ticks) << what;
        if (c.message) {
            EXPECT_LE(passed, 1) << what;
        }
        // Each tick that passed is one call that waited, up to the rotation;
        // a hold that ends first leaves the rotation ahead.
        if (c.dir != 0) {
            EXPECT_LE(m->cycle_countdown, c.countdown - c.ticks) << what;
            EXPECT_GE(m->cycle_countdown, std::max(0, c.countdown - passed)) << what;
            if (c.end_in < c.countdown) {
                EXPECT_GT(m->cycle_countdown, 0) << what;
            }
        }
    }
    // Which calls would only wait.
    m->cycle_dir = 1;
    m->cycle_countdown = 0;
    EXPECT_FALSE(m->next_call_waits());
    m->cycle_countdown = 4;
    EXPECT_TRUE(m->next_call_waits());
    m->cycle_dir = 0;
    EXPECT_TRUE(m->next_call_waits());
    m->delay = 0;
    EXPECT_FALSE(m->next_call_waits());
}

// The trace statements of construction and search, read back from the file.
TEST_F(SaverTest, TraceStatements) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zl-engine-trace-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("TEMP", dir.c_str(), 1);
    std::filesystem::remove(dir / "trace.txt");
    start(w16::DisplayKind::vga256, 32, 24, 7);
    trace_on = true;
    saver_window_exists = true;
    std::string printout, fields, seed;
    {
        Mandel m(context());
        seed = std::to_string(m.rand.seed());
        m.choose_fractal();
        std::ostringstream out, only_fields;
        out << m;
        printout = out.str();
        m.print_fields(only_fields);
        fields = only_fields.str();
    }
    trace_on = false;
    saver_window_exists = false;
    std::ifstream in(dir / "trace.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    for (const std::string& expected :
         {"saver2 line 47 : rand.seed() = " + seed + "\r\n",
          std::string("saver2 line 81 : swin->no_msg() = 1\r\n"),
          std::string("mandel2 line 123 : prior_r = "), std::string("mandel2 line 346 : tries = "),
          std::string("mandel2 line 347 : swin->no_msg() = 1\r\n"),
          "mandel2 line 348 : *this = " + fields + " s 1 gdi "})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\nin\n" << lines;
    // The printout of a chosen saver: its fields, then the status line.
    EXPECT_THAT(printout,
                ::testing::MatchesRegex(
                    "[0-9] [01] [0-9.]+ [01] [0-9]+ \\([0-9]+, 0\\) \\([0-9]+, 0\\) [0-4] "
                    "\\[[0-9, ]+\\] \\[[0-9, ]+\\] \\[[0-9, ]+\\] s 1 gdi .*"));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

w16::LRESULT quiet_proc(w16::HWND hwnd, w16::UINT message, w16::WPARAM wparam, w16::LPARAM lparam) {
    return w16::DefWindowProc(hwnd, message, wparam, lparam);
}

// Without a probe no_msg() asks the queue for the saver window only, and
// removes nothing.
TEST_F(SaverTest, NoMsgLooksAtTheSaverWindowsQueue) {
    start(w16::DisplayKind::vga256);
    saver_host.probe = nullptr;
    w16::WNDCLASS cls{};
    cls.lpfnWndProc = quiet_proc;
    cls.lpszClassName = "ZephlumeEngineTest";
    w16::RegisterClass(&cls);
    const w16::HWND saver_window =
        w16::CreateWindowEx(0, cls.lpszClassName, "", w16::WS_POPUP, 0, 0, 8, 8, 0, 0, 0, 0);
    const w16::HWND other =
        w16::CreateWindowEx(0, cls.lpszClassName, "", w16::WS_POPUP, 0, 0, 8, 8, 0, 0, 0, 0);
    w16::ValidateRect(saver_window, nullptr);
    w16::ValidateRect(other, nullptr);
    saver_host.window = saver_window;
    EXPECT_TRUE(no_msg());
    w16::PostMessage(other, w16::WM_USER, 0, 0);
    EXPECT_TRUE(no_msg());
    w16::PostMessage(saver_window, w16::WM_USER, 0, 0);
    EXPECT_FALSE(no_msg());
    EXPECT_FALSE(no_msg());
    w16::MSG msg;
    while (w16::PeekMessage(&msg, 0, 0, 0, w16::PM_REMOVE)) {
    }
    EXPECT_TRUE(no_msg());
}

}  // namespace
