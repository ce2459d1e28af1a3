// The window manager's own records: window classes, windows, z-order, focus
// and activation, and the update regions that make WM_PAINT. Shared by the
// window sources (window*.cpp), the queue and GDI; the rest of the program
// sees only handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/win16.h"

namespace w16 {

struct WindowClass {
    WNDCLASS wc{};
    std::string name;
    std::string menu_name;
    ATOM atom = 0;
};

struct Window {
    HWND hwnd = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string title;
    // Position relative to the parent's client area (children) or the screen.
    // The client area is the whole window: the platform draws no frame.
    int x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = 0;  // WS_CHILD windows
    HWND owner = 0;   // top-level windows made with a parent handle
    INT id = 0;
    HINSTANCE instance = 0;
    std::vector<LONG_PTR> extra;  // one LONG_PTR per byte offset
    std::vector<HWND> children;   // z-order, topmost first
    RECT update{0, 0, 0, 0};
    bool has_update = false;
    bool erase = false;
    bool paint_counted = false;
    bool destroying = false;
    bool created = false;
};

inline Window* window_of(HWND hwnd) {
    return handle_object<Window>(hwnd, HandleKind::window);
}

// Top-level windows, top of the z-order first; the topmost band leads.
extern std::vector<HWND> g_toplevel;
extern HWND g_active;
extern HWND g_focus;

// Screen position of a window's client origin.
void client_origin(HWND hwnd, int* x, int* y);
// Visible itself and all its ancestors.
bool really_visible(const Window& w);
// The visible, enabled window under a screen point (deepest child), 0 if none.
HWND window_from_point(int x, int y);
// Whether hwnd is `ancestor` or one of its descendants.
bool is_within(HWND hwnd, HWND ancestor);
HWND top_level_of(HWND hwnd);

// ------------------------------------------------ between the window sources
// Takes hwnd out of a z-order list (window.cpp).
void remove_from(std::vector<HWND>& list, HWND hwnd);
// The z-order of top-level windows (window_place.cpp): whether a window is
// in the topmost band, and putting one at the top or bottom of its band.
bool is_topmost(HWND hwnd);
void raise_toplevel(HWND hwnd);
void lower_toplevel(HWND hwnd);
// Update regions (window_paint.cpp): invalidates a window (all of it when
// rect is null) and the children it would paint over; tells the queue that
// the paint state of a window and all its children changed; repaints what
// a hidden or removed child leaves in its parent.
void invalidate_tree(Window& w, const RECT* rect, bool erase);
void refresh_paint_tree(Window& w);
void expose_in_parent(const Window& w);
// Activation and focus (window_focus.cpp): makes hwnd the active window (0:
// none), with its messages; moves them away from a window that is hidden or
// destroyed.
void set_active(HWND hwnd);
void leave_window(HWND hwnd);

// ---------------------------------------------------------------- queue
void paint_state_changed(Window& w);
// Drops queued messages for a window that goes away.
void purge_window_messages(HWND hwnd);
void reset_queue();
void reset_windows();
// Cursor, beeps and the other small USER services.
void reset_user_services();
// The cursor SetCursor put up last (0: hidden).
HCURSOR current_cursor_handle();

// A pointer handed through a 32-bit LPARAM (see lparam_from_pointer).
void reset_pointer_tokens();

}  // namespace w16
