// The message queue: posted messages, the quit flag, raw input turned into
// keyboard and mouse messages when it is taken, and WM_PAINT made for a
// window with an update region when nothing else waits.
#include <algorithm>
#include <deque>

#include "platform/display.h"
#include "platform/gdi/state.h"
#include "platform/user/input.h"
#include "platform/user/state.h"

namespace w16 {

// Holds what waits for the program and hands it out one message at a time: posted messages first,
// then quit, then raw keyboard and mouse input, then paint requests. Host events are stored as
// they come and get their window and message form in convert when PeekMessage or GetMessage asks,
// so a focus change in between counts. TranslateMessage posts the character of a key, and
// DispatchMessage calls the window procedure. A change to the queues, the quit flag or the paint
// count must be followed by recount, because the search is skipped while g_poll.waiting is zero.
POINT g_cursor_pos{0, 0};
namespace {
bool cursor_known = true;  // see cursor_position_unknown
}  // namespace

namespace {

// An event before it has a window. With is_key set, key holds it and the mouse fields stay zero;
// otherwise the message, screen position and held buttons do. The time is that of arrival, not of
// delivery.
struct RawInput {
    bool is_key = false;
    KeyInput key;
    UINT mouse_message = 0;
    INT x = 0, y = 0;
    WPARAM buttons = 0;
    DWORD time = 0;
};

std::deque<MSG> posted;
std::deque<RawInput> input;
// Quit is a flag and not an entry in posted, so it comes after the posted messages that pass the
// filter, and a second PostQuitMessage merely replaces the code.
bool quit_posted = false;
INT quit_code = 0;
// Number of windows with paint_counted set; paint_state_changed keeps the two in step.
uint32_t paint_windows = 0;
// MK_ bits as of the last button event queued. The key states below lag behind that: they change
// when a key message is taken out of the queue.
WPARAM buttons_down = 0;
bool key_down[256] = {};
bool shift_held = false, control_held = false, alt_held = false;

// The key message last taken, with the character the host gave for it.
struct LastKey {
    MSG msg{};
    char character = 0;
    bool dead = false;
    bool valid = false;
} last_key;

// Two posted messages, one raw event, a quit and three windows to paint give 2 + 1 + 1 + 3 = 7.
void recount() {
    g_poll.waiting = static_cast<uint32_t>(posted.size() + input.size()) + (quit_posted ? 1u : 0u) +
                     paint_windows;
}

DWORD now_ms() {
    return static_cast<DWORD>(clock_ms());
}

// A filter of 0 to 0 lets every message through; otherwise both ends are included.
bool in_range(UINT m, UINT first, UINT last) {
    return (first == 0 && last == 0) || (m >= first && m <= last);
}

// Alt together with Ctrl does not count as a system key, so characters typed with AltGr, which
// arrives as Ctrl+Alt, still come as WM_KEYDOWN and WM_CHAR.
bool is_sys_key(const KeyInput& k) {
    return k.vk == VK_F10 || k.vk == VK_MENU || (k.alt && !k.control);
}

// Turns raw input into the message it makes for the window that gets it
// now; false when no window can take it (a mouse event is then dropped, a
// key waits for a window).
bool convert(const RawInput& in, MSG* msg) {
    *msg = MSG{};
    msg->time = in.time;
    msg->pt = g_cursor_pos;
    if (in.is_key) {
        // The focus, else the active window, else the top window even
        // before it is shown: a key pressed while the program starts up
        // waits for it. With no window at all the key stays queued.
        HWND target = g_focus ? g_focus : g_active;
        if (!window_of(target)) target = g_toplevel.empty() ? 0 : g_toplevel.front();
        if (!window_of(target)) return false;
        const KeyInput& k = in.key;
        const bool sys = is_sys_key(k);
        msg->hwnd = target;
        msg->message = k.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        msg->wParam = k.vk;
        // The Win32 key bits: a repeat count of 1, bit 29 while Alt is down, and bits 30 and 31
        // for a release. Releasing a plain key thus gives 0xC0000001. DefWindowProc reads bit 29
        // to recognise Alt+F4.
        DWORD lp = 1;
        if (k.alt || k.vk == VK_MENU) lp |= 1u << 29;
        if (!k.down) lp |= 0xC0000000u;
        msg->lParam = static_cast<LPARAM>(lp);
        return true;
    }
    HWND target = window_from_point(in.x, in.y);
    Window* w = window_of(target);
    if (!w || (w->style & WS_DISABLED)) return false;
    // A disabled top-level window blocks its children too, which is how a modal box keeps clicks
    // from the window behind it.
    if (Window* top = window_of(top_level_of(target)); !top || (top->style & WS_DISABLED))
        return false;
    POINT p{in.x, in.y};
    ScreenToClient(target, &p);
    msg->hwnd = target;
    msg->message = in.mouse_message;
    msg->wParam = in.buttons;
    msg->lParam = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    msg->pt = POINT{in.x, in.y};
    return true;
}

// Brings key states and activation up to date with a message that has just been removed. A peek
// without PM_REMOVE must not come here, or looking at a key would change what GetKeyState answers.
void taken(const RawInput& in, const MSG& msg) {
    if (in.is_key) {
        const KeyInput& k = in.key;
        key_down[k.vk & 0xFF] = k.down;
        shift_held = k.shift || (k.vk == VK_SHIFT && k.down);
        control_held = k.control || (k.vk == VK_CONTROL && k.down);
        alt_held = k.alt || (k.vk == VK_MENU && k.down);
        // MSG has no room for the host's character, so it is kept here for TranslateMessage to
        // match with its message.
        last_key = {msg, k.character, k.dead, true};
        return;
    }
    // A click on an inactive top-level window activates it.
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
        msg.message == WM_MBUTTONDOWN) {
        HWND top = top_level_of(msg.hwnd);
        if (top && top != g_active) SetActiveWindow(top);
    }
}

// Depth first, a window before its children and the topmost child first. A hidden window ends the
// search of its whole subtree.
HWND window_to_paint(Window& w, HWND filter) {
    if (!(w.style & WS_VISIBLE)) return 0;
    if (w.paint_counted && (filter == 0 || filter == w.hwnd)) return w.hwnd;
    for (HWND c : w.children)
        if (Window* child = window_of(c))
            if (HWND h = window_to_paint(*child, filter)) return h;
    return 0;
}

// Finds the first message that passes the window and range filter, and takes it out when remove is
// set. Even a plain peek can shorten the input queue, since mouse events without a window are
// dropped on the way.
bool find_message(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if ((hwnd == 0 || it->hwnd == hwnd) && in_range(it->message, first, last)) {
            *msg = *it;
            if (remove) {
                posted.erase(it);
                recount();
            }
            return true;
        }
    }
    // The quit message passes every filter.
    if (quit_posted) {
        *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(quit_code), 0, now_ms(), g_cursor_pos};
        if (remove) {
            quit_posted = false;
            recount();
        }
        return true;
    }
    // The index moves on past a kept entry but stays after an erase, because the next entry has
    // then slid into the same place.
    for (size_t i = 0; i < input.size();) {
        MSG m;
        if (!convert(input[i], &m)) {
            if (input[i].is_key) {
                ++i;
                continue;
            }
            // A click or move no window can take is gone.
            input.erase(input.begin() + static_cast<long>(i));
            recount();
            continue;
        }
        if ((hwnd == 0 || m.hwnd == hwnd) && in_range(m.message, first, last)) {
            *msg = m;
            if (remove) {
                // The entry is copied and erased before taken runs, because taken may activate a
                // window, and the handlers called for that can come back into this queue.
                RawInput in = input[i];
                input.erase(input.begin() + static_cast<long>(i));
                recount();
                taken(in, m);
            }
            return true;
        }
        ++i;
    }
    if (paint_windows && in_range(WM_PAINT, first, last)) {
        for (HWND h : g_toplevel) {
            Window* w = window_of(h);
            if (!w) continue;
            // WM_PAINT is made afresh and nothing is removed, whatever remove says. It comes again
            // until the window's paint state changes through paint_state_changed.
            if (HWND p = window_to_paint(*w, hwnd)) {
                *msg = MSG{p, WM_PAINT, 0, 0, now_ms(), g_cursor_pos};
                return true;
            }
        }
    }
    return false;
}

void push_input(const RawInput& in) {
    input.push_back(in);
    recount();
}

char us_character(WPARAM vk, bool shift, bool control) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code: C is the third letter, so Ctrl+C gives 3.
        if (control) return static_cast<char>(vk - 'A' + 1);
        return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    }
    if (control) {
        switch (vk) {
            case 0xDB:
                return 0x1B;  // Ctrl+[
            case 0xDC:
                return 0x1C;
            case 0xDD:
                return 0x1D;
            case VK_RETURN:
                return 0x0A;
            case VK_BACK:
                return 0x7F;
            case VK_ESCAPE:
                return 0x1B;
            case VK_SPACE:
                return ' ';
            default:
                return 0;
        }
    }
    // The string is indexed by the digit: Shift+2 takes the character at index 2, which is @.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char>('0' + vk - VK_NUMPAD0);
    // The punctuation keys: the character alone and with Shift.
    static const struct {
        WPARAM vk;
        char plain, shifted;
    } punctuation[] = {{0xBA, ';', ':'},         {VK_OEM_PLUS, '=', '+'}, {0xBC, ',', '<'},
                       {VK_OEM_MINUS, '-', '_'}, {0xBE, '.', '>'},        {0xBF, '/', '?'},
                       {0xC0, '`', '~'},         {0xDB, '[', '{'},        {0xDC, '\\', '|'},
                       {0xDD, ']', '}'},         {0xDE, '\'', '"'}};
    for (const auto& p : punctuation)
        if (p.vk == vk) return shift ? p.shifted : p.plain;
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_BACK:
            return 0x08;
        case VK_TAB:
            return '\t';
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DECIMAL:
            return '.';
        case VK_DIVIDE:
            return '/';
        default:
            return 0;
    }
}

}  // namespace

char us_layout_character(WPARAM vk, bool shift, bool control) {
    return us_character(vk, shift, control);
}

// Marks a pressed character key for which the host gave no finished character, so that
// TranslateMessage does not fall back on the US layout. A symbol of 94 becomes a dead ^ and is
// posted as WM_DEADCHAR; one outside 33 to 126 leaves the character 0, and nothing is posted.
// Releases, Alt and Ctrl combinations and keys such as Return are left alone.
void mark_untyped(KeyInput* key, uint32_t symbol) {
    if (!key->down || key->alt || key->control) return;
    const WPARAM vk = key->vk;
    const bool character_key = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
                               vk == VK_OEM_MINUS || vk == VK_OEM_PLUS ||
                               (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
                               (vk >= VK_OEM_4 && vk <= VK_OEM_8) || vk == VK_OEM_102;
    if (!character_key) return;
    key->dead = true;
    key->character = (symbol > 32 && symbol < 127) ? static_cast<char>(symbol) : 0;
}

// Call this after a change to a window's update region or visibility. The flag in the window makes
// a repeated call harmless: the count moves by one only when the answer changes, so it cannot drop
// below the windows counted.
void paint_state_changed(Window& w) {
    const bool want = w.has_update && really_visible(w);
    if (want == w.paint_counted) return;
    w.paint_counted = want;
    if (want)
        ++paint_windows;
    else
        --paint_windows;
    recount();
}

// Raw input needs no purge, as it has no window yet. A kept key for this window is made invalid so
// that its character cannot go to a later window with the same handle.
void purge_window_messages(HWND hwnd) {
    for (auto it = posted.begin(); it != posted.end();)
        it = it->hwnd == hwnd ? posted.erase(it) : it + 1;
    if (last_key.msg.hwnd == hwnd) last_key.valid = false;
    recount();
}

void reset_queue() {
    posted.clear();
    input.clear();
    quit_posted = false;
    quit_code = 0;
    paint_windows = 0;
    buttons_down = 0;
    for (bool& k : key_down) k = false;
    shift_held = control_held = alt_held = false;
    last_key = {};
    recount();
}

namespace {
// A new screen starts with the cursor in its middle.
void centre_cursor() {
    cursor_known = true;
    g_cursor_pos =
        POINT{static_cast<INT>(g_screen.width / 2), static_cast<INT>(g_screen.height / 2)};
}
// The variable exists for its initializer, which registers the two functions with the display.
[[maybe_unused]] const bool queue_ends_with_display =
    add_display_service({centre_cursor, reset_queue});
}  // namespace

// ------------------------------------------------------------------ input

void input_key(const KeyInput& key) {
    ensure_display();
    RawInput in;
    in.is_key = true;
    in.key = key;
    in.time = now_ms();
    push_input(in);
}

void input_mouse_move(INT x, INT y) {
    ensure_display();
    // The inner max keeps the upper bound at 0 or more, since std::clamp requires the bounds in
    // order even when the width is 0. On a screen 640 wide, x ends up in 0 to 639.
    x = static_cast<INT>(std::clamp<int>(x, 0, std::max(0, g_screen.width - 1)));
    y = static_cast<INT>(std::clamp<int>(y, 0, std::max(0, g_screen.height - 1)));
    // A "move" to where the cursor is (the window system reports one when a
    // window appears under the pointer) is no move.
    if (x == g_cursor_pos.x && y == g_cursor_pos.y) return;
    g_cursor_pos = POINT{x, y};
    cursor_known = true;
    // Moves that wait are merged into one, as the hardware queue does.
    if (!input.empty() && !input.back().is_key && input.back().mouse_message == WM_MOUSEMOVE) {
        input.back().x = x;
        input.back().y = y;
        input.back().time = now_ms();
        return;
    }
    RawInput in;
    in.mouse_message = WM_MOUSEMOVE;
    in.x = x;
    in.y = y;
    in.buttons = buttons_down;
    in.time = now_ms();
    push_input(in);
}

void input_mouse_button(UINT message, INT x, INT y) {
    if (message < WM_LBUTTONDOWN || message > WM_MBUTTONDBLCLK) return;
    ensure_display();
    // A button somewhere else first moves the cursor there.
    const int cx = std::clamp<int>(x, 0, std::max(0, g_screen.width - 1));
    const int cy = std::clamp<int>(y, 0, std::max(0, g_screen.height - 1));
    // Compared after clamping, as g_cursor_pos is itself clamped. The move is queued before the
    // button changes buttons_down, so it still carries the old buttons.
    if (cx != g_cursor_pos.x || cy != g_cursor_pos.y) input_mouse_move(x, y);
    switch (message) {
        case WM_LBUTTONDOWN:
            buttons_down |= MK_LBUTTON;
            break;
        case WM_LBUTTONUP:
            buttons_down &= ~MK_LBUTTON;
            break;
        case WM_RBUTTONDOWN:
            buttons_down |= MK_RBUTTON;
            break;
        case WM_RBUTTONUP:
            buttons_down &= ~MK_RBUTTON;
            break;
        case WM_MBUTTONDOWN:
            buttons_down |= MK_MBUTTON;
            break;
        case WM_MBUTTONUP:
            buttons_down &= ~MK_MBUTTON;
            break;
        default:
            break;
    }
    // Built after the switch: a press includes its own MK_ bit and a release no longer does, as
    // Win32 programs expect in wParam.
    RawInput in;
    in.mouse_message = message;
    in.x = g_cursor_pos.x;
    in.y = g_cursor_pos.y;
    in.buttons = buttons_down;
    in.time = now_ms();
    push_input(in);
}

// ------------------------------------------------------------------ messages

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = window_of(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Handle 0 is accepted: such a message reaches the message loop, but DispatchMessage has no
    // window to give it to.
    if (hwnd != 0 && !window_of(hwnd)) return FALSE;
    posted.push_back(MSG{hwnd, message, wparam, lparam, now_ms(), g_cursor_pos});
    recount();
    return TRUE;
}

void PostQuitMessage(INT exit_code) {
    quit_posted = true;
    quit_code = exit_code;
    recount();
}

namespace {
[[gnu::noinline]] BOOL peek_slow(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    ++g_poll.peeks;
    // Polling may bring in new input, so waiting is tested after it and not before.
    if (g_poll.due.load(std::memory_order_relaxed)) poll_slow();
    if (g_poll.waiting == 0) return FALSE;
    MSG m;
    if (!find_message(&m, hwnd, first, last, (flags & PM_REMOVE) != 0)) return FALSE;
    if (msg) *msg = m;
    return TRUE;
}
}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    // The engine peeks once per orbit step: when nothing waits and no poll
    // is due, this is all it costs.
    if (nothing_waits()) return FALSE;
    return peek_slow(msg, hwnd, first, last, flags);
}

// Polls, searches and sleeps until a message passes the filter. Messages that do not pass stay
// queued. When wait_for_input reports false, a WM_QUIT with code 0 is made up here so that the
// caller's loop ends.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    MSG m;
    for (;;) {
        poll_slow();
        if (g_poll.waiting && find_message(&m, hwnd, first, last, true)) break;
        if (!wait_for_input()) {
            m = MSG{0, WM_QUIT, 0, 0, now_ms(), g_cursor_pos};
            break;
        }
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
    char c = 0;
    bool dead = false;
    // The kept character is used only if window, message, key and time all agree. A key message
    // that the program made itself, or an older one, gets the US layout character instead.
    if (last_key.valid && last_key.msg.hwnd == msg->hwnd && last_key.msg.message == m &&
        last_key.msg.wParam == msg->wParam && last_key.msg.time == msg->time) {
        c = last_key.character;
        dead = last_key.dead;
    }
    if (!c && !dead) {
        // Alt+key still makes the character of the key, as WM_SYSCHAR.
        c = us_character(msg->wParam, shift_held, control_held && m == WM_KEYDOWN);
    }
    if (!c) return TRUE;
    UINT out;
    if (m == WM_KEYDOWN)
        out = dead ? WM_DEADCHAR : WM_CHAR;
    else
        out = dead ? WM_SYSDEADCHAR : WM_SYSCHAR;
    // find_message looks at posted messages before raw input, so the character arrives before the
    // next key. The cast through unsigned char stops sign extension: a byte of 0xE4 is sent as 228
    // and not as a negative number.
    PostMessage(msg->hwnd, out, static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Answers as of the last key message taken, not the keyboard at this moment, so a handler sees the
// modifiers that belonged to its key. Codes outside 0 to 255 count as up.
INT GetKeyState(INT vk) {
    bool down;
    switch (vk) {
        case VK_SHIFT:
            down = shift_held;
            break;
        case VK_CONTROL:
            down = control_held;
            break;
        case VK_MENU:
            down = alt_held;
            break;
        default:
            down = vk >= 0 && vk < 256 && key_down[vk];
            break;
    }
    return down ? static_cast<INT>(0x8000) : 0;
}

// The stored position is kept, so GetCursorPos goes on answering with the last one.
void cursor_position_unknown() {
    ensure_display();
    cursor_known = false;
}

bool cursor_position_known() {
    return cursor_known;
}

BOOL GetCursorPos(POINT* point) {
    ensure_display();
    if (point) *point = g_cursor_pos;
    return TRUE;
}

}  // namespace w16
