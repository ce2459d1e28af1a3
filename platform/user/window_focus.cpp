// The active window and the focus: activation moves with shown, hidden and
// destroyed windows (to the owner, else the next top-level window), the
// focus stays inside the active window, and a disabled window loses it.
#include <vector>

#include "platform/user/state.h"

namespace w16 {

namespace {

// The owner is preferred, then g_toplevel from the front; a window must be visible, enabled and
// not being destroyed to qualify. 0 means nothing can take over.
HWND next_to_activate(HWND leaving) {
    Window* w = window_of(leaving);
    if (w && w->owner) {
        Window* o = window_of(w->owner);
        if (o && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
            return w->owner;
    }
    for (HWND h : g_toplevel) {
        Window* t = window_of(h);
        if (h != leaving && t && !t->destroying && (t->style & WS_VISIBLE) &&
            !(t->style & WS_DISABLED))
            return h;
    }
    return 0;
}

}  // namespace

// g_active changes before any message goes out, so handlers already see the new window. A handler
// may destroy windows or activate another one, hence the repeated lookups.
void set_active(HWND hwnd) {
    if (hwnd == g_active) return;
    HWND old = g_active;
    g_active = hwnd;
    if (old && window_of(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, 0));
        if (!hwnd && window_of(old)) SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    // If a handler above changed the activation again, that later choice stands and hwnd is not
    // announced.
    if (hwnd && window_of(hwnd) && g_active == hwnd) {
        raise_toplevel(hwnd);
        // WM_ACTIVATEAPP marks the step from no active window to one; a switch between two windows
        // skips it.
        if (!old) SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, 0));
    }
    if (!g_active && g_focus) SetFocus(0);
}

// What leaves with a window that is hidden or destroyed: activation moves
// on, focus inside it is dropped.
void leave_window(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return;
    if (!w->parent && g_active == hwnd) set_active(next_to_activate(hwnd));
    // The activation change above may already have moved the focus, so g_focus is read only now.
    if (g_focus && is_within(g_focus, hwnd)) {
        if (g_active && g_active != hwnd && !is_within(g_active, hwnd))
            SetFocus(g_active);
        else
            SetFocus(0);
    }
}

HWND GetActiveWindow() {
    return g_active;
}

// Returns the previously active window even when hwnd is refused for being unknown, a child or
// half destroyed.
HWND SetActiveWindow(HWND hwnd) {
    HWND old = g_active;
    Window* w = window_of(hwnd);
    if (w && !w->parent && !w->destroying) set_active(hwnd);
    return old;
}

HWND GetFocus() {
    return g_focus;
}

HWND SetFocus(HWND hwnd) {
    if (hwnd && !window_of(hwnd)) return 0;
    HWND old = g_focus;
    if (hwnd == old) return old;
    if (hwnd) {
        HWND top = top_level_of(hwnd);
        if (top != g_active) set_active(top);
        if (!window_of(hwnd)) return 0;
        // Activating the top-level window runs handlers that may set the focus themselves, so the
        // old value is read again.
        old = g_focus;
        if (hwnd == old) return old;
    }
    if (old && window_of(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    // WM_KILLFOCUS may have destroyed hwnd; g_focus must not take a dead handle.
    if (hwnd && !window_of(hwnd)) return old;
    g_focus = hwnd;
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    // Nothing to change, so no WM_ENABLE: enabling an enabled window compares false with !TRUE and
    // returns FALSE.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable && g_focus && is_within(g_focus, hwnd)) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

// Tests the window's own bit; a disabled parent is not considered.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

}  // namespace w16
