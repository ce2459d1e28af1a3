/*
 * Checks the life of windows on a headless display: creation, destruction, subclassing,
 * activation, focus, stacking, painting and text. Most cases make windows of the fixture's class,
 * act through the Win16-style calls, and compare return values with the log kept by the class
 * procedure. That log also holds the messages of creation, so cases that count messages often
 * clear it first. Handlers set by a case replace the default treatment of their message. Where the
 * result is a picture or a stacking order, the case asks the harness or WindowFromPoint instead.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/harness.h"
#include "tests/platform/window_fixture.h"

namespace w16::testing {
namespace {

TEST_F(WindowTest, CreationRunsThroughTheClassProcedure) {
    LONG_PTR seen_param = 0;
    handlers[WM_CREATE] = [&](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
        // The LPARAM is a token for the pointer, not its address, so it has to be turned back; -1
        // would show that this failed.
        auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lp));
        seen_param = cs ? cs->lpCreateParams : -1;
        return 0;
    };
    // The parameter needs more than 32 bits, so a cut on its way to WM_CREATE would show. The
    // class is found although its name is written in lower case.
    HWND w = CreateWindowEx(0, "testwindow", "Title", WS_POPUP, 5, 6, 70, 40, 0, 0, kInstance,
                            0x123456789);
    ASSERT_NE(w, 0);
    auto msgs = messages_of(w);
    ASSERT_GE(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], WM_NCCREATE);
    EXPECT_EQ(msgs[1], WM_CREATE);
    EXPECT_EQ(seen_param, 0x123456789);
    char title[16];
    EXPECT_EQ(GetWindowText(w, title, sizeof title), 5);
    EXPECT_STREQ(title, "Title");
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 5);
    // 6 + 40: the window rectangle is in screen coordinates, while the client one starts at 0.
    // This popup has no frame, so both have the same size.
    EXPECT_EQ(r.bottom, 46);
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 70);
    EXPECT_EQ(r.bottom, 40);
}

TEST_F(WindowTest, CreationRefusedByTheProcedure) {
    handlers[WM_CREATE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -1; };
    EXPECT_EQ(make(), 0);
    // A window refused at WM_CREATE has already seen WM_NCCREATE and is still told of its
    // destruction.
    EXPECT_EQ(seen(WM_DESTROY).size(), 1u);
    handlers[WM_NCCREATE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    EXPECT_EQ(make(), 0);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, 0), 0);
}

TEST_F(WindowTest, ClassesAreRegisteredOncePerInstance) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "TESTWINDOW";  // names ignore case
    EXPECT_EQ(RegisterClass(&wc), 0);
    WNDCLASS out{};
    EXPECT_TRUE(GetClassInfo(kInstance, "TestWindow", &out));
    EXPECT_EQ(out.cbWndExtra, 8);
    // The refused registration left the first one as it was, spelling included.
    EXPECT_STREQ(out.lpszClassName, "TestWindow");
    EXPECT_FALSE(GetClassInfo(0, "TestWindow", &out));  // not a system class

    // A class without an instance is the system's: found with instance 0
    // and usable by any instance.
    wc.hInstance = 0;
    wc.lpszClassName = "SysThing";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_TRUE(GetClassInfo(0, "systhing", &out));
    // The lookup takes the instance literally and does not fall back to system classes, but
    // creation with the same instance does.
    EXPECT_FALSE(GetClassInfo(kInstance, "SysThing", &out));
    EXPECT_NE(CreateWindowEx(0, "SysThing", "", WS_POPUP, 0, 0, 1, 1, 0, 0, kInstance, 0), 0);
}

TEST_F(WindowTest, DestroyTellsTheWindowThenItsChildrenAndOwnedWindows) {
    HWND parent = make();
    HWND child = make(WS_CHILD | WS_VISIBLE, parent, 1, 1, 10, 10, 5);
    HWND grandchild = make(WS_CHILD | WS_VISIBLE, child, 1, 1, 5, 5, 6);
    HWND owned = make(WS_POPUP | WS_VISIBLE, parent);
    // Drops the messages of creation, so that the log starts with the destruction.
    log.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<HWND> destroyed, gone;
    for (const Seen& s : log) {
        if (s.message == WM_DESTROY) destroyed.push_back(s.hwnd);
        if (s.message == WM_NCDESTROY) gone.push_back(s.hwnd);
    }
    // The owned window goes completely before its owner is told. WM_DESTROY then runs from the
    // parent down, and WM_NCDESTROY from the innermost child up, so a parent outlives its
    // children.
    EXPECT_EQ(destroyed, (std::vector<HWND>{owned, parent, child, grandchild}));
    EXPECT_EQ(gone, (std::vector<HWND>{owned, grandchild, child, parent}));
    for (HWND h : {parent, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, DestroyFromItsOwnDestroyHandlerIsRefused) {
    HWND w = make();
    // Starts at neither TRUE nor FALSE, so a handler that never ran is not taken for a refusal.
    int nested = -1;
    handlers[WM_DESTROY] = [&](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        nested = DestroyWindow(h);
        return 0;
    };
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(nested, FALSE);
    // The refused call sent no second WM_DESTROY, which would have entered the handler again
    // without end.
    EXPECT_EQ(seen(WM_DESTROY).size(), 1u);
}

// The framework's way: take over the procedure after creation, keep the old
// one, pass on what it does not handle.
WNDPROC old_proc = nullptr;
// The order in which the two procedures below saw WM_USER: 2 for the outer, 1 for the inner. Plain
// functions capture nothing, so this and the saved procedures live outside the test.
std::vector<int> chain;
// Passes every message on, including those it records, to whatever was installed before it.
LRESULT outer_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) chain.push_back(2);
    return CallWindowProc(old_proc, h, m, w, l);
}
WNDPROC inner_old = nullptr;
LRESULT inner_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) chain.push_back(1);
    if (m == WM_USER + 1) return 77;  // handled here, never reaches the class
    return CallWindowProc(inner_old, h, m, w, l);
}

TEST_F(WindowTest, SubclassingChainsProcedures) {
    HWND w = make();
    // SetWindowLong returns the procedure it replaces. It has to be stored before the next message
    // arrives, because the new procedure calls through it.
    inner_old = reinterpret_cast<WNDPROC>(
        SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(inner_proc)));
    EXPECT_EQ(inner_old, &WindowTest::proc);
    old_proc = reinterpret_cast<WNDPROC>(
        SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(outer_proc)));
    EXPECT_EQ(old_proc, &inner_proc);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(w, GWL_WNDPROC)), &outer_proc);
    chain.clear();
    log.clear();
    SendMessage(w, WM_USER, 0, 0);
    // The procedure installed last is asked first.
    EXPECT_EQ(chain, (std::vector<int>{2, 1}));
    EXPECT_EQ(seen(WM_USER).size(), 1u);  // reached the class procedure last
    // The outer procedure passes it on and the inner one answers, so the 77 comes back through
    // both while the class procedure logs nothing.
    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 77);
    EXPECT_TRUE(seen(WM_USER + 1).empty());
    // Posted messages go the same way.
    PostMessage(w, WM_USER, 0, 0);
    harness::pump();
    // Two entries from the sent message and two from the posted one.
    EXPECT_EQ(chain.size(), 4u);
}

TEST_F(WindowTest, ExtraBytesHoldAPointerAtEachOffset) {
    HWND w = make();  // 8 extra bytes: offsets 0 to 4 are valid
    int object = 0;
    const LONG_PTR p = reinterpret_cast<LONG_PTR>(&object);
    // SetWindowLong returns the value it replaces, 0 for a fresh slot. A 64-bit pointer stored as
    // plain bytes would run over offset 4, so the value at each offset must be kept whole by
    // itself.
    EXPECT_EQ(SetWindowLong(w, 0, p), 0);
    EXPECT_EQ(SetWindowLong(w, 4, -5), 0);
    EXPECT_EQ(GetWindowLong(w, 0), p);  // offset 4 does not overlap it
    EXPECT_EQ(GetWindowLong(w, 4), -5);
    EXPECT_EQ(SetWindowLong(w, 0, 9), p);
    // Past the extra bytes: nothing stored, 0 read.
    EXPECT_EQ(SetWindowLong(w, 5, 1), 0);
    // Four bytes from offset 5 would end at 9, past the 8 the class asked for.
    EXPECT_EQ(GetWindowLong(w, 5), 0);
    EXPECT_EQ(GetWindowLong(w, 100), 0);
    // A handle that names no window reads as 0 too.
    EXPECT_EQ(GetWindowLong(0x7777, 0), 0);
    // WS_POPUP is the top bit of 32, so the cast drops any sign extension before the comparison.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
}

TEST_F(WindowTest, SystemCommandsReachTheHandlerFirst) {
    struct Case {
        WPARAM command;
        bool closes_by_default;
    };
    // The low four bits of a system command are not part of it: SC_CLOSE | 3 is 0xF063, and masked
    // with 0xFFF0 it is 0xF060, SC_CLOSE again.
    for (const Case& c : {Case{SC_CLOSE, true}, Case{SC_CLOSE | 3, true},
                          Case{SC_SCREENSAVE, false}, Case{SC_TASKLIST, false}}) {
        SCOPED_TRACE(c.command);
        HWND w = make();
        log.clear();
        SendMessage(w, WM_SYSCOMMAND, c.command, 0);
        ASSERT_EQ(seen(WM_SYSCOMMAND, w).size(), 1u);
        EXPECT_EQ(seen(WM_CLOSE, w).size(), c.closes_by_default ? 1u : 0u);
        EXPECT_EQ(IsWindow(w), c.closes_by_default ? FALSE : TRUE);
        // In the closing cases the window is already gone and this call just returns FALSE.
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, SwallowedSystemCloseKeepsTheWindow) {
    HWND w = make();
    // Answering without DefWindowProc leaves out the step that would have sent WM_CLOSE.
    handlers[WM_SYSCOMMAND] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w));
    SendMessage(w, WM_CLOSE, 0, 0);  // only WM_CLOSE itself closes it
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, AltF4AsksForSystemClose) {
    HWND w = make();
    harness::pump();
    harness::press(VK_F4, {.alt = true});
    harness::pump();
    // The key itself does not close the window: default handling turns it into a system command,
    // which a program can refuse as in the case above.
    auto cmds = seen(WM_SYSCOMMAND, w);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].wparam, SC_CLOSE);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, ShowingActivatesAndFocuses) {
    HWND a = make(WS_POPUP);
    EXPECT_EQ(GetActiveWindow(), 0);
    // ShowWindow returns whether the window was visible before, hence FALSE here and TRUE at the
    // hide below.
    EXPECT_FALSE(ShowWindow(a, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    ASSERT_EQ(seen(WM_ACTIVATEAPP, a).size(), 1u);
    EXPECT_EQ(seen(WM_ACTIVATEAPP, a)[0].wparam, TRUE);
    ASSERT_EQ(seen(WM_ACTIVATE, a).size(), 1u);
    EXPECT_EQ(seen(WM_ACTIVATE, a)[0].wparam, WA_ACTIVE);

    HWND b = make();  // visible at creation: takes over
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(seen(WM_ACTIVATE, a).back().wparam, WA_INACTIVE);
    // WM_KILLFOCUS names the window that gets the focus, and WM_SETFOCUS the one that lost it.
    EXPECT_EQ(seen(WM_KILLFOCUS, a).back().wparam, b);
    DestroyWindow(b);  // activation goes back
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_TRUE(ShowWindow(a, SW_HIDE));
    // No other visible window is left to take over, so the whole application becomes inactive and
    // WM_ACTIVATEAPP says FALSE.
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(seen(WM_ACTIVATEAPP, a).back().wparam, FALSE);
}

TEST_F(WindowTest, FocusMovesBetweenChildren) {
    HWND top = make();
    HWND c1 = make(WS_CHILD | WS_VISIBLE, top, 0, 0, 10, 10, 1);
    HWND c2 = make(WS_CHILD | WS_VISIBLE, top, 10, 0, 10, 10, 2);
    // SetFocus returns the previous holder; the top window got the focus when it was created
    // visible.
    EXPECT_EQ(SetFocus(c1), top);
    EXPECT_EQ(SetFocus(c2), c1);
    EXPECT_EQ(seen(WM_KILLFOCUS, c1).back().wparam, c2);
    EXPECT_EQ(seen(WM_SETFOCUS, c2).back().wparam, c1);
    EXPECT_EQ(GetParent(c2), top);
    EXPECT_TRUE(IsChild(top, c2));
    EXPECT_EQ(GetDlgCtrlID(c2), 2);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c1);  // creation order is tab order
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), 0);

    // Disabling the focused control drops the focus.
    EXPECT_FALSE(EnableWindow(c2, FALSE));
    // The focus goes to nobody, not back to the parent. EnableWindow returns whether the window
    // was disabled before: FALSE at first, TRUE when it is enabled again.
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_FALSE(IsWindowEnabled(c2));
    EXPECT_EQ(seen(WM_ENABLE, c2).back().wparam, FALSE);
    EXPECT_TRUE(EnableWindow(c2, TRUE));
}

TEST_F(WindowTest, TopmostBandStaysAboveOthers) {
    HWND saver = make(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and only the stacking changes.
    SetWindowPos(saver, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLong(saver, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(harness::backend().topmost_window(), saver);  // the backend hears of it
    EXPECT_TRUE(harness::backend().topmost());
    HWND other = make(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
    // Lies inside all three windows of this case, so the hit shows which one is on top.
    POINT p{10, 10};
    EXPECT_EQ(WindowFromPoint(p), saver);  // the newer window stays below the band
    SetWindowPos(saver, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(harness::backend().topmost());
    // Raised explicitly, so the result does not depend on where the saver lands among the ordinary
    // windows.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(p), other);
    // A window owned by a topmost window joins the band, above its owner.
    SetWindowPos(saver, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Without WS_CHILD the window given as parent becomes the owner.
    HWND box = make(WS_POPUP | WS_VISIBLE, saver, 0, 0, 50, 50);
    EXPECT_EQ(WindowFromPoint(p), box);
}

TEST_F(WindowTest, MovingAndSizingTellTheWindow) {
    HWND w = make();
    log.clear();
    SetWindowPos(w, 0, 3, 4, 50, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(seen(WM_MOVE).size(), 1u);
    // The position is packed with x in the low word and y in the high one; the size below
    // likewise, width first.
    EXPECT_EQ(seen(WM_MOVE)[0].lparam, MAKELPARAM(3, 4));
    ASSERT_EQ(seen(WM_SIZE).size(), 1u);
    EXPECT_EQ(seen(WM_SIZE)[0].lparam, MAKELPARAM(50, 60));
    log.clear();
    // The nines are ignored because of the flags, and a call that changes neither place nor size
    // sends neither message.
    SetWindowPos(w, 0, 9, 9, 9, 9, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(seen(WM_MOVE).empty());
    EXPECT_TRUE(seen(WM_SIZE).empty());
}

TEST_F(WindowTest, UpdateWindowPaintsAtOnceOnlyWhenInvalid) {
    HWND w = make(WS_POPUP);
    ShowWindow(w, SW_SHOW);
    log.clear();
    // Sends WM_PAINT straight to the procedure; no pump is needed.
    UpdateWindow(w);
    EXPECT_EQ(seen(WM_PAINT).size(), 1u);
    EXPECT_EQ(seen(WM_ERASEBKGND).size(), 1u);  // shown: erased with the class brush
    // The default paint has validated the window, so the second call finds nothing to do.
    UpdateWindow(w);
    EXPECT_EQ(seen(WM_PAINT).size(), 1u);
}

TEST_F(WindowTest, OnlyAnErasingInvalidationClearsThePicture) {
    WNDCLASS wc{};
    // DefWindowProc itself is the procedure: painting then only erases if asked and validates, and
    // draws nothing of its own.
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = kInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "WhiteWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindowEx(0, "WhiteWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, 0, 0,
                            kInstance, 0);
    harness::pump();  // shown: erased with the class brush
    EXPECT_EQ(harness::slot_at(15, 15), 255);
    // The window covers 10 to 30 on the screen, so this point is outside it and stays black.
    EXPECT_EQ(harness::slot_at(5, 5), 0);
    HDC dc = GetDC(w);
    // Client point 5,5 is screen point 15,15, as the window starts at 10,10.
    SetPixel(dc, 5, 5, RGB(255, 0, 0));
    ReleaseDC(w, dc);
    InvalidateRect(w, nullptr, FALSE);  // the saver's way between steps
    harness::pump();
    // Still the red pixel: painting without an erase leaves the old picture in place.
    EXPECT_EQ(harness::slot_at(15, 15), 249);
    InvalidateRect(w, nullptr, TRUE);
    harness::pump();
    EXPECT_EQ(harness::slot_at(15, 15), 255);
}

TEST_F(WindowTest, BeginPaintReportsTheUpdateRectAndValidates) {
    HWND w = make();
    harness::pump();
    RECT r{10, 10, 20, 20};
    InvalidateRect(w, &r, FALSE);
    RECT r2{30, 5, 40, 15};
    InvalidateRect(w, &r2, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    ASSERT_NE(dc, 0);
    // The update area is the smallest rectangle around both: left min(10, 30), top min(10, 5),
    // right max(20, 40), bottom max(20, 15).
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 5);
    EXPECT_EQ(ps.rcPaint.right, 40);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    EXPECT_FALSE(ps.fErase);
    // Drawing is clipped to the update rectangle.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 255, 255)), 0xFFFFFFFFu);
    EXPECT_NE(SetPixel(dc, 15, 15, RGB(255, 255, 255)), 0xFFFFFFFFu);
    EndPaint(w, &ps);
    MSG msg;
    // BeginPaint and EndPaint have validated the window, so no paint is waiting.
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
    // Outside the client area nothing is invalidated.
    RECT outside{200, 200, 300, 300};
    // The client area is 100 by 80, so nothing of this rectangle remains after clipping, and even
    // the request to erase leaves no paint behind.
    InvalidateRect(w, &outside, TRUE);
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowTest, WindowTextThroughMessages) {
    HWND w = make();
    SetWindowText(w, "Zephlume ScreenSaver");
    // The text goes through the window procedure, so a handler could see or change it.
    EXPECT_EQ(seen(WM_SETTEXT, w).size(), 1u);
    char small[5];
    EXPECT_EQ(GetWindowText(w, small, sizeof small), 4);  // cut, terminated
    EXPECT_STREQ(small, "Zeph");
    // With no room even for the terminator nothing is copied, and the count is 0.
    EXPECT_EQ(GetWindowText(w, small, 0), 0);
    // The length is that of the whole title, whatever the reader's buffer held.
    EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 20);
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
    HWND w = make(WS_POPUP);  // hidden windows count too
    SetWindowText(w, "Zephlume ScreenSaver");
    // A null title matches any; when one is given, class and title must both match, and case is
    // ignored in both.
    EXPECT_EQ(FindWindow("TestWindow", nullptr), w);
    EXPECT_EQ(FindWindow("testwindow", "zephlume screensaver"), w);
    EXPECT_EQ(FindWindow("TestWindow", "Other"), 0);
    EXPECT_EQ(FindWindow("NoClassLikeThis", nullptr), 0);
    HWND child = make(WS_CHILD, w);  // children are not looked at
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(FindWindow("TestWindow", nullptr), 0);
}

TEST_F(WindowTest, PointerTokensGoStale) {
    int a = 0;
    LPARAM t = lparam_from_pointer(&a);
    EXPECT_EQ(pointer_from_lparam(t), &a);
    EXPECT_EQ(lparam_from_pointer(nullptr), 0);
    EXPECT_EQ(pointer_from_lparam(0), nullptr);
    // Each conversion uses up a token, even for the same address, and 4096 newer ones retire the
    // first. A token is therefore good for a message under way, not for keeping.
    for (int i = 0; i < 4096; ++i) lparam_from_pointer(&i);
    EXPECT_EQ(pointer_from_lparam(t), nullptr);
}

TEST_F(WindowTest, StopDisplayForgetsEverything) {
    HWND w = make();
    PostMessage(w, WM_USER, 0, 0);
    harness::stop();
    // SetUp does not run again, so the class is not registered anew and its absence below comes
    // from the stop.
    harness::start();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(GetClassInfo(kInstance, "TestWindow", nullptr));
    MSG msg;
    // Neither the posted message nor the first paint of the window has survived the restart.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetActiveWindow(), 0);
}

}  // namespace
}  // namespace w16::testing
