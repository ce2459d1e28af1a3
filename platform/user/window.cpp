// Window classes and windows: registering classes, creating and destroying
// windows and their procedures' defaults, window words, and finding windows
// by class, title and relation. Their place, z-order and visibility are in
// window_place.cpp, activation and focus in window_focus.cpp, update regions
// and paint cycles in window_paint.cpp.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/state.h"
#include "platform/kernel/text.h"
#include "platform/user/instance_lock.h"
#include "platform/user/state.h"

namespace w16 {

// Keeps the window classes and the windows made from them, and carries a window from creation to
// its end. CreateWindowEx finds the class, enters the window in its z-order list and then sends
// the creation messages; DestroyWindow hides it, moves the focus away, sends WM_DESTROY down the
// tree and frees it from the leaves up. A window procedure may destroy windows during any message,
// so the code looks handles up again after sending. Pointers travel in a 32-bit LPARAM as tokens,
// which both sides must convert.
std::vector<HWND> g_toplevel;
HWND g_active = 0;
HWND g_focus = 0;

namespace {

// Held by pointer so that a WindowClass stays where it is when the vector grows: windows point to
// their class, and GetClassInfo hands out its strings.
std::vector<std::unique_ptr<WindowClass>> classes;
ATOM next_atom = 0xC000;

// A window of another process, as FindWindow reports it: non-zero, and no
// window here.
constexpr HWND kElsewhere = 0xFFF8;

// Class names are names or atoms (MAKEINTRESOURCE numbers).
bool class_matches(const WindowClass& c, const char* name) {
    if (IS_INTRESOURCE(name)) return c.atom == INTRESOURCE_ID(name);
    return same_text_nocase(c.name.c_str(), name);
}

// With any_instance the instance is ignored and the class registered first wins. A null name finds
// nothing.
WindowClass* find_class(const char* name, HINSTANCE instance, bool any_instance) {
    if (!name) return nullptr;
    for (auto& c : classes)
        if (class_matches(*c, name) && (any_instance || c->wc.hInstance == instance))
            return c.get();
    return nullptr;
}

// ------------------------------------------------------------ pointer tokens
struct Token {
    LPARAM token = 0;
    void* pointer = nullptr;
};
// The table is a ring: tokens 1 and 4097 both use slot 1, so a token works until 4096 more have
// been handed out.
constexpr uint32_t kTokens = 4096;
Token tokens[kTokens];
uint32_t next_token = 1;

// Owned windows are top-level and live in g_toplevel; only windows with a parent are in a children
// list. Null means that the parent is gone.
std::vector<HWND>* sibling_list(const Window& w) {
    if (w.parent) {
        Window* p = window_of(w.parent);
        return p ? &p->children : nullptr;
    }
    return &g_toplevel;
}

// Tells a window before its children. The child list is copied because handlers may change it, and
// a child is marked just before its turn, so a parent's handler can still destroy it by itself,
// while the child's own handler cannot start a second destruction.
void send_destroy(HWND hwnd) {
    if (!window_of(hwnd)) return;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    Window* w = window_of(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        if (Window* cw = window_of(c)) cw->destroying = true;
        send_destroy(c);
    }
}

// Frees the children first, so WM_NCDESTROY goes from the innermost window outwards. After that
// message the window is taken out of each place that refers to it, and the handle is released
// before the object is deleted, so that window_of cannot return a dead pointer.
void free_window(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) free_window(c);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    w = window_of(hwnd);
    if (!w) return;
    // Clearing the update and the visible bit makes paint_state_changed take this window off the
    // paint count. Without that the queue would go on reporting a paint that no window can answer.
    if (w->paint_counted) {
        w->has_update = false;
        w->style &= ~WS_VISIBLE;
        paint_state_changed(*w);
    }
    if (auto* list = sibling_list(*w)) remove_from(*list, hwnd);
    // The created flag pairs this with the acquire in CreateWindowEx: a window whose creation
    // failed never took the lock and must not release it.
    if (!w->parent && w->cls && w->created) instance_lock_release(w->cls->name.c_str());
    purge_window_messages(hwnd);
    if (g_focus == hwnd) g_focus = 0;
    if (g_active == hwnd) g_active = 0;
    release_handle(hwnd);
    delete w;
}

}  // namespace

// ------------------------------------------------------------------ helpers

void remove_from(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Lends a pointer to a message without owning it, so the object must live until the receiver is
// done. Tokens run from 1 to 0x7FFFFFFF and then start over at 1, which leaves 0 for null and
// keeps them positive.
LPARAM lparam_from_pointer(const void* pointer) {
    if (!pointer) return 0;
    LPARAM token = static_cast<LPARAM>(next_token);
    next_token = next_token >= 0x7FFFFFFFu ? 1 : next_token + 1;
    tokens[static_cast<uint32_t>(token) % kTokens] = {token, const_cast<void*>(pointer)};
    return token;
}

void* pointer_from_lparam(LPARAM token) {
    if (token <= 0) return nullptr;
    const Token& t = tokens[static_cast<uint32_t>(token) % kTokens];
    // A stale token gives null rather than another caller's pointer: once token 4101 has taken
    // slot 5, token 5 no longer matches.
    return t.token == token ? t.pointer : nullptr;
}

void reset_pointer_tokens() {
    for (auto& t : tokens) t = {};
    next_token = 1;
}

// Follows parents and not owners, and counts a window as within itself. A dialog owned by a window
// is therefore not within it.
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

void reset_windows() {
    // Windows go without messages: their procedures may belong to objects
    // that no longer exist.
    for (auto& e : g_handles)
        if (e.kind == HandleKind::window) delete static_cast<Window*>(e.object);
    for (auto& e : g_handles)
        if (e.kind == HandleKind::window) e = {};
    // The lists hold handles that no longer resolve, and the classes go after the windows that
    // pointed to them.
    g_toplevel.clear();
    g_active = 0;
    g_focus = 0;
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
    if (!cls || !cls->lpszClassName || IS_INTRESOURCE(cls->lpszClassName) || !cls->lpfnWndProc)
        return 0;
    // The same name may be registered again by another instance, but not twice by one.
    if (find_class(cls->lpszClassName, cls->hInstance, false)) return 0;
    auto c = std::make_unique<WindowClass>();
    c->wc = *cls;
    c->name = cls->lpszClassName;
    if (cls->lpszMenuName && !IS_INTRESOURCE(cls->lpszMenuName)) c->menu_name = cls->lpszMenuName;
    // The caller's strings may not outlive the call, so the copy drops these pointers;
    // GetClassInfo fills them in again from the strings kept here.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    c->atom = next_atom++;
    classes.push_back(std::move(c));
    return classes.back()->atom;
}

// Looks at this instance's classes alone, without the fallbacks of CreateWindowEx. The strings in
// the result belong to the class and end with reset_windows.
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
    // The window stays hidden through its creation messages; ShowWindow at the end makes it
    // visible if the caller's style asks for it.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->instance = instance;
    // A default x also sets y to 0, whatever was passed. A default width also replaces the height:
    // on a 640 by 480 screen a top-level window gets 480 by 360, a child 0 by 0.
    if (x == CW_USEDEFAULT) x = y = 0;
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
        // For a child the menu argument carries its control ID, as in Win32.
        w->id = static_cast<INT>(menu);
        // The list has the topmost first, so a new child goes below its older siblings.
        window_of(parent)->children.push_back(hwnd);
    } else {
        // The owner is the top-level window even when a child was passed as parent. The topmost
        // style is copied before raise_toplevel puts the window at the top of its band, or it
        // could land below its owner.
        w->owner = top_level_of(parent);
        if (w->owner && is_topmost(w->owner)) w->ex_style |= WS_EX_TOPMOST;
        raise_toplevel(hwnd);
    }

    // Lives on this stack frame, so its token is of use only during the two messages below. It
    // carries the resolved position and size, but the caller's style with WS_VISIBLE still in it.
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
    // A refusal here frees the window at once, without WM_DESTROY, since the procedure has not
    // seen WM_CREATE. A refusal of WM_CREATE, by returning -1, takes the full DestroyWindow path.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, lparam_from_pointer(&cs))) {
        if (window_of(hwnd)) {
            window_of(hwnd)->destroying = true;
            free_window(hwnd);
        }
        return 0;
    }
    if (!window_of(hwnd)) return 0;
    if (SendMessage(hwnd, WM_CREATE, 0, lparam_from_pointer(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    w = window_of(hwnd);
    if (!w) return 0;
    w->created = true;
    // The title is the one stored while WM_NCCREATE was handled, so it is empty if the procedure
    // did not pass that message to DefWindowProc.
    if (!child) instance_lock_acquire(cls->name.c_str(), w->title.c_str());
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(w->cx), static_cast<WORD>(w->cy)));
    if (!window_of(hwnd)) return 0;
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->x), static_cast<WORD>(w->y)));
    if (!window_of(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return window_of(hwnd) ? hwnd : 0;
}

// The destroying mark is set first, so a second call from one of the handlers returns FALSE
// instead of freeing the window twice.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Windows it owns go first.
    std::vector<HWND> owned;
    // Collected before destroying, because g_toplevel changes while windows go.
    for (HWND h : g_toplevel)
        if (Window* t = window_of(h); t && t->owner == hwnd) owned.push_back(h);
    for (HWND h : owned) DestroyWindow(h);

    if (!window_of(hwnd)) return TRUE;
    if (w->style & WS_VISIBLE) {
        // Hidden first, so that the paint count and the area left in the parent are settled before
        // activation moves on and WM_DESTROY is sent.
        w->style &= ~WS_VISIBLE;
        refresh_paint_tree(*w);
        expose_in_parent(*w);
    }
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
    // The offset counts bytes and must leave room for four: with 8 extra bytes, offset 4 is
    // accepted and 5 is not. A slot holds a whole LONG_PTR, so values at 0 and 4 do not overlap.
    if (index < 0 || static_cast<size_t>(index) + 4 > w->extra.size()) return 0;
    return w->extra[static_cast<size_t>(index)];
}

// Returns the previous value; 0 can also mean a bad handle or offset. A null procedure is ignored
// and leaves the old one in place. Style changes store the bits without sending a message or
// repainting.
LONG_PTR SetWindowLong(HWND hwnd, INT index, LONG_PTR value) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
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

// What a window does when its own procedure leaves a message alone. Titles are set and read here,
// so a procedure that keeps WM_NCCREATE or WM_SETTEXT to itself also keeps the title from being
// stored.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lparam));
            if (cs && cs->lpszName) w->title = cs->lpszName;
            return TRUE;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command itself, so they are masked off:
            // 0xF063 is still SC_CLOSE, 0xF060.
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
            PAINTSTRUCT ps;
            // An empty paint cycle clears the update region; otherwise the queue would hand out
            // the same WM_PAINT again and again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : 0;
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(static_cast<HDC>(wparam), &r, brush);
            return 1;
        }
        case WM_ACTIVATE:
            // Takes the focus only if it is not already on this window or one of its children, so
            // a control that was given it keeps it.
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
            if (!buffer || wparam == 0) return 0;
            // One byte is kept for the terminator: the title Hello in a buffer of 4 gives Hel and
            // returns 3. The test for wparam 0 above keeps the subtraction from wrapping.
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

// ------------------------------------------------------------------ lookup

HWND FindWindow(const char* class_name, const char* title) {
    for (HWND h : g_toplevel) {
        Window* w = window_of(h);
        if (!w || w->destroying) continue;
        if (class_name && !class_matches(*w->cls, class_name)) continue;
        if (title && !same_text_nocase(w->title.c_str(), title)) continue;
        return h;
    }
    if (class_name && !IS_INTRESOURCE(class_name) &&
        instance_lock_held_elsewhere(class_name, title))
        return kElsewhere;
    return 0;
}

HWND GetParent(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
    return w->parent ? w->parent : w->owner;
}

// Goes through a message so that the window's procedure can act on the new title; null text
// becomes an empty title.
void SetWindowText(HWND hwnd, const char* text) {
    SendMessage(hwnd, WM_SETTEXT, 0, lparam_from_pointer(text ? text : ""));
}

INT GetWindowText(HWND hwnd, char* buffer, INT size) {
    if (!buffer || size <= 0) return 0;
    // Leaves an empty string if the window does not exist or its procedure does not answer.
    buffer[0] = 0;
    return static_cast<INT>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), lparam_from_pointer(buffer)));
}

// Next means further down the z-order and previous further up. At either end of the list the
// answer is 0.
HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = window_of(hwnd);
    if (!w) return 0;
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
            return it == list->end() || it + 1 == list->end() ? 0 : *(it + 1);
        case GW_HWNDPREV:
            return it == list->end() || it == list->begin() ? 0 : *(it - 1);
        default:
            return 0;
    }
}

// A window is not its own child, though is_within would say so.
BOOL IsChild(HWND parent, HWND hwnd) {
    return hwnd != parent && window_of(parent) && is_within(hwnd, parent) ? TRUE : FALSE;
}

INT GetDlgCtrlID(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w ? w->id : 0;
}

}  // namespace w16
