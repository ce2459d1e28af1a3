/*
 * Checks the test harness itself and the small services around it: scheduled actions, the virtual
 * clock, frames sent to the backend, message boxes, resources and display settings. Scheduled
 * actions are set off by what the tested code does: peeks count towards after_peeks, while ticks
 * pass through advance, clock_idle or a waiting GetMessage. Frames and surfaces go out during
 * PeekMessage when a refresh is due in real time, so those tests poll up to a deadline. The tests
 * written with plain TEST have no fixture and clean up the global state they touch.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/dialog/resource_table.h"
#include "platform/display.h"
#include "platform/kernel/clock.h"
#include "platform/testing/harness.h"
#include "platform/user/message_box.h"
#include "tests/platform/window_fixture.h"

namespace w16::testing {
namespace {

using HarnessTest = WindowTest;

TEST_F(HarnessTest, ActionAfterTheNthPeekIsSeenByThatPeek) {
    HWND w = make();
    // Takes the messages that making the window leaves behind, so the peeks below start from an
    // empty queue.
    harness::pump();
    // The key has to be queued before the third peek looks, so that this same peek returns it.
    // Running the action after the look would show the key one peek late.
    harness::after_peeks(3, [] { harness::press(VK_SPACE); });
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
}

TEST_F(HarnessTest, ActionsAtTicksRunInTickOrder) {
    make();
    harness::pump();
    std::vector<int> order;
    harness::at_tick(10, [&] { order.push_back(10); });
    // Scheduled after the action for tick 10 but due before it, so the order must come from the
    // tick, not from the calls.
    harness::at_tick(5, [&] { order.push_back(5); });
    harness::at_tick(5, [&] { order.push_back(6); });  // same tick: as scheduled
    harness::advance(4);
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(order.empty());
    harness::advance(1);
    // advance runs the actions that have come due by itself; no peek is needed in between.
    EXPECT_EQ(order, (std::vector<int>{5, 6}));
    // The clock's own idle steps reach the tick too.
    for (int i = 0; i < 5; ++i) clock_idle();
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    // 4 + 1 ticks from advance and 5 idle steps reach tick 10.
    EXPECT_EQ(order, (std::vector<int>{5, 6, 10}));
}

TEST_F(HarnessTest, WaitingGetMessageMovesTheVirtualClockToTheNextAction) {
    HWND w = make();
    harness::pump();
    harness::at_tick(182, [] { harness::type("q"); });
    MSG msg;
    // The queue is empty, so a real GetMessage would block. Here the clock jumps to tick 182, the
    // action types the key, and the call returns without waiting in real time.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(harness::ticks(), 182);
}

TEST_F(HarnessTest, StopForgetsScheduledActions) {
    // The actions hold a reference to this local, so one that outlived stop() would show up here.
    bool ran = false;
    harness::after_peeks(1, [&] { ran = true; });
    harness::at_tick(1, [&] { ran = true; });
    harness::stop();
    harness::start();
    // Passes tick 1, and the peek below is the first one counted, so either action would run now
    // if it had been kept.
    harness::advance(5);
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    EXPECT_FALSE(ran);
}

TEST_F(HarnessTest, PresentsWhenAFrameIsDueAndSomethingChanged) {
    harness::Options o;
    // 2 ms between frames keeps the polling short.
    o.refresh_us = 2000;
    harness::start(o);
    HDC dc = GetDC(0);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    MSG msg;
    // Frames come due in real time, so the loop needs a limit: without one, a missing present
    // would hang the test instead of failing it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (harness::presents() == 0 && std::chrono::steady_clock::now() < give_up)
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    ASSERT_EQ(harness::presents(), 1);
    const FrameView& f = harness::backend().last_frame();
    EXPECT_EQ(f.kind, DisplayKind::vga256);
    EXPECT_EQ(f.width, 640);
    // Slots are stored row by row: the pixel at 1, 1 is at 1 * 640 + 1 = 641. Slot 249 is the
    // static red.
    EXPECT_EQ(f.slots[1 * 640 + 1], 249);
    EXPECT_EQ(f.palette[249].peRed, 255);
    // Nothing changed: frames come due, nothing is presented.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (std::chrono::steady_clock::now() < later) PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    // 20 ms is room for about ten frames at 2 ms each, yet the count stays at 1.
    EXPECT_EQ(harness::presents(), 1);
    ReleaseDC(0, dc);
}

TEST_F(HarnessTest, SurfacesGoToTheBackendWithTheFrame) {
    harness::Options o;
    o.refresh_us = 2000;
    harness::start(o);
    const uint32_t pixels[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0};
    SurfaceView view;
    view.id = 7;
    view.width = view.height = 2;
    view.rgb = pixels;
    view.version = 1;
    view.title = "Zephlume ScreenSaver";
    show_surface(view);
    MSG msg;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (harness::backend().surface_presents() == 0 && std::chrono::steady_clock::now() < give_up)
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    ASSERT_EQ(harness::backend().surface_presents(), 1);
    // Compares addresses, not pixels: the backend's view still points at the caller's array, so
    // the array has to stay alive while the surface is shown.
    EXPECT_EQ(harness::backend().last_surface().rgb, pixels);
    EXPECT_STREQ(harness::backend().last_surface().title, "Zephlume ScreenSaver");
    // Reaches the backend at once, with no peek in between.
    hide_surface(7);
    EXPECT_EQ(harness::backend().closed_surface(), 7u);
}

TEST_F(HarnessTest, FrameVersionsMoveWithPixelsAndPalette) {
    HDC dc = GetDC(0);
    const FrameView a = current_frame();
    // Asking for a frame must not move its version, or an unchanged screen would be presented
    // again and again.
    EXPECT_EQ(current_frame().pixels_version, a.pixels_version);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    const FrameView b = current_frame();
    EXPECT_NE(b.pixels_version, a.pixels_version);
    EXPECT_EQ(b.palette_version, a.palette_version);
    LOGPALETTE lp{};
    lp.palNumEntries = 1;
    lp.palPalEntry[0] = {9, 9, 9, PC_RESERVED};
    // The palette version is compared after both steps, selecting and realising, as slots are
    // filled when a palette is realised.
    SelectPalette(dc, CreatePalette(&lp), FALSE);
    RealizePalette(dc);
    EXPECT_NE(current_frame().palette_version, b.palette_version);
    ReleaseDC(0, dc);
}

TEST_F(HarnessTest, MessageBoxesAreRecordedAndAnswered) {
    HWND w = make();
    // With nothing scripted and no default set, the answer is IDOK.
    EXPECT_EQ(MessageBox(w, "Old password is not correct", "Quorvent", MB_ICONSTOP), IDOK);
    // Answers the next box; the default set below then answers the one after it.
    script_message_box_result(IDCANCEL);
    EXPECT_EQ(MessageBox(0, "second", nullptr, MB_OKCANCEL), IDCANCEL);
    set_default_message_box_result(IDNO);
    EXPECT_EQ(MessageBox(0, nullptr, "third", MB_YESNO), IDNO);
    const auto& calls = harness::message_boxes();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].owner, w);
    EXPECT_EQ(calls[0].text, "Old password is not correct");
    EXPECT_EQ(calls[0].caption, "Quorvent");
    EXPECT_EQ(calls[0].type, MB_ICONSTOP);
    // A null caption or text is recorded as an empty string.
    EXPECT_EQ(calls[1].caption, "");
    EXPECT_EQ(calls[1].result, IDCANCEL);
    EXPECT_EQ(calls[2].text, "");

    // The show step answers when nothing is scripted.
    MessageBoxShow previous = message_box_show();
    // A lambda without captures, as it has to convert to a plain function pointer.
    set_message_box_show([](HWND, const char*, const char*, UINT) -> INT { return IDRETRY; });
    EXPECT_EQ(MessageBox(0, "x", "y", MB_OK), IDRETRY);
    script_message_box_result(IDYES);
    // A scripted result comes before the show step, which in turn overrode the IDNO default above.
    EXPECT_EQ(MessageBox(0, "x", "y", MB_OK), IDYES);
    // Put back so that the lambda doesn't answer boxes in later tests.
    set_message_box_show(previous);
    harness::stop();
    EXPECT_TRUE(harness::message_boxes().empty());
}

TEST_F(HarnessTest, BeepsAndTheCursorReachTheBackend) {
    MessageBeep(0);
    MessageBeep(MB_ICONHAND);
    EXPECT_EQ(harness::beep_log(), (std::vector<UINT>{0, MB_ICONHAND}));
    EXPECT_EQ(harness::backend().beep_count(), 2);

    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    ASSERT_NE(arrow, 0);
    EXPECT_NE(LoadCursor(0, IDC_WAIT), arrow);
    EXPECT_EQ(LoadCursor(0, "NOCURSOR"), 0);
    EXPECT_TRUE(harness::cursor_visible());
    // SetCursor returns the cursor it replaces: the arrow is set at the start, and 0 hides it.
    EXPECT_EQ(SetCursor(0), arrow);
    EXPECT_FALSE(harness::cursor_visible());
    EXPECT_EQ(SetCursor(arrow), 0);
    EXPECT_TRUE(harness::cursor_visible());
}

TEST(ResourceTable, StringsIconsAndNamesWithoutCase) {
    // The table is global, so it is emptied before the test as well as after it.
    clear_resources();
    register_string(2001, "1.0.2.1");
    // Static because the table keeps the address of the icon rather than a copy; icon_image hands
    // the same pointer back below.
    static const uint8_t pixels[4] = {1, 2, 3, 4};
    static const IconImage icon{2, 2, pixels, nullptr};
    register_icon("APP_ICON", &icon);
    char buffer[16];
    EXPECT_EQ(LoadString(1, 2001, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "1.0.2.1");
    // A buffer of 4 holds three characters and the terminator, and the return value counts just
    // the characters.
    EXPECT_EQ(LoadString(1, 2001, buffer, 4), 3);  // cut and terminated
    EXPECT_STREQ(buffer, "1.0");
    // An unknown string also empties the buffer, so old text from the last call doesn't stay
    // behind.
    EXPECT_EQ(LoadString(1, 2002, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // The lookup ignores case and gives the same handle for both spellings.
    HICON a = LoadIcon(1, "App_Icon");
    ASSERT_NE(a, 0);
    EXPECT_EQ(LoadIcon(1, "APP_ICON"), a);
    EXPECT_EQ(icon_image(a), &icon);
    EXPECT_EQ(LoadIcon(1, "OTHER"), 0);
    // Instance 0 asks for the system's own icons, which need no registration.
    HICON app = LoadIcon(0, IDI_APPLICATION);
    ASSERT_NE(app, 0);
    ASSERT_NE(icon_image(app), nullptr);
    EXPECT_EQ(icon_image(app)->width, 32);
    EXPECT_NE(LoadIcon(0, IDI_HAND), app);
    EXPECT_EQ(icon_image(0), nullptr);
    clear_resources();
}

TEST(DisplayConfig, ReadFromTheEnvironment) {
    struct Case {
        const char* kind;
        const char* resolution;
        bool ok;
        DisplayKind want_kind;
        int want_w, want_h;
    };
    // A rejected value leaves the configuration as it was, so the failing rows expect the starting
    // kind and a size of 0 by 0.
    const Case cases[] = {
        {nullptr, nullptr, true, DisplayKind::vga256, 0, 0},  // nothing asked: left alone
        {"truecolour", "800x600", true, DisplayKind::truecolour, 800, 600},
        {"truecolor", nullptr, true, DisplayKind::truecolour, 0, 0},
        {"vga16", "320X200", true, DisplayKind::vga16, 320, 200},
        {"ega", nullptr, false, DisplayKind::vga256, 0, 0},
        {nullptr, "800", false, DisplayKind::vga256, 0, 0},
        {nullptr, "0x480", false, DisplayKind::vga256, 0, 0},
        {nullptr, "640x480x8", false, DisplayKind::vga256, 0, 0},
        {nullptr, "99999x480", false, DisplayKind::vga256, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind ? c.kind : "-") + " " +
                     (c.resolution ? c.resolution : "-"));
        // Unset explicitly when the row has no value; otherwise the previous row's setting, or one
        // from the surrounding shell, would leak in.
        if (c.kind)
            setenv("ZEPHLUME_DISPLAY", c.kind, 1);
        else
            unsetenv("ZEPHLUME_DISPLAY");
        if (c.resolution)
            setenv("ZEPHLUME_RESOLUTION", c.resolution, 1);
        else
            unsetenv("ZEPHLUME_RESOLUTION");
        DisplayConfig config;
        // Zero can't come from an accepted resolution, so it shows whether the size was touched.
        config.width = config.height = 0;
        std::string error;
        EXPECT_EQ(display_config_from_env(&config, &error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        EXPECT_EQ(config.kind, c.want_kind);
        EXPECT_EQ(config.width, c.want_w);
        EXPECT_EQ(config.height, c.want_h);
    }
    unsetenv("ZEPHLUME_DISPLAY");
    unsetenv("ZEPHLUME_RESOLUTION");
}

TEST(Display, ServicesBeforeAnyStartGetTheDefaultScreen) {
    // Another test may have left a display running, which would hide the start on demand checked
    // here.
    stop_display();
    EXPECT_FALSE(display_started());
    // This call starts the display by itself, as 640 by 480 with 256 slots.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_TRUE(display_started());
    EXPECT_EQ(current_frame().kind, DisplayKind::vga256);
    stop_display();
}

}  // namespace
}  // namespace w16::testing
