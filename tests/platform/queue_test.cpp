/*
 * Checks the order and lifetime of what the message queue hands out, on a fresh headless display
 * for each case. Windows come from the shared fixture, whose procedure logs each message it
 * receives. The cases either read the queue directly with PeekMessage and GetMessage, or let
 * harness::pump deliver what is waiting and then look at the log. A new visible window already has
 * a paint waiting, so many cases pump once before they set up their own messages.
 */
#include <gtest/gtest.h>

#include "platform/testing/harness.h"
#include "tests/platform/window_fixture.h"

namespace w16::testing {
namespace {

using QueueTest = WindowTest;

TEST_F(QueueTest, PaintComesAfterEverythingElse) {
    HWND w = make();
    harness::pump();  // the first paint of the new window
    InvalidateRect(w, nullptr, FALSE);
    PostMessage(w, WM_USER + 1, 0, 0);
    harness::press('A');
    PostMessage(w, WM_USER + 2, 0, 0);

    std::vector<UINT> order;
    MSG msg;
    // PM_REMOVE does not take WM_PAINT out, and nothing here paints, so without the break the loop
    // would not end.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_PAINT) break;  // stays until validated
    }
    // The second posted message overtakes the key pressed before it, and the paint, though asked
    // for first, comes last.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_KEYUP, WM_PAINT}));
}

TEST_F(QueueTest, PaintStaysUntilTheWindowIsValidated) {
    HWND w = make();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    // Taking the message does not validate the window, so the same paint is found again.
    EXPECT_TRUE(PeekMessage(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    DispatchMessage(&msg);  // DefWindowProc paints
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, HiddenWindowsGetNoPaint) {
    HWND w = make(WS_POPUP);
    InvalidateRect(w, nullptr, TRUE);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    ShowWindow(w, SW_SHOW);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
}

TEST_F(QueueTest, ParentsPaintBeforeTheChildrenTheyCover) {
    struct Case {
        DWORD parent_style;
        bool child_repaints;
    };
    // Without WS_CLIPCHILDREN the parent draws over its child, which must then paint again; with
    // it the child's area is left out and the child stays quiet.
    for (const Case& c : {Case{WS_POPUP | WS_VISIBLE, true},
                          Case{WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, false}}) {
        HWND parent = make(c.parent_style, 0, 0, 0, 100, 100);
        HWND child = make(WS_CHILD | WS_VISIBLE, parent, 10, 10, 20, 20, 1);
        harness::pump();
        log.clear();
        InvalidateRect(parent, nullptr, FALSE);
        harness::pump();
        std::vector<HWND> painted;
        for (const Seen& s : seen(WM_PAINT)) painted.push_back(s.hwnd);
        if (c.child_repaints)
            EXPECT_EQ(painted, (std::vector<HWND>{parent, child}));
        else
            EXPECT_EQ(painted, (std::vector<HWND>{parent}));
        // A hidden child leaves its place in the parent to be painted again.
        log.clear();
        ShowWindow(child, SW_HIDE);
        harness::pump();
        EXPECT_EQ(seen(WM_PAINT, parent).size(), 1u);
        EXPECT_TRUE(seen(WM_PAINT, child).empty());
        // Clears the screen for the next style, so that no window of this round takes part in it.
        DestroyWindow(parent);
    }
}

TEST_F(QueueTest, NonRemovingPeekLeavesTheMessage) {
    HWND w = make();
    harness::pump();
    PostMessage(w, WM_USER, 7, 8);
    MSG msg;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_USER);
    }
    // No filter here, and the parameters still arrive as posted after three looks.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 7);
    EXPECT_EQ(msg.lParam, 8);
    EXPECT_FALSE(PeekMessage(&msg, w, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, FiltersByWindowAndRange) {
    HWND a = make();
    HWND b = make();
    harness::pump();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(a, WM_USER + 3, 0, 0);
    MSG msg;
    // The older message for the other window is passed over, not dropped; the last peek of this
    // case still finds it.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
}

TEST_F(QueueTest, QuitPassesEveryFilterAndEndsGetMessage) {
    HWND w = make();
    harness::pump();
    PostQuitMessage(3);
    MSG msg;
    // Neither the window nor the range WM_USER to WM_USER fits a quit, yet it is reported.
    ASSERT_TRUE(PeekMessage(&msg, w, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // FALSE is how a message loop learns of the quit; wParam carries the exit code 3, and the quit
    // is then used up.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(QueueTest, MessagesOfADestroyedWindowGo) {
    HWND w = make();
    harness::pump();
    PostMessage(w, WM_USER, 0, 0);
    DestroyWindow(w);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // A dead handle is refused at the post, so the caller can tell that nothing was queued.
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
}

TEST_F(QueueTest, SendMessageReentersTheHandler) {
    HWND w = make();
    int depth = 0, deepest = 0;
    handlers[WM_USER] = [&](HWND h, UINT, WPARAM n, LPARAM) -> LRESULT {
        ++depth;
        deepest = std::max(deepest, depth);
        // Each level adds 1 to the answer of the next: 5 sends 4, and so on down to 0, which gives
        // 5 from six nested calls.
        LRESULT r = n == 0 ? 0 : SendMessage(h, WM_USER, static_cast<WPARAM>(n - 1), 0) + 1;
        --depth;
        return r;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 5, 0), 5);
    EXPECT_EQ(deepest, 6);
}

TEST_F(QueueTest, CloseSentFromAHandlerDestroysBeforeItReturns) {
    HWND w = make();
    bool destroyed_inside = false;
    handlers[WM_DESTROY] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        PostQuitMessage(0);
        return 0;
    };
    handlers[WM_CHAR] = [&](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        SendMessage(h, WM_CLOSE, 0, 0);
        // Read while the handler is still running: the default close must have destroyed the
        // window by the time SendMessage returns.
        destroyed_inside = !IsWindow(h);
        return 0;
    };
    harness::type("x");
    harness::pump();
    EXPECT_TRUE(destroyed_inside);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(harness::quit_seen());
}

TEST_F(QueueTest, GetMessageWithNothingToComeEndsTheLoop) {
    make();
    harness::pump();
    MSG msg;
    // With an empty queue and nothing due, the call returns FALSE instead of waiting, so a loop
    // under test cannot hang.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
}

}  // namespace
}  // namespace w16::testing
