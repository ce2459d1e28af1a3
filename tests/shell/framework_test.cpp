// The window framework: routing of messages to the handlers, what reaches
// the procedure a window had before, the main window's close and paint, and
// the message loop with its idle hook.
#include <algorithm>
#include <string>
#include <vector>

#include "shell/window.h"
#include "shell_fixture.h"

using namespace w16;
using shell_test::ShellTest;

namespace {

// Records every handler call as text; handles nothing unless told to.
class Recorder : public MainWindow {
  public:
    explicit Recorder(const char* class_name = "TestFrameworkClass") : MainWindow(class_name) {}

    // Nearly every handler returns this result, so the one field decides whether a message counts
    // as handled. With the default 0 a timer message goes on to old_proc; with 1 it stops here.
    BOOL note(const std::string& call) {
        calls.push_back(call);
        return handle;
    }
    BOOL on_activate(WPARAM s, WORD m) override {
        return note("activate " + std::to_string(s) + " " + std::to_string(m));
    }
    BOOL on_close() override {
        // The result of note is dropped, because the base close has to run whatever handle says:
        // the tests rely on it to heed can_close and destroy the window.
        note("close");
        return MainWindow::on_close();
    }
    BOOL on_enable(WPARAM f) override { return note("enable " + std::to_string(f)); }
    BOOL on_set_focus(Window* w) override {
        // A null pointer and a window other than this one are both recorded as none.
        return note(w == this ? "set_focus self" : "set_focus none");
    }
    BOOL on_kill_focus(Window* w) override {
        return note(w == this ? "kill_focus self" : "kill_focus none");
    }
    BOOL on_key(MessageRecord& r) override { return note("key " + std::to_string(r.message)); }
    BOOL on_init_menu(HMENU m) override { return note("init_menu " + std::to_string(m)); }
    BOOL on_menu_select(WPARAM i, WORD f) override {
        return note("menu_select " + std::to_string(i) + " " + std::to_string(f));
    }
    BOOL on_mouse(UINT m, POINT p, WPARAM k) override {
        return note("mouse " + std::to_string(m) + " " + std::to_string(p.x) + "," +
                    std::to_string(p.y) + " " + std::to_string(k));
    }
    BOOL on_move(POINT p) override {
        return note("move " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    BOOL on_size(const RECT& r, WPARAM t) override {
        return note("size " + std::to_string(r.right - r.left) + "x" +
                    std::to_string(r.bottom - r.top) + " " + std::to_string(t));
    }
    BOOL on_timer(WPARAM id) override { return note("timer " + std::to_string(id)); }
    BOOL on_other(MessageRecord& r) override { return note("other " + std::to_string(r.message)); }
    BOOL on_command(WPARAM id, WORD code) override {
        note("command " + std::to_string(id) + " " + std::to_string(code));
        // With handle at 0 the base class still gets the command, which is how command 256 can
        // close the window. A set handle cuts the base off.
        return handle || MainWindow::on_command(id, code);
    }
    BOOL can_close() override { return closable; }
    // A nonzero result asks for another round. With idle_rounds at 3 the first two calls return
    // true and the third returns false; with the default 0 the very first call says there is no
    // more to do.
    BOOL idle() override {
        ++idles;
        return idles < idle_rounds;
    }
    void paint(PaintSurface&) override { calls.push_back("paint"); }

    std::vector<std::string> calls;
    BOOL handle = 0;
    bool closable = true;
    int idles = 0;
    int idle_rounds = 0;
};

// The procedure the window had before subclassing, replaced by one that
// counts what reaches it.
std::vector<UINT> passed_on;
// A window procedure has no object to write to, so the record lives in a variable of the file. The
// message still gets its default processing, so the window goes on behaving as usual while it is
// watched.
LRESULT counting_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    passed_on.push_back(m);
    return DefWindowProc(h, m, w, l);
}

class FrameworkTest : public ShellTest {
  protected:
    // The fixture keeps the returned window and deletes it in TearDown, so tests must not. The
    // edges have to be in window_params before create runs; 0 to 31 and 0 to 19 give a window of
    // 32 by 20.
    Recorder* make(const char* class_name = "TestFrameworkClass") {
        auto* r = new Recorder(class_name);
        window_params.style = WS_POPUP;
        window_params.left = 0;
        window_params.top = 0;
        window_params.right = 31;
        window_params.bottom = 19;
        // An ASSERT cannot stand here, because gtest allows it only in functions that return void.
        EXPECT_TRUE(r->create("test window"));
        // Set after create, so that messages sent during creation are not counted. The list is
        // emptied below as well, since it outlives a single test.
        r->old_proc = counting_proc;
        owned.push_back(r);
        passed_on.clear();
        return r;
    }
    void TearDown() override {
        for (Recorder* r : owned) {
            // Some tests close their window themselves, so it is destroyed only if it still
            // exists. The object is deleted after its window, because messages sent during the
            // destruction may still call its handlers.
            if (IsWindow(r->hwnd)) DestroyWindow(r->hwnd);
            delete r;
        }
        ShellTest::TearDown();
    }
    std::vector<Recorder*> owned;
};

struct Route {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const char* call;  // "" : no handler
};

TEST_F(FrameworkTest, EveryMessageReachesItsHandler) {
    Recorder& w = *make();
    // Neighbouring messages can part ways: WM_ACTIVATEAPP shares on_activate with WM_ACTIVATE,
    // WM_SYSKEYDOWN goes to on_key but WM_SYSKEYUP to on_other, and SC_MINIMIZE reaches on_command
    // while SC_CLOSE reaches no handler.
    const Route routes[] = {
        {WM_MOVE, 0, MAKELPARAM(12, 34), "move 12,34"},
        {WM_SIZE, 2, MAKELPARAM(30, 20), "size 30x20 2"},
        {WM_ACTIVATE, 1, MAKELPARAM(0, 1), "activate 1 1"},
        {WM_ACTIVATEAPP, 0, 0, "activate 0 0"},
        {WM_SETFOCUS, 0, 0, "set_focus none"},
        {WM_KILLFOCUS, w.hwnd, 0, "kill_focus self"},
        {WM_ENABLE, 1, 0, "enable 1"},
        {WM_SYSCOLORCHANGE, 0, 0, ""},
        {WM_NCACTIVATE, 1, 0, ""},
        {WM_KEYDOWN, 'A', 0, "key 256"},
        {WM_KEYUP, 'A', 0, "key 257"},
        {WM_CHAR, 'a', 0, "key 258"},
        {WM_DEADCHAR, '`', 0, "key 259"},
        {WM_SYSKEYDOWN, 'X', 0, "key 260"},
        {WM_SYSKEYUP, 'X', 0, "other 261"},
        {WM_COMMAND, 300, MAKELPARAM(0, 7), "command 300 7"},
        {WM_SYSCOMMAND, SC_MINIMIZE, 0, "command 61472 0"},
        {WM_SYSCOMMAND, SC_CLOSE, 0, ""},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0, ""},
        {WM_TIMER, 9, 0, "timer 9"},
        {WM_INITMENU, 5, 0, "init_menu 5"},
        {WM_MENUSELECT, 6, MAKELPARAM(0x80, 0), "menu_select 6 128"},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 4), "mouse 512 3,4 1"},
        {WM_MBUTTONDBLCLK, 0, MAKELPARAM(5, 6), "mouse 521 5,6 0"},
        {WM_USER + 5, 0, 0, "other 1029"},
    };
    for (const Route& r : routes) {
        w.calls.clear();
        SendMessage(w.hwnd, r.message, r.wparam, r.lparam);
        // The default processing that follows may send messages of its own.
        if (*r.call) {
            // Ends the test before front is called on an empty vector. Comparing the first call
            // alone leaves room for later ones.
            ASSERT_FALSE(w.calls.empty()) << "message " << r.message << " " << r.wparam;
            EXPECT_EQ(w.calls.front(), r.call) << "message " << r.message << " " << r.wparam;
        } else {
            EXPECT_TRUE(w.calls.empty()) << "message " << r.message << " " << r.wparam;
        }
    }
    EXPECT_TRUE(IsWindow(w.hwnd));
}

TEST_F(FrameworkTest, UnhandledMessagesGoOnToThePreviousProcedure) {
    Recorder& w = *make();
    SendMessage(w.hwnd, WM_TIMER, 1, 0);
    SendMessage(w.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // The system's close and screen-saver commands are swallowed.
    SendMessage(w.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessage(w.hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    std::vector<UINT> ours;
    // Minimising may send further messages through the same procedure, so only the two kinds sent
    // above are compared. Three system commands went out and one is expected back, which shows
    // that the other two were stopped on the way.
    for (UINT m : passed_on)
        if (m == WM_TIMER || m == WM_SYSCOMMAND) ours.push_back(m);
    EXPECT_EQ(ours, (std::vector<UINT>{WM_TIMER, WM_SYSCOMMAND}));
    passed_on.clear();
    w.handle = 1;
    SendMessage(w.hwnd, WM_TIMER, 1, 0);
    EXPECT_TRUE(passed_on.empty());
    EXPECT_TRUE(IsWindow(w.hwnd));
}

TEST_F(FrameworkTest, CloseDestroysOnlyWhenTheWindowMayClose) {
    Recorder& w = *make();
    w.closable = false;
    SendMessage(w.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w.hwnd));
    w.closable = true;
    // Command 256 sends the close message.
    SendMessage(w.hwnd, WM_COMMAND, 256, 0);
    EXPECT_FALSE(IsWindow(w.hwnd));
    // Its destruction posts the quit message with exit code 0.
    MSG msg;
    // The filter picks out WM_QUIT whatever else is queued, and PM_REMOVE keeps it from ending the
    // loop of a later test.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0);
}

TEST_F(FrameworkTest, TwoWindowsOfOneClass) {
    Recorder& a = *make("SharedClass");
    Recorder& b = *make("SharedClass");
    EXPECT_NE(a.hwnd, b.hwnd);
    // Both windows share a class, so the object has to be found by window handle and not by class.
    EXPECT_EQ(Window::of(a.hwnd), &a);
    EXPECT_EQ(Window::of(b.hwnd), &b);
    // The class was registered once, with the system's default procedure.
    WNDCLASS cls{};
    ASSERT_TRUE(GetClassInfo(app.instance, "SharedClass", &cls));
    // Each window gets its own procedure by subclassing; the class itself must stay untouched, or
    // later windows of it would start out with the wrong one.
    EXPECT_EQ(cls.lpfnWndProc, DefWindowProc);
}

TEST_F(FrameworkTest, TheLoopPaintsThenIdlesUntilIdleSaysNoMoreAndEndsOnDestroy) {
    Recorder& w = *make();
    w.idle_rounds = 3;
    app.main_window = &w;
    // A value the run cannot leave by chance: the 0 checked below must have come from the quit
    // message.
    app.exit_code = 99;
    // Once the loop waits, a close message arrives later.
    const HWND h = w.hwnd;
    // Posted and not sent, so that the loop itself has to fetch the close from the queue.
    harness::at_tick(50, [h] { PostMessage(h, WM_CLOSE, 0, 0); });
    app.run();
    // TearDown deletes the window object, so the application must not keep a pointer to it.
    app.main_window = nullptr;
    EXPECT_EQ(w.idles, 3);
    EXPECT_FALSE(IsWindow(w.hwnd));
    EXPECT_EQ(app.exit_code, 0);
    // Gives the position of the first such call, or the size of the list if there was none.
    const auto at = [&w](const char* call) {
        return std::find(w.calls.begin(), w.calls.end(), call) - w.calls.begin();
    };
    // One paint at once (UpdateWindow), the close at the end.
    EXPECT_LT(at("paint"), at("close"));
    // Without this check a missing close would pass the one above, since its position would then
    // be the size of the list.
    EXPECT_LT(at("close"), static_cast<long>(w.calls.size()));
}

TEST_F(FrameworkTest, ShowCursorAndClientRectangle) {
    show_cursor(false);
    EXPECT_FALSE(harness::cursor_visible());
    show_cursor(true);
    EXPECT_TRUE(harness::cursor_visible());
    const RECT screen_rect = client_rect();
    EXPECT_EQ(screen_rect.right, shell_test::screen_w);
    EXPECT_EQ(screen_rect.bottom, shell_test::screen_h);
    Recorder& w = *make();
    const RECT r = client_rect(w.hwnd);
    // right and bottom of the window's rectangle are inclusive.
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 20);
}

}  // namespace
