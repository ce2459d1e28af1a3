// Window classes, windows and their procedures, z-order, activation and
// focus, update regions and paint cycles.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/state.h"
#include "platform/kernel/text.h"
#include "platform/user/instance_lock.h"
#include "platform/user/state.h"

namespace w16 {

std::vector<HWND> g_toplevel;
// Changed through set_active and SetFocus, which send the messages that go with it. Only
// free_window and reset_windows clear these two directly, when there is no window left to tell.
HWND g_active = 0;
HWND g_focus = 0;

namespace {

// Held by pointer so that a class keeps its address when the vector grows; windows store that
// address in cls.
std::vector<std::unique_ptr<WindowClass>> classes;
ATOM next_atom = 0xC000;

// A window of another process, as FindWindow reports it: non-zero, and no
// window here.
constexpr HWND kElsewhere = 0xFFF8;

// Class names are names or atoms (MAKEINTRESOURCE numbers).
bool class_matches(const WindowClass& c, const char* name) {
    // A number is compared with the atom, a string with the name, ignoring case.
    if (IS_INTRESOURCE(name)) return c.atom == INTRESOURCE_ID(name);
    return same_text_nocase(c.name.c_str(), name);
}

// The first match in order of registration wins. With any_instance set, the instance is ignored.
WindowClass* find_class(const char* name, HINSTANCE instance, bool any_instance) {
    if (!name) return nullptr;
    for (auto& c : classes)
        if (class_matches(*c, name) && (any_instance || c->wc.hInstance == instance))
            return c.get();
    return nullptr;
}

// ------------------------------------------------------------ pointer tokens
struct Token {
    // The full token is kept beside the pointer so that an old token can be told from a newer one
    // in the same slot.
    LPARAM token = 0;
    void* pointer = nullptr;
};
// A ring of slots: a token stays good until its slot is used again, 4096 tokens later. Tokens 1
// and 4097 share slot 1.
constexpr uint32_t kTokens = 4096;
Token tokens[kTokens];
// Starts at 1 because 0 stands for a null pointer.
uint32_t next_token = 1;

// The list that holds this window's z-order: the parent's children or the top-level windows. Null
// when the parent no longer exists.
std::vector<HWND>* sibling_list(const Window& w) {
    if (w.parent) {
        Window* p = window_of(w.parent);
        return p ? &p->children : nullptr;
    }
    return &g_toplevel;
}

void remove_from(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

bool topmost(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && (w->ex_style & WS_EX_TOPMOST);
}

// Puts a top-level window at the top of its band.
void raise_toplevel(HWND hwnd) {
    remove_from(g_toplevel, hwnd);
    auto pos = g_toplevel.begin();
    // An ordinary window goes below the topmost ones. With A and B topmost and C and D ordinary,
    // raising D gives A, B, D, C.
    if (!topmost(hwnd))
        while (pos != g_toplevel.end() && topmost(*pos)) ++pos;
    g_toplevel.insert(pos, hwnd);
}

void lower_toplevel(HWND hwnd) {
    remove_from(g_toplevel, hwnd);
    // A topmost window sinks to the end of the topmost band, not below ordinary windows.
    if (topmost(hwnd)) {
        auto pos = g_toplevel.begin();
        while (pos != g_toplevel.end() && topmost(*pos)) ++pos;
        g_toplevel.insert(pos, hwnd);
    } else {
        g_toplevel.push_back(hwnd);
    }
}

void invalidate_tree(Window& w, const RECT* rect, bool erase);

// Adds a rectangle in client coordinates to the update region, which is one bounding box. In a 100
// by 50 window, {90,40,120,60} is first cut to {90,40,100,50}; joined with {0,0,10,10} it makes
// {0,0,100,50}. A rectangle that misses the window changes nothing.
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
    // A request to erase sticks until the region is painted or validated; a later call without it
    // does not cancel it.
    if (erase) w.erase = true;
    paint_state_changed(w);
}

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
        // Moves the rectangle into the child's coordinates: {10,10,50,50} becomes {-10,-10,30,30}
        // for a child at (20,20), and mark_update then cuts it to the child.
        RECT cr{static_cast<INT>(r.left - child->x), static_cast<INT>(r.top - child->y),
                static_cast<INT>(r.right - child->x), static_cast<INT>(r.bottom - child->y)};
        invalidate_tree(*child, &cr, erase);
    }
}

// Showing or hiding a window changes whether its descendants are really visible, so the whole
// branch is counted again.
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

// Prefers a visible, enabled owner, so closing a dialog returns to the window behind it. Otherwise
// the highest visible, enabled window in the z-order is taken. Answers 0 when none qualifies.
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

void set_active(HWND hwnd) {
    if (hwnd == g_active) return;
    HWND old = g_active;
    // Set before any message goes out, so handlers that ask for the active window see the new one.
    g_active = hwnd;
    if (old && window_of(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, 0));
        // WM_ACTIVATEAPP goes out only when activation leaves this program's windows altogether,
        // or, below, when it comes from none.
        if (!hwnd && window_of(old)) SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    // The handlers above may have destroyed the window or activated another; in that case the rest
    // of this activation is dropped.
    if (hwnd && window_of(hwnd) && g_active == hwnd) {
        raise_toplevel(hwnd);
        if (!old) SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, 0));
    }
    // Focus does not outlive activation.
    if (!g_active && g_focus) SetFocus(0);
}

// What leaves with a window that is hidden or destroyed: activation moves
// on, focus inside it is dropped.
void leave_window(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return;
    if (!w->parent && g_active == hwnd) set_active(next_to_activate(hwnd));
    if (g_focus && is_within(g_focus, hwnd)) {
        // Focus goes to the active window unless that one is leaving too.
        if (g_active && g_active != hwnd && !is_within(g_active, hwnd))
            SetFocus(g_active);
        else
            SetFocus(0);
    }
}

// WM_DESTROY reaches a parent before its children, while the handles are still valid. Memory is
// freed later, by free_window.
void send_destroy(HWND hwnd) {
    if (!window_of(hwnd)) return;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    Window* w = window_of(hwnd);
    if (!w) return;
    // A copy, because handlers may change the list during the walk.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        // Makes DestroyWindow refuse this child, so a handler cannot start a second teardown
        // inside this one.
        if (Window* cw = window_of(c)) cw->destroying = true;
        send_destroy(c);
    }
}

// Frees the children first, then sends WM_NCDESTROY as the window's last message. The window is
// looked up again after it, since the handler may have freed it.
void free_window(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) free_window(c);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    w = window_of(hwnd);
    if (!w) return;
    // Takes the window out of the paint count; otherwise the queue would go on reporting a paint
    // that no window can receive.
    if (w->paint_counted) {
        w->has_update = false;
        w->style &= ~WS_VISIBLE;
        paint_state_changed(*w);
    }
    if (auto* list = sibling_list(*w)) remove_from(*list, hwnd);
    // Only a top-level window that finished creation took the lock, so only such a window gives it
    // back.
    if (!w->parent && w->cls && w->created) instance_lock_release(w->cls->name.c_str());
    purge_window_messages(hwnd);
    // Cleared without messages, because the window can no longer receive them.
    if (g_focus == hwnd) g_focus = 0;
    if (g_active == hwnd) g_active = 0;
    // The handle goes before the memory, so a lookup cannot find a deleted window.
    release_handle(hwnd);
    delete w;
}

}  // namespace

// ------------------------------------------------------------------ helpers

LPARAM lparam_from_pointer(const void* pointer) {
    // Null maps to 0, which pointer_from_lparam turns back into null.
    if (!pointer) return 0;
    LPARAM token = static_cast<LPARAM>(next_token);
    // Wraps from 0x7FFFFFFF to 1, so tokens stay positive and skip 0.
    next_token = next_token >= 0x7FFFFFFFu ? 1 : next_token + 1;
    tokens[static_cast<uint32_t>(token) % kTokens] = {token, const_cast<void*>(pointer)};
    return token;
}

// A token that was overwritten or never issued answers null: once 4097 is stored in slot 1, token
// 1 no longer matches.
void* pointer_from_lparam(LPARAM token) {
    if (token <= 0) return nullptr;
    const Token& t = tokens[static_cast<uint32_t>(token) % kTokens];
    return t.token == token ? t.pointer : nullptr;
}

void reset_pointer_tokens() {
    for (auto& t : tokens) t = {};
    next_token = 1;
}

// Adds up positions from the window to its top-level ancestor: a child at (10,5) in a window at
// (100,50) starts at (110,55). An unknown handle gives (0,0).
void client_origin(HWND hwnd, int* x, int* y) {
    int ox = 0, oy = 0;
    for (Window* w = window_of(hwnd); w; w = w->parent ? window_of(w->parent) : nullptr) {
        ox += w->x;
        oy += w->y;
    }
    *x = ox;
    *y = oy;
}

bool really_visible(const Window& w) {
    for (const Window* p = &w; p; p = p->parent ? window_of(p->parent) : nullptr)
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

// A window counts as being within itself; IsChild excludes that case.
bool is_within(HWND hwnd, HWND ancestor) {
    for (Window* w = window_of(hwnd); w; w = window_of(w->parent))
        if (w->hwnd == ancestor) return true;
    return false;
}

HWND top_level_of(HWND hwnd) {
    Window* w = window_of(hwnd);
    while (w && w->parent) w = window_of(w->parent);
    return w ? w->hwnd : 0;
}

namespace {
// Descends into the topmost child under the point. Hidden and disabled children are passed over,
// so the point falls to a sibling below or to the parent. Right and bottom edges lie outside.
HWND child_from_point(Window& w, int x, int y) {
    // x, y relative to w's client area.
    for (HWND c : w.children) {
        Window* child = window_of(c);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        if (x >= child->x && x < child->x + child->cx && y >= child->y && y < child->y + child->cy)
            return child_from_point(*child, x - child->x, y - child->y);
    }
    return w.hwnd;
}
}  // namespace

// A disabled top-level window is still answered here. Convert then drops the mouse event, so a
// click on a disabled window does not reach the one behind it.
HWND window_from_point(int x, int y) {
    for (HWND h : g_toplevel) {
        Window* w = window_of(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        if (x >= w->x && x < w->x + w->cx && y >= w->y && y < w->y + w->cy)
            return child_from_point(*w, x - w->x, y - w->y);
    }
    return 0;
}

void reset_windows() {
    // Windows go without messages: their procedures may belong to objects
    // that no longer exist.
    for (auto& e : g_handles)
        if (e.kind == HandleKind::window) delete static_cast<Window*>(e.object);
    for (auto& e : g_handles)
        if (e.kind == HandleKind::window) e = {};
    g_toplevel.clear();
    g_active = 0;
    g_focus = 0;
    // Windows point to their classes, so the classes go after the windows are deleted.
    classes.clear();
    next_atom = 0xC000;
    reset_instance_locks();
    reset_pointer_tokens();
}

namespace {
[[maybe_unused]] const bool windows_end_with_display =
    add_display_service({nullptr, reset_windows});
}  // namespace

// ------------------------------------------------------------------ classes

ATOM RegisterClass(const WNDCLASS* cls) {
    // Answers 0 for a missing or numeric name, a missing procedure, or a name this instance has
    // already registered. Another instance may use the same name.
    if (!cls || !cls->lpszClassName || IS_INTRESOURCE(cls->lpszClassName) || !cls->lpfnWndProc)
        return 0;
    if (find_class(cls->lpszClassName, cls->hInstance, false)) return 0;
    auto c = std::make_unique<WindowClass>();
    c->wc = *cls;
    c->name = cls->lpszClassName;
    if (cls->lpszMenuName && !IS_INTRESOURCE(cls->lpszMenuName)) c->menu_name = cls->lpszMenuName;
    // The caller's strings may not outlive the call. The copies above are kept, and GetClassInfo
    // points at those.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    c->atom = next_atom++;
    classes.push_back(std::move(c));
    return classes.back()->atom;
}

// Looks only among the classes of exactly this instance. The strings in the result belong to the
// class record.
BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* out) {
    WindowClass* c = find_class(class_name, instance, false);
    if (!c) return FALSE;
    if (out) {
        *out = c->wc;
        out->lpszClassName = c->name.c_str();
        out->lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    }
    return TRUE;
}

// ------------------------------------------------------------------ windows

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, INT x,
                    INT y, INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance,
                    LONG_PTR param) {
    // Comes first because default sizes below depend on the screen.
    ensure_display();
    // The class of this instance, else a system class (registered without an
    // instance), else any instance's.
    WindowClass* cls = find_class(class_name, instance, false);
    if (!cls) cls = find_class(class_name, 0, false);
    if (!cls) cls = find_class(class_name, 0, true);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !window_of(parent)) return 0;
    if (parent && !window_of(parent)) return 0;

    auto* w = new Window;
    HWND hwnd = allocate_handle(HandleKind::window, w);
    if (!hwnd) {
        delete w;
        return 0;
    }
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // Visibility is held back until the end, so that ShowWindow sees a hidden window and runs the
    // full sequence of showing, invalidating and activating.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->instance = instance;
    // A default x sets y to 0 as well, whatever y was given.
    if (x == CW_USEDEFAULT) x = y = 0;
    // A default width sets the height too: three quarters of the screen, 480 by 360 on 640 by 480,
    // or nothing for a child.
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : static_cast<INT>(g_screen.width * 3 / 4);
        height = child ? 0 : static_cast<INT>(g_screen.height * 3 / 4);
    }
    w->x = x;
    w->y = y;
    w->cx = std::max<int>(0, width);
    w->cy = std::max<int>(0, height);
    w->extra.assign(static_cast<size_t>(std::max<int>(0, cls->wc.cbWndExtra)), 0);
    if (child) {
        w->parent = parent;
        w->id = static_cast<INT>(menu);
        // Added at the back, so a new child lies below its existing siblings.
        window_of(parent)->children.push_back(hwnd);
    } else {
        // A child given as parent is replaced by its top-level window, so owners are top-level.
        w->owner = top_level_of(parent);
        // Must come before raise_toplevel, which reads this style to choose the band.
        if (w->owner && topmost(w->owner)) w->ex_style |= WS_EX_TOPMOST;
        raise_toplevel(hwnd);
    }

    CREATESTRUCT cs{param,
                    instance,
                    menu,
                    parent,
                    static_cast<INT>(w->cy),
                    static_cast<INT>(w->cx),
                    static_cast<INT>(w->y),
                    static_cast<INT>(w->x),
                    style,
                    title,
                    class_name,
                    ex_style};
    // A result of 0 cancels creation. The window then gets WM_NCDESTROY but no WM_DESTROY. The
    // token refers to a local structure, so a handler must not keep it.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, lparam_from_pointer(&cs))) {
        if (window_of(hwnd)) {
            window_of(hwnd)->destroying = true;
            free_window(hwnd);
        }
        return 0;
    }
    if (!window_of(hwnd)) return 0;
    // Minus 1 cancels too, but by way of DestroyWindow, so WM_DESTROY is sent.
    if (SendMessage(hwnd, WM_CREATE, 0, lparam_from_pointer(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    // Looked up again because the handlers may have destroyed the window; the same check follows
    // each message below.
    w = window_of(hwnd);
    if (!w) return 0;
    // Set together with taking the instance lock, since free_window releases the lock on the
    // strength of this flag.
    w->created = true;
    if (!child) instance_lock_acquire(cls->name.c_str(), w->title.c_str());
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(w->cx), static_cast<WORD>(w->cy)));
    if (!window_of(hwnd)) return 0;
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->x), static_cast<WORD>(w->y)));
    if (!window_of(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    // A handler run by ShowWindow may still have destroyed it.
    return window_of(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    // A second call for the same window, such as one from its own WM_DESTROY handler, is refused
    // here.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Windows it owns go first.
    std::vector<HWND> owned;
    // Collected first, because destroying a window changes g_toplevel.
    for (HWND h : g_toplevel)
        if (Window* t = window_of(h); t && t->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);

    if (!window_of(hwnd)) return TRUE;
    if (w->style & WS_VISIBLE) {
        // Hidden before the messages go out, so it takes no more mouse input and its place in the
        // parent is repainted.
        w->style &= ~WS_VISIBLE;
        refresh_paint_tree(*w);
        expose_in_parent(*w);
    }
    // Activation and focus move away while the window can still receive the messages that go with
    // it. WM_DESTROY follows, and the memory goes last.
    leave_window(hwnd);
    send_destroy(hwnd);
    free_window(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return window_of(hwnd) ? TRUE : FALSE;
}

LONG_PTR GetWindowLong(HWND hwnd, INT index) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->ex_style);
        case GWL_ID:
            return w->id;
        case GWL_HINSTANCE:
            return w->instance;
        case GWL_HWNDPARENT:
            return w->parent ? w->parent : w->owner;
        default:
            break;
    }
    // The value must fit as 4 bytes inside the extra space: with 8 extra bytes the last valid
    // index is 4. Other offsets, and negative indexes not listed above, answer 0.
    if (index < 0 || static_cast<size_t>(index) + 4 > w->extra.size()) return 0;
    return w->extra[static_cast<size_t>(index)];
}

LONG_PTR SetWindowLong(HWND hwnd, INT index, LONG_PTR value) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is ignored. The old one is answered, so a replacement can pass
            // messages on with CallWindowProc.
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_STYLE:
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            w->ex_style = static_cast<DWORD>(value);
            return old;
        case GWL_ID:
            w->id = static_cast<INT>(value);
            return old;
        // These two cannot be changed here, and 0 is answered instead of the old value.
        case GWL_HINSTANCE:
        case GWL_HWNDPARENT:
            return 0;
        default:
            break;
    }
    if (index < 0 || static_cast<size_t>(index) + 4 > w->extra.size()) return 0;
    w->extra[static_cast<size_t>(index)] = value;
    return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lparam));
            // The title is set before WM_CREATE, so that handler can already read it. The TRUE
            // below is what lets creation go on.
            if (cs && cs->lpszName) w->title = cs->lpszName;
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are masked off before comparing, as Windows reserves them: 0xF063
            // is treated as SC_CLOSE, 0xF060.
            switch (wparam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    return 0;
                case SC_RESTORE:
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_SHOW);
                    return 0;
                default:
                    return 0;  // SC_SCREENSAVE and the rest: nothing here
            }
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the top-level window through its system command.
            if (wparam == VK_F4 && (lparam & (1L << 29)))
                PostMessage(top_level_of(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PAINT: {
            // An empty paint cycle clears the update region; without it the queue would offer
            // WM_PAINT again and again.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : 0;
            // With no brush nothing is erased, and the 0 makes BeginPaint set fErase for the
            // program.
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(static_cast<HDC>(wparam), &r, brush);
            return 1;
        }
        case WM_ACTIVATE:
            // Focus already inside the window is kept, for example when a child was focused and
            // that caused the activation.
            if (wparam != WA_INACTIVE && !(g_focus && is_within(g_focus, hwnd))) SetFocus(hwnd);
            return 0;
        case WM_NCACTIVATE:
            return TRUE;
        case WM_SETTEXT: {
            auto* text = static_cast<const char*>(pointer_from_lparam(lparam));
            w->title = text ? text : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = static_cast<char*>(pointer_from_lparam(lparam));
            // A size of 0 must stop here, because the next line subtracts 1 from it.
            if (!buffer || wparam == 0) return 0;
            // Leaves room for the closing zero: \"Hello\" with a size of 5 is copied as \"Hell\"
            // and answers 4.
            size_t n = std::min<size_t>(w->title.size(), wparam - 1u);
            std::memcpy(buffer, w->title.data(), n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->title.size());
        default:
            return 0;
    }
}

// ------------------------------------------------------------ show and place

BOOL ShowWindow(HWND hwnd, INT command) {
    // Answers whether the window was visible before, not whether the call succeeded.
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    const bool was = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!was) return FALSE;
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = window_of(hwnd))) return TRUE;
        // The style changes first, because the paint count, the exposed area and the choice of the
        // next active window depend on it.
        w->style &= ~WS_VISIBLE;
        refresh_paint_tree(*w);
        expose_in_parent(*w);
        leave_window(hwnd);
        return TRUE;
    }
    if (!was) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = window_of(hwnd))) return FALSE;
        w->style |= WS_VISIBLE;
        invalidate_tree(*w, nullptr, true);
        // Descendants may have gathered update regions while hidden, and invalidate_tree skips
        // them under WS_CLIPCHILDREN. They start to count here.
        refresh_paint_tree(*w);
    }
    const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_MINIMIZE && command != SW_SHOWMINIMIZED;
    // Runs for a window that was already visible too, so SW_SHOW also brings it forward.
    if (!w->parent && activate && !(w->style & WS_DISABLED)) set_active(hwnd);
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && really_visible(*w) ? TRUE : FALSE;
}

void UpdateWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    // Sends WM_PAINT at once, ahead of what waits in the queue.
    if (w && w->has_update && really_visible(*w)) SendMessage(hwnd, WM_PAINT, 0, 0);
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags) {
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    // Compared with the present values, so a call that changes nothing sends no WM_MOVE or
    // WM_SIZE.
    const bool moved = !(flags & SWP_NOMOVE) && (x != w->x || y != w->y);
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
            for (HWND h : g_toplevel)
                if (Window* t = window_of(h); t && t->owner == hwnd) group.push_back(h);
            // The styles of the whole group change before the reordering, because raise_toplevel
            // sorts by them.
            for (HWND h : group) {
                Window* t = window_of(h);
                if (insert_after == HWND_TOPMOST) t->ex_style |= WS_EX_TOPMOST;
                if (insert_after == HWND_NOTOPMOST) t->ex_style &= ~WS_EX_TOPMOST;
            }
            if (insert_after == HWND_BOTTOM) {
                lower_toplevel(hwnd);
            } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
                       insert_after == HWND_NOTOPMOST || !window_of(insert_after)) {
                raise_toplevel(hwnd);
                // Raised after their owner, so owned windows end up above it.
                for (size_t i = 1; i < group.size(); ++i) raise_toplevel(group[i]);
            } else {
                remove_from(g_toplevel, hwnd);
                auto pos = std::find(g_toplevel.begin(), g_toplevel.end(), insert_after);
                // Directly below insert_after.
                g_toplevel.insert(pos == g_toplevel.end() ? pos : pos + 1, hwnd);
            }
            const bool now_topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
            // The backend is told only when the topmost state really flips.
            if (now_topmost != was_topmost) g_backend->topmost_changed(hwnd, now_topmost);
        } else if (Window* p = window_of(w->parent)) {
            auto& list = p->children;
            remove_from(list, hwnd);
            if (insert_after == HWND_BOTTOM || insert_after == HWND_NOTOPMOST) {
                list.push_back(hwnd);
            } else {
                auto pos = std::find(list.begin(), list.end(), insert_after);
                // Values that are no sibling, such as HWND_TOP, are not found and put the child in
                // front.
                list.insert(pos == list.end() ? list.begin() : pos + 1, hwnd);
            }
        }
    }
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    // Shown without activation; the check below decides that from the flags.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (!(w = window_of(hwnd))) return TRUE;
    if (!w->parent && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->style & WS_DISABLED))
        set_active(hwnd);
    if (!(w = window_of(hwnd))) return TRUE;
    // Sent after position, order and visibility are settled, so handlers see the final state.
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (sized && (w = window_of(hwnd))) {
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(static_cast<WORD>(w->cx), static_cast<WORD>(w->cy)));
        // A new size repaints the whole window, while a move alone invalidates nothing.
        if ((w = window_of(hwnd)) && !(flags & SWP_NOREDRAW)) invalidate_tree(*w, nullptr, true);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    Window* w = window_of(hwnd);
    *rect = w ? RECT{0, 0, static_cast<INT>(w->cx), static_cast<INT>(w->cy)} : RECT{0, 0, 0, 0};
}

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

// ------------------------------------------------------------------ painting

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // Handle 0 means all top-level windows in full; the rectangle is ignored.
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
    // Reached with a null rectangle or one that covers the update. An update of {10,10,50,50}
    // stays whole after validating {0,0,40,60}, because 40 falls short of 50.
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
        // Narrows the clip by the window and each ancestor: a child spanning x 90 to 140 in a
        // window ending at 100 can draw only up to 100.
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
    // Saved before the region is cleared. Clearing comes before WM_ERASEBKGND and the program's
    // drawing, so an invalidation made meanwhile starts a new region and is not lost.
    const bool erase = w->erase;
    w->has_update = false;
    w->erase = false;
    paint_state_changed(*w);
    HDC hdc = window_dc(hwnd, &r);
    paint->hdc = hdc;
    paint->rcPaint = r;
    paint->fErase = FALSE;
    // TRUE tells the program that the background still needs erasing, because the handler answered
    // 0.
    if (erase && hdc) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, hdc, 0) ? FALSE : TRUE;
    return hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) free_dc(paint->hdc);
}

// ------------------------------------------------------------------ lookup

HWND FindWindow(const char* class_name, const char* title) {
    // Windows here are tried first, in z-order; a null class or title matches anything.
    for (HWND h : g_toplevel) {
        Window* w = window_of(h);
        if (!w || w->destroying) continue;
        if (class_name && !class_matches(*w->cls, class_name)) continue;
        if (title && !same_text_nocase(w->title.c_str(), title)) continue;
        return h;
    }
    // An atom has a meaning only in this program's class table, so just a class name can be looked
    // up among other processes.
    if (class_name && !IS_INTRESOURCE(class_name) &&
        instance_lock_held_elsewhere(class_name, title))
        return kElsewhere;
    return 0;
}

HWND GetActiveWindow() {
    return g_active;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = g_active;
    Window* w = window_of(hwnd);
    // Children and windows being destroyed are ignored; the previous active window is answered
    // either way.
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
        // Activation comes before focus, so the focused window lies inside the active one.
        if (top != g_active) set_active(top);
        if (!window_of(hwnd)) return 0;
        // Read again, because the default handling of WM_ACTIVATE may already have moved the
        // focus, even to this window.
        old = g_focus;
        if (hwnd == old) return old;
    }
    // Sent while g_focus still names the old window. Its handler may destroy the new one, hence
    // the check that follows.
    if (old && window_of(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && !window_of(hwnd)) return old;
    g_focus = hwnd;
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND GetParent(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    return w->parent ? w->parent : w->owner;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_of(hwnd);
    if (!w) return FALSE;
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    // Already in the state asked for: no WM_ENABLE is sent. The answer is whether the window was
    // disabled before.
    if (was_disabled == !enable) return was_disabled ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // A disabled window must not keep the keyboard, nor may a child inside it.
    if (!enable && g_focus && is_within(g_focus, hwnd)) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

void SetWindowText(HWND hwnd, const char* text) {
    // Goes through the window procedure, so a control can handle its text itself. Null becomes an
    // empty text.
    SendMessage(hwnd, WM_SETTEXT, 0, lparam_from_pointer(text ? text : ""));
}

INT GetWindowText(HWND hwnd, char* buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    // The buffer reads as empty even if the procedure does not handle WM_GETTEXT.
    buffer[0] = 0;
    return static_cast<INT>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), lparam_from_pointer(buffer)));
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    // The front of the list is the topmost child.
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    std::vector<HWND>* list = sibling_list(*w);
    if (!list || list->empty()) return 0;
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST:
            return list->front();
        case GW_HWNDLAST:
            return list->back();
        case GW_HWNDNEXT:
            // Next means one step down in the z-order; the last window has none and gives 0.
            return it == list->end() || it + 1 == list->end() ? 0 : *(it + 1);
        case GW_HWNDPREV:
            return it == list->end() || it == list->begin() ? 0 : *(it - 1);
        default:
            return 0;
    }
}

BOOL IsChild(HWND parent, HWND hwnd) {
    return hwnd != parent && window_of(parent) && is_within(hwnd, parent) ? TRUE : FALSE;
}

INT GetDlgCtrlID(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w ? w->id : 0;
}

}  // namespace w16
