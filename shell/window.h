// The window framework: a base class that registers its window class,
// creates its window, subclasses it with the one framework procedure and
// hands every message to a virtual handler, and the main-window class that
// adds painting through a paint surface and the idle hook of the message
// loop. A handler answers non-zero when it has handled a message; otherwise
// the message goes on to the procedure the window had before subclassing.
#pragma once

#include "platform/win16.h"

class PaintSurface;
class Window;

// Built on the stack for every message. No handler changes `result`, so a
// handled message answers 0.
struct MessageRecord {
    w16::UINT message = 0;
    w16::WPARAM wParam = 0;
    w16::LPARAM lParam = 0;
    w16::LRESULT result = 0;
};

// The one record shared by all windows: each constructor fills it and
// `create` consumes it. right and bottom are inclusive.
struct WindowParams {
    w16::WNDCLASS cls{};
    const char* title = nullptr;
    w16::DWORD style = 0;
    w16::DWORD ex_style = 0;
    w16::INT left = 0;
    w16::INT top = 0;
    w16::INT right = 0;
    w16::INT bottom = 0;
    Window* parent = nullptr;
    w16::HMENU menu = 0;
    w16::LONG_PTR param = 0;
};
extern WindowParams window_params;

// The class name of windows that name none.
inline constexpr const char* default_window_class = "KVW_MAIN_WIN";

class Window {
  public:
    explicit Window(const char* class_name = nullptr);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The system window must be gone already.
    virtual ~Window() = default;
    // Destroys the system window.
    virtual void destroy();
    // Routes one message to its handler; non-zero when handled.
    virtual w16::BOOL dispatch(MessageRecord& record);

    virtual w16::BOOL on_activate(w16::WPARAM state, w16::WORD minimized);
    virtual w16::BOOL on_close();
    virtual w16::BOOL on_enable(w16::WPARAM flag);
    virtual w16::BOOL on_set_focus(Window* other);
    virtual w16::BOOL on_key(MessageRecord& record);
    virtual w16::BOOL on_kill_focus(Window* other);
    virtual w16::BOOL on_init_menu(w16::HMENU menu);
    virtual w16::BOOL on_menu_select(w16::WPARAM item, w16::WORD flags);
    virtual w16::BOOL on_mouse(w16::UINT message, w16::POINT point, w16::WPARAM keys);
    virtual w16::BOOL on_move(w16::POINT point);
    virtual w16::BOOL on_paint();
    virtual w16::BOOL can_close();
    virtual w16::BOOL on_size(const w16::RECT& client, w16::WPARAM size_type);
    virtual w16::BOOL on_timer(w16::WPARAM id);
    virtual w16::BOOL on_other(MessageRecord& record);
    virtual w16::BOOL on_command(w16::WPARAM id, w16::WORD code);

    // Registers the class once per run, creates and subclasses the window;
    // true when a window was made. A given title replaces the one in
    // window_params.
    bool create(const char* title = nullptr);

    // The framework object of a window, or none (also for windows the
    // framework did not create).
    static Window* of(w16::HWND hwnd);
    // The one framework procedure that serves all windows.
    static w16::LRESULT framework_proc(w16::HWND hwnd, w16::UINT message, w16::WPARAM wparam,
                                       w16::LPARAM lparam);

    w16::HWND hwnd = 0;
    w16::WNDPROC old_proc = nullptr;
};

class MainWindow : public Window {
  public:
    explicit MainWindow(const char* class_name = nullptr);

    w16::BOOL on_close() override;
    w16::BOOL on_paint() override;
    w16::BOOL on_command(w16::WPARAM id, w16::WORD code) override;

    // Idle work of the message loop; 0: none left, the loop stops asking.
    virtual w16::BOOL idle();
    // Draws on the surface of one paint cycle.
    virtual void paint(PaintSurface& surface);
};

// Sets the standard arrow cursor, or none (hides the cursor).
void show_cursor(bool visible);
// The client rectangle of a window; without one, the screen.
w16::RECT client_rect(w16::HWND hwnd = 0);
