// Update regions and paint cycles: invalidating and validating, what a
// hidden or moved window leaves to be painted again, window device
// contexts, and BeginPaint / EndPaint.
#include <algorithm>
#include <vector>

#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16 {

namespace {

void mark_update(Window& w, const RECT& r, bool erase) {
    RECT c{0, 0, static_cast<INT>(w.cx), static_cast<INT>(w.cy)};
    RECT i{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
           std::min(c.bottom, r.bottom)};
    if (i.left >= i.right || i.top >= i.bottom) return;
    if (w.has_update) {
        w.update.left = std::min(w.update.left, i.left);
        w.update.top = std::min(w.update.top, i.top);
        w.update.right = std::max(w.update.right, i.right);
        w.update.bottom = std::max(w.update.bottom, i.bottom);
    } else {
        w.update = i;
        w.has_update = true;
    }
    if (erase) w.erase = true;
    paint_state_changed(w);
}

}  // namespace

// Invalidates a window and, unless it clips its children, the children it
// would paint over.
void invalidate_tree(Window& w, const RECT* rect, bool erase) {
    RECT all{0, 0, static_cast<INT>(w.cx), static_cast<INT>(w.cy)};
    RECT r = rect ? *rect : all;
    mark_update(w, r, erase);
    if (w.style & WS_CLIPCHILDREN) return;
    for (HWND c : w.children) {
        Window* child = window_of(c);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        RECT cr{static_cast<INT>(r.left - child->x), static_cast<INT>(r.top - child->y),
                static_cast<INT>(r.right - child->x), static_cast<INT>(r.bottom - child->y)};
        invalidate_tree(*child, &cr, erase);
    }
}

void refresh_paint_tree(Window& w) {
    paint_state_changed(w);
    for (HWND c : w.children)
        if (Window* child = window_of(c)) refresh_paint_tree(*child);
}

// The area a hidden or removed child leaves in its parent is painted again.
void expose_in_parent(const Window& w) {
    if (!w.parent) return;
    Window* p = window_of(w.parent);
    if (!p) return;
    RECT r{static_cast<INT>(w.x), static_cast<INT>(w.y), static_cast<INT>(w.x + w.cx),
           static_cast<INT>(w.y + w.cy)};
    mark_update(*p, r, true);
}

// ------------------------------------------------------------------ painting

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == 0) {
        for (HWND h : std::vector<HWND>(g_toplevel))
            if (Window* w = window_of(h)) invalidate_tree(*w, nullptr, erase);
        return;
    }
    if (Window* w = window_of(hwnd)) invalidate_tree(*w, rect, erase);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = window_of(hwnd);
    if (!w || !w->has_update) return;
    // The update region is kept as one rectangle: it goes when the
    // rectangle validated covers it.
    if (rect && (rect->left > w->update.left || rect->top > w->update.top ||
                 rect->right < w->update.right || rect->bottom < w->update.bottom))
        return;
    w->has_update = false;
    w->erase = false;
    paint_state_changed(*w);
}

namespace {

// A device context over a window's client area (hwnd 0: the screen),
// clipped to `clip_client` when given (client coordinates). A window draws
// inside itself and inside each of its ancestors.
HDC window_dc(HWND hwnd, const RECT* clip_client) {
    ensure_display();
    if (hwnd && !window_of(hwnd)) return 0;
    int org_x = 0, org_y = 0;
    RECT clip{0, 0, static_cast<INT>(g_screen.width), static_cast<INT>(g_screen.height)};
    if (hwnd) {
        client_origin(hwnd, &org_x, &org_y);
        for (Window* w = window_of(hwnd); w; w = window_of(w->parent)) {
            int ox, oy;
            client_origin(w->hwnd, &ox, &oy);
            clip.left = static_cast<INT>(std::max<int>(clip.left, ox));
            clip.top = static_cast<INT>(std::max<int>(clip.top, oy));
            clip.right = static_cast<INT>(std::min<int>(clip.right, ox + w->cx));
            clip.bottom = static_cast<INT>(std::min<int>(clip.bottom, oy + w->cy));
        }
    }
    return make_dc(hwnd, org_x, org_y, clip, clip_client);
}

}  // namespace

HDC GetDC(HWND hwnd) {
    return window_dc(hwnd, nullptr);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* w = window_of(hwnd);
    if (!w || !paint) return 0;
    *paint = PAINTSTRUCT{};
    RECT r = w->has_update ? w->update : RECT{0, 0, 0, 0};
    const bool erase = w->erase;
    w->has_update = false;
    w->erase = false;
    paint_state_changed(*w);
    HDC hdc = window_dc(hwnd, &r);
    paint->hdc = hdc;
    paint->rcPaint = r;
    paint->fErase = FALSE;
    if (erase && hdc) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) free_dc(paint->hdc);
}

}  // namespace w16
