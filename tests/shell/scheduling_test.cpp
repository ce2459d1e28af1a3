// Drawing rides on paint cycles: input always comes first, a step cut short
// by a key resumes at the next paint, and a finished saver is replaced.
#include <cstring>
#include <functional>
#include <tuple>

#include "engine/mandel2.h"
#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;

namespace {

using SchedulingTest = ShellTest;

TEST_F(SchedulingTest, AKeyDuringAStepEndsItAndTheNextPaintResumes) {
    start_saver("/s -r1");
    auto* saver = static_cast<Mandel*>(window->current_saver);
    // The key arrives in the middle of the picture: at the first look at the
    // queue after the first row is done (how many looks that takes depends
    // on how many pixels the workers had ready).
    std::function<void()> watch = [&] {
        if (saver->chosen && saver->y >= 1) {
            harness::type("D");
        } else {
            harness::after_peeks(1, watch);
        }
    };
    harness::after_peeks(1, watch);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, window->hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessage(&msg);
    ASSERT_TRUE(saver->chosen);
    EXPECT_FALSE(saver->finished);
    EXPECT_LT(saver->y, shell_test::screen_h);
    const int16_t row = saver->y;
    EXPECT_FALSE(window->keep_trace);
    pump_input();
    EXPECT_TRUE(window->keep_trace);
    // The same saver goes on from where it stopped and completes.
    run_paints(1);
    EXPECT_EQ(window->current_saver, saver);
    EXPECT_GE(saver->y, row);
    EXPECT_TRUE(saver->finished);
}

TEST_F(SchedulingTest, APaintThatFindsAMessageWaitingDrawsNothing) {
    start_saver();
    auto* saver = static_cast<Mandel*>(window->current_saver);
    PostMessage(window->hwnd, WM_NULL, 0, 0);
    SendMessage(window->hwnd, WM_PAINT, 0, 0);
    EXPECT_FALSE(saver->chosen);
    // It asked for another paint, which comes after the message.
    pump_input();
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, window->hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    run_paints(1);
    EXPECT_TRUE(saver->chosen);
}

TEST_F(SchedulingTest, AFinishedSaverIsReplacedUnderANewPalette) {
    start_saver("/s -r3");
    // Held right after the replacement, so that no step cycles the colours.
    chars("p");
    run_paints(1);
    ASSERT_TRUE(window->current_saver->finished);
    const w16::LOGPALETTE before = screen.palette->record();
    ASSERT_TRUE(next_picture(1));
    ASSERT_EQ(window->pause_state, 2);
    const ::Palette& palette = *screen.palette;
    EXPECT_NE(
        std::memcmp(before.palPalEntry, palette.record().palPalEntry, sizeof before.palPalEntry),
        0);
    // The new colours are in the hardware, in slots 10 on.
    for (int16_t i = 0; i < palette.size; ++i) {
        const PALETTEENTRY hw = harness::hardware(10 + i);
        const PALETTEENTRY& e = palette.entry(i);
        ASSERT_EQ(std::make_tuple(hw.peRed, hw.peGreen, hw.peBlue),
                  std::make_tuple(e.peRed, e.peGreen, e.peBlue))
            << "entry " << i;
    }
}

}  // namespace
