// Where windows are and in which order: the z-order of top-level windows
// (the topmost band first), showing and hiding, moving and sizing,
// coordinates between a window and the screen, and the window under a point.
#include <algorithm>
#include <vector>

#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16 {

bool is_topmost(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && (w->ex_style & WS_EX_TOPMOST);
}

// Puts a top-level window at the top of its band.
void raise_toplevel(HWND hwnd) {
    // The handle comes out before the position is sought, as removing it later would invalidate
    // the iterator. With T1 and T2 topmost, raising B in T1, T2, A, B gives T1, T2, B, A.
    remove_from(g_toplevel, hwnd);
    auto pos = g_toplevel.begin();
    if (!is_topmost(hwnd))
        while (pos != g_toplevel.end() && is_topmost(*pos)) ++pos;
    g_toplevel.insert(pos, hwnd);
}

// A topmost window sinks only to the end of its band: lowering T1 in T1, T2, A gives T2, T1, A.
// Others go to the very end.
void lower_toplevel(HWND hwnd) {
    remove_from(g_toplevel, hwnd);
    if (is_topmost(hwnd)) {
        auto pos = g_toplevel.begin();
        while (pos != g_toplevel.end() && is_topmost(*pos)) ++pos;
        g_toplevel.insert(pos, hwnd);
    } else {
        g_toplevel.push_back(hwnd);
    }
}

// Adds up positions along the parent chain, since a child's x and y are relative to its parent. An
// unknown handle yields 0, 0.
void client_origin(HWND hwnd, int* x, int* y) {
    int ox = 0, oy = 0;
    for (Window* w = window_of(hwnd); w; w = w->parent ? window_of(w->parent) : nullptr) {
        ox += w->x;
        oy += w->y;
    }
    *x = ox;
    *y = oy;
}

// A child can carry WS_VISIBLE while an ancestor is hidden, so the whole parent chain is tested.
bool really_visible(const Window& w) {
    for (const Window* p = &w; p; p = p->parent ? window_of(p->parent) : nullptr)
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

namespace {
HWND child_from_point(Window& w, int x, int y) {
    // x, y relative to w's client area.
    for (HWND c : w.children) {
        Window* child = window_of(c);
        // A disabled child is passed over, so the point goes to a sibling behind it or to the
        // parent.
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        // The right and bottom edges are exclusive: x 10 with cx 20 covers 10 to 29. The first
        // match in list order wins, and the search goes on inside it with coordinates made
        // relative to it.
        if (x >= child->x && x < child->x + child->cx && y >= child->y && y < child->y + child->cy)
            return child_from_point(*child, x - child->x, y - child->y);
    }
    return w.hwnd;
}
}  // namespace

HWND window_from_point(int x, int y) {
    for (HWND h : g_toplevel) {
        Window* w = window_of(h);
        // Unlike a child, a disabled top-level window is still found here.
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (x >= w->x && x < w->x + w->cx && y >= w->y && y < w->y + w->cy)
            return child_from_point(*w, x - w->x, y - w->y);
    }
    return 0;
}

// ------------------------------------------------------------ show and place

BOOL ShowWindow(HWND hwnd, INT command) {
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!was) return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, so the pointer is fetched again
        // before use.
        if (!(w = window_of(hwnd))) return TRUE;
        w->style &= ~WS_VISIBLE;
        refresh_paint_tree(*w);
        expose_in_parent(*w);
        // Comes last because it can send activation and focus messages, whose handlers may destroy
        // the window; w is not touched afterwards.
        leave_window(hwnd);
        return TRUE;
    }
    if (!was) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = window_of(hwnd))) return FALSE;
        w->style |= WS_VISIBLE;
        invalidate_tree(*w, nullptr, true);
        refresh_paint_tree(*w);
    }
    // These commands show the window without activating it. With the others, even a window that
    // was already visible is activated.
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_MINIMIZE && command != SW_SHOWMINIMIZED;
    if (!w->parent && activate && !(w->style & WS_DISABLED)) set_active(hwnd);
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && really_visible(*w) ? TRUE : FALSE;
}

// Sends WM_PAINT directly instead of waiting for the message loop, but only when something is
// invalid and no ancestor is hidden.
void UpdateWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w && w->has_update && really_visible(*w)) SendMessage(hwnd, WM_PAINT, 0, 0);
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags) {
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    const bool moved = !(flags & SWP_NOMOVE) && (x != w->x || y != w->y);
    // Negative sizes count as 0, so cx -5 on a window of width 0 is no change and sends no
    // WM_SIZE.
    const bool sized =
        !(flags & SWP_NOSIZE) && (std::max<int>(0, cx) != w->cx || std::max<int>(0, cy) != w->cy);
    if (moved) {
        w->x = x;
        w->y = y;
    }
    if (sized) {
        w->cx = std::max<int>(0, cx);
        w->cy = std::max<int>(0, cy);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (!w->parent) {
            const bool was_topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
            // Windows it owns move along into or out of the topmost band.
            std::vector<HWND> group{hwnd};
            // The owned handles are gathered first, because raising a window reorders g_toplevel
            // and would upset a loop over it. Only directly owned windows are included.
            for (HWND h : g_toplevel)
                if (Window* t = window_of(h); t && t->owner == hwnd) group.push_back(h);
            for (HWND h : group) {
                Window* t = window_of(h);
                // The style bit must change before the reordering below, as raise_toplevel chooses
                // the band by it.
                if (insert_after == HWND_TOPMOST) t->ex_style |= WS_EX_TOPMOST;
                if (insert_after == HWND_NOTOPMOST) t->ex_style &= ~WS_EX_TOPMOST;
            }
            if (insert_after == HWND_BOTTOM) {
                lower_toplevel(hwnd);
            } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
                       insert_after == HWND_NOTOPMOST || !window_of(insert_after)) {
                raise_toplevel(hwnd);
                // Raised after their owner, the owned windows land above it when they share its
                // band.
                for (size_t i = 1; i < group.size(); ++i) raise_toplevel(group[i]);
            } else {
                remove_from(g_toplevel, hwnd);
                auto pos = std::find(g_toplevel.begin(), g_toplevel.end(), insert_after);
                // Places hwnd directly behind insert_after: W after A in A, B, C gives A, W, B, C.
                // A handle that is not in the list, such as a child's, gives the end, which must
                // not be stepped past.
                g_toplevel.insert(pos == g_toplevel.end() ? pos : pos + 1, hwnd);
            }
            const bool now_topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
            if (now_topmost != was_topmost) g_backend->topmost_changed(hwnd, now_topmost);
        } else if (Window* p = window_of(w->parent)) {
            auto& list = p->children;
            remove_from(list, hwnd);
            if (insert_after == HWND_BOTTOM || insert_after == HWND_NOTOPMOST) {
                list.push_back(hwnd);
            } else {
                // Children have no topmost band. HWND_TOP and HWND_TOPMOST match no entry in the
                // list and so lead to its front.
                auto pos = std::find(list.begin(), list.end(), insert_after);
                list.insert(pos == list.end() ? list.begin() : pos + 1, hwnd);
            }
        }
    }
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    // SW_SHOWNA leaves the activation to the check below, which honours SWP_NOACTIVATE.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (!(w = window_of(hwnd))) return TRUE;
    if (!w->parent && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->style & WS_DISABLED))
        set_active(hwnd);
    if (!(w = window_of(hwnd))) return TRUE;
    // Sent only after the new place, order and activation are in effect. Negative coordinates
    // survive the packing: x -1 and y 5 give 0x0005FFFF, whose low word reads as -1 again when
    // taken as INT.
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (sized && (w = window_of(hwnd))) {
        // Reports the size the window has now, which a handler run in the meantime may have
        // changed from the one requested.
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(static_cast<WORD>(w->cx), static_cast<WORD>(w->cy)));
        // Only a change of size invalidates the window here; a mere move does not.
        if ((w = window_of(hwnd)) && !(flags & SWP_NOREDRAW)) invalidate_tree(*w, nullptr, true);
    }
    return TRUE;
}

// The 0 for insert_after has no effect under SWP_NOZORDER, so order and activation stay as they
// are.
BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    Window* w = window_of(hwnd);
    *rect = w ? RECT{0, 0, static_cast<INT>(w->cx), static_cast<INT>(w->cy)} : RECT{0, 0, 0, 0};
}

// No frame is added, so the size equals that of the client area. A 30 by 40 child at 10, 20 in a
// parent at 100, 50 gives 110, 70, 140, 110.
void GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    Window* w = window_of(hwnd);
    if (!w) {
        *rect = {0, 0, 0, 0};
        return;
    }
    int x, y;
    client_origin(hwnd, &x, &y);
    *rect = {static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(x + w->cx),
             static_cast<INT>(y + w->cy)};
}

// For an unknown window the point is left unchanged, not zeroed; ScreenToClient does the same.
void ClientToScreen(HWND hwnd, POINT* point) {
    if (!point || !window_of(hwnd)) return;
    int x, y;
    client_origin(hwnd, &x, &y);
    point->x = static_cast<INT>(point->x + x);
    point->y = static_cast<INT>(point->y + y);
}

void ScreenToClient(HWND hwnd, POINT* point) {
    if (!point || !window_of(hwnd)) return;
    int x, y;
    client_origin(hwnd, &x, &y);
    point->x = static_cast<INT>(point->x - x);
    point->y = static_cast<INT>(point->y - y);
}

HWND WindowFromPoint(POINT point) {
    return window_from_point(point.x, point.y);
}

}  // namespace w16
