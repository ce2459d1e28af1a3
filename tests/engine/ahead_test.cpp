// Pictures computed ahead by worker threads: the same pixels, palette and
// position as on one thread, whether the workers have every row ready or
// the drawing catches up with them; steps cut short anywhere and resumed;
// maths errors reaching the hook in drawing order; pictures ended early,
// one after another, leaving no thread behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "colour/surface.h"
#include "engine/mandel2.h"
#include "engine/worker_host.h"
#include "foundation/complex.h"
#include "foundation/crmath_lanes.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/overflow_picture.h"

namespace {

constexpr int threads = 4;

// What a picture leaves behind: the screen's slots, the hardware palette
// (where the colours cycled to) and the saver's place and cycling state.
struct Drawn {
    std::vector<uint8_t> slots;
    std::vector<uint8_t> hardware;
    int16_t x = 0, y = 0, cycle_dir = 0, cycle_countdown = 0;
    int32_t reverse_countdown = 0;

    bool operator==(const Drawn&) const = default;
};

// The threads of this process.
int task_count() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// The system removes a joined thread from the process a moment after the
// join returns: waits for that, giving up only after many seconds.
bool threads_back_to(int count) {
    for (int i = 0; i < 20000; ++i) {
        if (task_count() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class AheadTest : public EngineFixture {
  protected:
    // Lets the workers compute every row before anything is drawn: each
    // step that finds a message waiting starts one of them and returns.
    void compute_all_ahead(Mandel& m) {
        m.choose_fractal();
        ASSERT_FALSE(m.finished);
        polls_before_message = 0;
        ScreenSurface surface;
        for (int i = 1; i < threads; ++i) m.step(surface);
        polls_before_message = -1;
        EXPECT_EQ(m.x, 0);
        EXPECT_EQ(m.y, 0);
        while (m.rows_computed_ahead() < engine.height) std::this_thread::yield();
    }

    static Drawn drawn(const Mandel& m) {
        Drawn d;
        d.slots = screen_slots();
        const w16::FrameView frame = w16::current_frame();
        const auto* bytes = reinterpret_cast<const uint8_t*>(frame.palette);
        d.hardware.assign(bytes, bytes + 256 * sizeof(w16::PALETTEENTRY));
        d.x = m.x;
        d.y = m.y;
        d.cycle_dir = m.cycle_dir;
        d.cycle_countdown = m.cycle_countdown;
        d.reverse_countdown = m.reverse_countdown;
        return d;
    }

    enum class Workers { none, all_ready, racing };

    // The first picture of an application seed drawn whole on a fresh
    // screen of `width` x `height`.
    Drawn picture(int32_t seed, Workers workers, int width = 64, int height = 48,
                  int16_t* kind = nullptr) {
        TearDown();
        SetUp();
        start(w16::DisplayKind::vga256, width, height, seed);
        realise_palette();
        engine.threads = workers == Workers::none ? 1 : threads;
        std::unique_ptr<Mandel> m = next_saver();
        if (workers == Workers::all_ready) compute_all_ahead(*m);
        draw_whole(*m);
        if (workers == Workers::all_ready) {
            EXPECT_EQ(m->pixels_from_workers, uint32_t(width * height));
        } else if (workers == Workers::none) {
            EXPECT_EQ(m->pixels_from_workers, 0u);
        }
        if (kind) *kind = m->kind;
        return drawn(*m);
    }
};

TEST_F(AheadTest, WorkersDrawTheSamePicturesAsOneThread) {
    struct Case {
        int32_t seed;
        int16_t kind;
    };
    // Kinds 0 and 5 to 9, still and cycling colours.
    bool saw_unset = false, saw_cycling = false;
    for (Case c : {Case{1, 0}, Case{7, 0}, Case{8, 5}, Case{3, 6}, Case{10, 7}, Case{41, 7},
                   Case{4, 8}, Case{5, 9}, Case{15, 9}}) {
        int16_t kind = -1;
        const Drawn one = picture(c.seed, Workers::none, 64, 48, &kind);
        ASSERT_EQ(kind, c.kind) << "seed " << c.seed;
        EXPECT_EQ(picture(c.seed, Workers::all_ready), one) << "seed " << c.seed;
        EXPECT_EQ(picture(c.seed, Workers::racing), one) << "seed " << c.seed;
        for (uint8_t slot : one.slots) saw_unset = saw_unset || slot == 0;
        saw_cycling = saw_cycling || one.cycle_dir != 0;
    }
    EXPECT_TRUE(saw_unset);
    EXPECT_TRUE(saw_cycling);
}

// The workers of kinds 5, 8 and 9 compute several pixels of a row at once on
// the vector lanes: the same pictures at every width this CPU offers as one
// thread with none.
TEST_F(AheadTest, WorkersInLanesDrawTheSamePicturesAsOneThread) {
    for (int32_t seed : {8, 30, 31, 34, 45, 4, 12, 13, 14, 17, 5, 15, 18, 20, 22}) {
        crmath::lanes::use(1);
        int16_t kind = -1;
        const Drawn one = picture(seed, Workers::none, 64, 48, &kind);
        ASSERT_TRUE(kind == 5 || kind == 8 || kind == 9) << "seed " << seed;
        for (int lanes : {1, 2, 4, 8}) {
            if (crmath::lanes::use(lanes) != lanes) continue;
            EXPECT_EQ(picture(seed, Workers::all_ready), one) << "seed " << seed << " " << lanes;
            EXPECT_EQ(picture(seed, Workers::racing), one) << "seed " << seed << " " << lanes;
        }
    }
    crmath::lanes::use(crmath::lanes::max_width);
}

TEST_F(AheadTest, AStepCutShortMidRowResumesWhereItStopped) {
    // A kind 9 picture; its colours stand still, so each pixel taken from
    // the workers costs the drawing exactly one look at the queue.
    const Drawn reference = picture(5, Workers::none, 32, 24);
    for (Workers workers : {Workers::all_ready, Workers::racing}) {
        for (int64_t polls : {1, 5, 40, 300, 700}) {
            TearDown();
            SetUp();
            start(w16::DisplayKind::vga256, 32, 24, 5);
            realise_palette();
            engine.threads = threads;
            std::unique_ptr<Mandel> m = next_saver();
            if (workers == Workers::all_ready) {
                compute_all_ahead(*m);
            } else {
                m->choose_fractal();
            }
            ASSERT_EQ(m->cycle_dir, 0);
            polls_before_message = polls;
            ScreenSurface surface;
            m->step(surface);
            ASSERT_FALSE(m->finished);
            const int stopped = m->y * 32 + m->x;
            if (workers == Workers::all_ready) {
                EXPECT_EQ(stopped, polls);
            }
            const std::vector<uint8_t> part = screen_slots();
            for (int i = 0; i < 32 * 24; ++i)
                ASSERT_EQ(part[i], i < stopped ? reference.slots[i] : 0)
                    << "polls " << polls << " pixel " << i;
            polls_before_message = -1;
            draw_whole(*m);
            EXPECT_EQ(drawn(*m), reference) << "polls " << polls;
        }
    }
}

struct Reported {
    int16_t type;
    std::string name;
    double arg1, arg2;
    bool operator==(const Reported&) const = default;
};
std::vector<Reported> reported;

int recording_hook(MathError* e) {
    reported.push_back({e->type, e->name, e->arg1, e->arg2});
    e->retval = 0.0;
    return 1;
}

class AheadMathErrorTest : public AheadTest {
  protected:
    void TearDown() override {
        set_math_error_hook(nullptr);
        AheadTest::TearDown();
    }

    // A Julia picture of c ^ z with c = -99 - 0.5i over z from 80 + 80i to
    // 99 + 99i: where Re(z log c) passes 709, exp overflows. The hook makes
    // those pixels zero, which never escapes; elsewhere the huge value is
    // bounded and escapes at once.
    Drawn draw(Workers workers, void (*make)(Mandel&) = test_support::make_overflowing_picture) {
        TearDown();
        SetUp();
        start(w16::DisplayKind::vga256, 16, 12, 1);
        realise_palette();
        reported.clear();
        set_math_error_hook(recording_hook);
        engine.threads = workers == Workers::none ? 1 : threads;
        std::unique_ptr<Mandel> m = next_saver();
        make(*m);
        if (workers == Workers::all_ready) compute_all_ahead(*m);
        draw_whole(*m);
        if (workers == Workers::all_ready) {
            // The pixels with errors were computed again by the drawing.
            EXPECT_GT(m->pixels_from_workers, 0u);
            EXPECT_LT(m->pixels_from_workers, uint32_t(16 * 12));
        }
        return drawn(*m);
    }
};

TEST_F(AheadMathErrorTest, ErrorsMetByWorkersReachTheHookInDrawingOrder) {
    Drawn one_lane;
    std::vector<Reported> one_lane_reported;
    for (int lanes : {1, 2, 4, 8}) {
        if (crmath::lanes::use(lanes) != lanes) continue;
        const Drawn one = draw(Workers::none);
        const std::vector<Reported> on_one_thread = reported;
        // The drawing thread's own rows in lanes: as one lane draws them.
        if (lanes == 1) {
            one_lane = one;
            one_lane_reported = reported;
        }
        EXPECT_EQ(one, one_lane) << lanes;
        EXPECT_EQ(on_one_thread, one_lane_reported) << lanes;
        ASSERT_FALSE(on_one_thread.empty());
        EXPECT_EQ(on_one_thread[0].name, "exp");
        int unset = 0;
        for (uint8_t slot : one.slots) unset += slot == 0;
        EXPECT_GT(unset, 0);
        EXPECT_LT(unset, 16 * 12);

        for (Workers workers : {Workers::all_ready, Workers::racing}) {
            EXPECT_EQ(draw(workers), one) << lanes;
            EXPECT_EQ(reported, on_one_thread) << lanes;
        }
    }
    crmath::lanes::use(crmath::lanes::max_width);
}

// A kind 5 picture, whose workers compute rows in lanes, over rows either
// side of cosh's overflow at Im z = 710.5: there the hook's zeros make a
// product that never escapes.
void make_overflowing_kind5(Mandel& m) {
    m.chosen = 1;
    m.kind = 5;
    m.julia = 0;
    m.mandelbrot = 1;
    m.norm_bailout = 0;
    m.bailout = 1000;
    m.centre_x = 0.0f;
    m.half_width = 2.0f;
    m.centre_y = 705.0f;
    m.half_height = 20.0f;
    m.cycle_dir = 0;
}

TEST_F(AheadMathErrorTest, ErrorsMetInLanesReachTheHookInDrawingOrder) {
    Drawn one_lane;
    std::vector<Reported> one_lane_reported;
    for (int lanes : {1, 2, 4, 8}) {
        if (crmath::lanes::use(lanes) != lanes) continue;
        const Drawn one = draw(Workers::none, make_overflowing_kind5);
        const std::vector<Reported> on_one_thread = reported;
        // The drawing thread's own rows in lanes: as one lane draws them.
        if (lanes == 1) {
            one_lane = one;
            one_lane_reported = reported;
        }
        EXPECT_EQ(one, one_lane) << lanes;
        EXPECT_EQ(on_one_thread, one_lane_reported) << lanes;
        ASSERT_FALSE(on_one_thread.empty());
        EXPECT_EQ(on_one_thread[0].name, "cosh");
        for (Workers workers : {Workers::all_ready, Workers::racing}) {
            EXPECT_EQ(draw(workers, make_overflowing_kind5), one) << lanes;
            EXPECT_EQ(reported, on_one_thread) << lanes;
        }
    }
    crmath::lanes::use(crmath::lanes::max_width);
}

TEST_F(AheadTest, PicturesEndedEarlyLeaveNoThreadBehind) {
    start(w16::DisplayKind::vga256, 320, 240, 3);
    engine.threads = threads;
    // The threads but those kept for later pictures (earlier tests' too).
    const int before = task_count() - worker_host::kept_threads();
    ASSERT_GT(before, 0);
    int ended_with_workers_running = 0;
    for (int picture = 0; picture < 40; ++picture) {
        std::unique_ptr<Mandel> m = next_saver();
        m->choose_fractal();
        if (m->finished) continue;  // abandoned by the search: nothing to draw
        polls_before_message = 1000 + 37 * picture;
        ScreenSurface surface;
        m->step(surface);
        polls_before_message = -1;
        ASSERT_FALSE(m->finished);
        // The picture ends while its workers are still at it (as after "f");
        // those of earlier pictures may still be on their way out.
        ended_with_workers_running += PixelsAhead::running() >= threads - 1;
        m.reset();
    }
    EXPECT_GT(ended_with_workers_running, 20);
    // The pictures' workers stop by themselves; once they all have, every
    // buffer is gone, and every thread but those kept for later pictures
    // (no more than ever worked at once).
    EXPECT_EQ(PixelsAhead::reap_retired(true), 0u);
    EXPECT_EQ(PixelsAhead::running(), 0);
    EXPECT_TRUE(threads_back_to(before + worker_host::kept_threads()));
    // The next pictures take kept threads: as many pictures again, one at
    // a time, start none.
    const int kept = worker_host::kept_threads();
    for (int picture = 0; picture < 10; ++picture) {
        std::unique_ptr<Mandel> m = next_saver();
        m->choose_fractal();
        if (m->finished) continue;
        polls_before_message = 1000;
        ScreenSurface surface;
        m->step(surface);
        polls_before_message = -1;
        m.reset();
        EXPECT_EQ(PixelsAhead::reap_retired(true), 0u);
    }
    EXPECT_EQ(worker_host::kept_threads(), kept);
    EXPECT_TRUE(threads_back_to(before + kept));
}

}  // namespace

// A worker's looks at its share of its processor: each case a run of looks
// (the wall clock and how long the thread had waited for its processor, in
// milliseconds) and the pause each answers.
TEST(GiveWayTest, PausesWhileTheProcessorIsWantedAndGoesOnWhenItIsFree) {
    struct Look {
        int64_t wall_ms, waited_ms;
        int32_t pause_ms;
    };
    struct Case {
        const char* name;
        std::vector<Look> looks;
    };
    const Case cases[] = {
        {"alone: never a pause", {{0, 0, 0}, {2, 0, 0}, {30, 1, 0}, {60, 2, 0}, {200, 5, 0}}},
        {"a short look decides nothing, however long it waited", {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"shared: pauses double up to a second",
         {{0, 0, 0},      {4, 2, 1},        {5, 2, 0},      {9, 4, 2},       {11, 4, 0},
          {15, 6, 4},     {19, 6, 0},       {23, 8, 8},     {31, 8, 0},      {35, 10, 16},
          {51, 10, 0},    {55, 12, 32},     {87, 12, 0},    {91, 14, 64},    {155, 14, 0},
          {159, 16, 128}, {287, 16, 0},     {291, 18, 256}, {547, 18, 0},    {551, 20, 512},
          {1063, 20, 0},  {1067, 22, 1000}, {2067, 22, 0},  {2071, 24, 1000}}},
        // Back from a pause a worker has a whole slice before the other
        // work's turn: that look must not undo the pauses so far.
        {"a slice after a pause keeps the pauses growing",
         {{0, 0, 0}, {4, 2, 1}, {5, 2, 0}, {9, 2, 0}, {13, 5, 2}}},
        {"a long look with the processor ends the pauses",
         {{0, 0, 0}, {4, 2, 1}, {5, 2, 0}, {30, 3, 0}, {34, 5, 1}}},
        {"waiting a quarter of the time goes on", {{0, 0, 0}, {4, 1, 0}, {8, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worker_host::GiveWay way;
        for (size_t i = 0; i < c.looks.size(); ++i) {
            const Look& look = c.looks[i];
            // The steady clock of a running system is never at 0.
            const int64_t wall = 1'000'000'000 + look.wall_ms * 1'000'000;
            EXPECT_EQ(way.pause_after(wall, look.waited_ms * 1'000'000), look.pause_ms)
                << "look " << i;
        }
    }
}
