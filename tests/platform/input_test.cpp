/*
 * Follows keyboard and mouse input from injection through the message queue to the window that
 * receives it. The tests make windows, pump away the messages this causes, inject input, and then
 * either take messages one at a time with PeekMessage or pump and ask seen() what a window got.
 * Focus, activation, disabling and the window under the point decide the receiver. Where earlier
 * messages of the same kind would be counted too, log is cleared before the pump that matters.
 */
#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/testing/harness.h"
#include "tests/platform/window_fixture.h"

namespace w16::testing {
namespace {

using InputTest = WindowTest;

// One key event with the messages it should lead to. With second at 0, wparam isn't looked at and
// the queue must be empty after translation.
struct KeyCase {
    const char* what;
    KeyInput key;
    UINT first;     // the key message
    UINT second;    // what TranslateMessage adds (0: nothing)
    WPARAM wparam;  // of the added message
};

// The flags tell which modifiers are held during the key event; they aren't worked out from vk, so
// pressing Shift itself is passed with shift set. With character 0 the built-in layout picks the
// character, while another value stands for the host's layout and wins. Callers set down to false
// themselves for a key release.
KeyInput k(WPARAM vk, bool shift = false, bool alt = false, bool control = false,
           char character = 0, bool dead = false) {
    KeyInput in;
    in.vk = vk;
    in.shift = shift;
    in.alt = alt;
    in.control = control;
    in.character = character;
    in.dead = dead;
    return in;
}

TEST_F(InputTest, KeyDownsAndWhatTranslationMakesOfThem) {
    HWND w = make();
    harness::pump();
    KeyInput alt_up = k(VK_MENU, false, true);
    alt_up.down = false;
    KeyInput a_up = k('A');
    a_up.down = false;
    // Alt turns a key into a system key, but not when Ctrl is held too. Ctrl also turns a letter
    // into its control code: Q is the 17th letter, so Ctrl+Alt+Q gives 17. F10 counts as a system
    // key even without Alt.
    const KeyCase cases[] = {
        {"Ctrl", k(VK_CONTROL, false, false, true), WM_KEYDOWN, 0, 0},
        {"Alt alone", k(VK_MENU, false, true), WM_SYSKEYDOWN, 0, 0},
        {"Alt+X", k('X', false, true), WM_SYSKEYDOWN, WM_SYSCHAR, 'x'},
        {"F10", k(VK_F10), WM_SYSKEYDOWN, 0, 0},
        {"Ctrl+Alt+Q is no system key", k('Q', false, true, true), WM_KEYDOWN, WM_CHAR, 17},
        {"Esc", k(VK_ESCAPE), WM_KEYDOWN, WM_CHAR, 0x1B},
        {"Space", k(VK_SPACE), WM_KEYDOWN, WM_CHAR, ' '},
        {"Enter", k(VK_RETURN), WM_KEYDOWN, WM_CHAR, '\r'},
        {"a", k('A'), WM_KEYDOWN, WM_CHAR, 'a'},
        {"Shift+d", k('D', true), WM_KEYDOWN, WM_CHAR, 'D'},
        {"Shift+=", k(VK_OEM_PLUS, true), WM_KEYDOWN, WM_CHAR, '+'},
        {"-", k(VK_OEM_MINUS), WM_KEYDOWN, WM_CHAR, '-'},
        {"keypad +", k(VK_ADD), WM_KEYDOWN, WM_CHAR, '+'},
        {"Shift+1", k('1', true), WM_KEYDOWN, WM_CHAR, '!'},
        {"left arrow", k(VK_LEFT), WM_KEYDOWN, 0, 0},
        {"Shift", k(VK_SHIFT, true), WM_KEYDOWN, 0, 0},
        {"Caps Lock", k(VK_CAPITAL), WM_KEYDOWN, 0, 0},
        {"F1", k(VK_F1), WM_KEYDOWN, 0, 0},
        {"F5", k(VK_F5), WM_KEYDOWN, 0, 0},
        {"host layout gives the character", k('Q', false, false, false, 'a'), WM_KEYDOWN, WM_CHAR,
         'a'},
        {"dead key", k(0xDE, false, false, false, '^', true), WM_KEYDOWN, WM_DEADCHAR, '^'},
        {"key up", a_up, WM_KEYUP, 0, 0},
        {"Alt up", alt_up, WM_SYSKEYUP, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        input_key(c.key);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, w);
        EXPECT_EQ(msg.message, c.first);
        EXPECT_EQ(msg.wParam, c.key.vk);
        // Queues the character message behind the key message, so a further peek is needed to get
        // it.
        TranslateMessage(&msg);
        if (c.second) {
            ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
            EXPECT_EQ(msg.message, c.second);
            EXPECT_EQ(msg.wParam, c.wparam);
        }
        // Proves that nothing more was added, and leaves the queue empty for the next case.
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    }
}

TEST_F(InputTest, KeyStateFollowsTheMessagesTaken) {
    make();
    harness::pump();
    harness::key_down(VK_SHIFT, {.shift = true});
    // The state changes when the program takes the key message, not when the key is pressed, so it
    // matches the message being handled.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);  // not taken yet
    harness::pump();
    // The high bit tells that the key is down.
    EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    harness::key_up(VK_SHIFT);
    harness::pump();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, KeysGoToTheFocusElseTheActiveWindow) {
    HWND top = make();
    HWND child = make(WS_CHILD | WS_VISIBLE, top, 0, 0, 10, 10, 1);
    harness::pump();
    SetFocus(child);
    harness::press('A');
    harness::pump();
    EXPECT_EQ(seen(WM_CHAR, child).size(), 1u);
    // With no focus window, the key goes to the active window instead, here top.
    SetFocus(0);
    harness::press('B');
    harness::pump();
    EXPECT_EQ(seen(WM_CHAR, top).size(), 1u);
    DestroyWindow(top);
    harness::press('C');  // nobody to take it: it waits
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // A window made but not yet shown (the saver's start-up search) sees it.
    HWND later = make(WS_POPUP);
    // The key was queued before this window existed, so its receiver is chosen when the message is
    // taken.
    ASSERT_TRUE(PeekMessage(&msg, later, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 'C');
}

TEST_F(InputTest, MouseMessagesGoToTheWindowUnderThePoint) {
    HWND top = make(WS_POPUP | WS_VISIBLE, 0, 10, 10, 100, 80);
    HWND child = make(WS_CHILD | WS_VISIBLE, top, 20, 20, 30, 30, 1);
    harness::pump();
    harness::click(45, 47);  // inside the child at 15, 17
    MSG msg;
    // A click first moves the mouse to its point, so a move comes before the button message.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    // lParam counts from the child's corner, which is at 10 + 20 = 30 on the screen: 45 - 30 = 15
    // and 47 - 30 = 17. pt keeps the screen position.
    EXPECT_EQ(msg.lParam, MAKELPARAM(15, 17));
    EXPECT_EQ(msg.pt.x, 45);
    EXPECT_EQ(msg.pt.y, 47);
    EXPECT_EQ(msg.wParam, MK_LBUTTON);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONUP);
    // wParam tells which buttons are held after the event, so the released button is no longer in
    // it.
    EXPECT_EQ(msg.wParam, 0);

    // A disabled child passes the click to its parent; a disabled top-level
    // window gets nothing.
    EnableWindow(child, FALSE);
    input_mouse_button(WM_RBUTTONDOWN, 45, 47);
    // The filter lets this one message through, so other waiting messages can't get in the way.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, top);
    // Now counted from the parent's corner at 10, 10: 45 - 10 = 35 and 47 - 10 = 37.
    EXPECT_EQ(msg.lParam, MAKELPARAM(35, 37));
    EnableWindow(top, FALSE);
    harness::click(45, 47);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    harness::click(500, 400);  // over no window
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(InputTest, WaitingMovesMergeAndTheCursorIsWhereTheLastOneWent) {
    // Covers the whole screen, so the moves below all land in this window.
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
    harness::pump();
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 320);  // the cursor starts in the middle
    EXPECT_EQ(p.y, 240);
    harness::mouse_move(100, 100);
    harness::mouse_move(119, 100);
    harness::mouse_move(140, 110);
    GetCursorPos(&p);
    // The cursor position is up to date before the move message has been taken.
    EXPECT_EQ(p.x, 140);
    log.clear();
    harness::pump();
    auto moves = seen(WM_MOUSEMOVE, w);
    // Three waiting moves become one, which carries the last position.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lparam, MAKELPARAM(140, 110));
    // Moves on both sides of a click stay apart.
    harness::mouse_move(1, 1);
    harness::click(2, 2);
    harness::mouse_move(3, 3);
    log.clear();
    harness::pump();
    // The moves to 1, 1 and 2, 2 merge ahead of the button messages, and the one to 3, 3 stays
    // behind them.
    EXPECT_EQ(seen(WM_MOUSEMOVE, w).size(), 2u);
    // The cursor stays on the screen.
    harness::mouse_move(-50, 9999);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 0);
    // The last row of a 480-line screen is 479.
    EXPECT_EQ(p.y, 479);
}

TEST_F(InputTest, AMoveToWhereTheCursorIsIsNoMove) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 480);
    harness::mouse_move(200, 150);
    harness::pump();
    log.clear();
    // Again to the same point, and to a point off the screen that the
    // screen's edge brings back to where the cursor already is.
    harness::mouse_move(200, 150);
    harness::mouse_move(639, 479);
    harness::pump();
    // The move to the corner was a real one, so it is dropped from the log before counting.
    log.clear();
    harness::mouse_move(639, 479);
    harness::mouse_move(5000, 5000);
    harness::pump();
    EXPECT_TRUE(seen(WM_MOUSEMOVE, w).empty());
    // One pixel is a move.
    harness::mouse_move(638, 479);
    harness::pump();
    EXPECT_EQ(seen(WM_MOUSEMOVE, w).size(), 1u);
}

TEST_F(InputTest, AClickActivatesAnInactiveWindow) {
    HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 50);
    HWND b = make(WS_POPUP | WS_VISIBLE, 0, 100, 0, 50, 50);
    harness::pump();
    // The window shown last is the active one, so the click on a has something to change.
    EXPECT_EQ(GetActiveWindow(), b);
    harness::click(10, 10);
    harness::pump();
    EXPECT_EQ(GetActiveWindow(), a);
    // The focus follows the activation.
    EXPECT_EQ(GetFocus(), a);
}

}  // namespace
}  // namespace w16::testing
