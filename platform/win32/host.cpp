// The Win32 side of the display backend (see host.h): windows, DIB sections,
// the message queue. Never includes platform/win16.h.
#include "platform/win32/host.h"

#include <windows.h>

#include "platform/kernel/wide_path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace win32host {
namespace {

// Both classes share window_proc, which tells windows apart by their handles (`screen`,
// `surfaces`) and not by class.
constexpr const char* kScreenClass = "ZephlumeScreen";
constexpr const char* kSurfaceClass = "ZephlumeDialog";

// The screen owner's window, for the followers it starts (in their
// environment); its messages that a follower was woken, and a key a
// follower got (the vk and flags in wParam, the character in lParam).
constexpr const wchar_t* kOwnerVariable = L"ZEPHLUME_MONITOR_OWNER";
// Windows gives the same number for the same string in every process of the session, so owner and
// follower agree on it. It is known only at run time and cannot be a case label in window_proc.
UINT wake_message() {
    static const UINT message = RegisterWindowMessageA("ZephlumeMonitorWoken");
    return message;
}
UINT key_message() {
    static const UINT message = RegisterWindowMessageA("ZephlumeMonitorKey");
    return message;
}
// The flags lie above the low 16 bits, which hold the virtual-key code. Key 0x41 going down with
// Shift held is 0x41 | 0x10000 | 0x40000 = 0x50041.
constexpr WPARAM kKeyDown = 1 << 16, kKeyAlt = 1 << 17, kKeyShift = 1 << 18, kKeyControl = 1 << 19;

// A DIB section and the memory DC it is selected into.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the new DC came with; release() selects it back before the DC is deleted.
    HGDIOBJ old = nullptr;
    // The pixels belong to `bitmap`: the pointer is good only until release().
    void* bits = nullptr;
    int width = 0, height = 0, bits_per_pixel = 0;

    // DIB rows are padded to a multiple of four bytes. At 8 bits a width of 10 gives (10 + 3) & ~3
    // = 12; at 32 bits it gives 40, with no padding.
    int stride() const { return ((width * bits_per_pixel / 8) + 3) & ~3; }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC. The reset
    // to zero sizes makes the next size comparison fail, so that a new DIB is made. An empty Dib
    // passes through unchanged.
    void release() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
        *this = Dib{};
    }
    // Whatever was held before is released first. If the section cannot be created, the sizes stay
    // 0, and the next frame or surface update tries again.
    bool make(int w, int h, int bpp) {
        release();
        // BITMAPINFO declares room for one colour only, while an 8-bit section reads 256. The
        // zeroed table is black until show_frame sets the palette.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = w;
        info.header.biHeight = -h;  // top row first, as the frame holds it
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bpp);
        info.header.biCompression = BI_RGB;
        info.header.biClrUsed = bpp == 8 ? 256 : 0;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                  &bits, nullptr, 0);
        if (!bitmap) return false;
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        width = w;
        height = h;
        bits_per_pixel = bpp;
        return true;
    }
    void blit(HDC target, int to_width, int to_height) const {
        if (!dc) return;
        if (to_width == width && to_height == height) {
            BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        } else {
            // COLORONCOLOR repeats or drops whole pixels instead of blending them, so the picture
            // keeps its exact colours when it is stretched.
            SetStretchBltMode(target, COLORONCOLOR);
            StretchBlt(target, 0, 0, to_width, to_height, dc, 0, 0, width, height, SRCCOPY);
        }
    }
};

// 0x00BBGGRR (a COLORREF of the platform) as a 32-bit DIB pixel, 0x00RRGGBB.
uint32_t dib_pixel(uint32_t bgr) {
    // Red and blue change places and the top byte is cleared: 0x00112233 becomes 0x00332211.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// A dialog's window and its picture. The DIB has the unscaled size and the window is `scale` times
// as large, so paint() does the enlarging.
struct Surface {
    HWND window = nullptr;
    Dib dib;
    int scale = 1;
};

HINSTANCE instance() {
    return GetModuleHandleA(nullptr);
}

// Null while there is no screen window. close_screen clears it before destroying the window, and
// WM_DESTROY clears it when the window goes for another reason.
HWND screen = nullptr;
// Stays `none` until open_screen, so dialogs shown without a screen are not made topmost.
ScreenKind screen_kind = ScreenKind::none;
Dib screen_dib;
bool cursor_hidden = false;
// Keyed by the caller's id. Id 0 must not be used, since surface_of returns 0 for "no surface".
// The order counts too: close_surface gives the keyboard to the highest id left.
std::map<uint32_t, Surface> surfaces;
// Events that window_proc raises while Windows is calling it, when there is no caller to hand them
// to. next_event empties this queue before it looks at new messages.
std::deque<Event> events;

uint32_t surface_of(HWND window) {
    for (auto& [id, s] : surfaces)
        if (s.window == window) return id;
    return 0;
}

// BeginPaint and EndPaint run even for a window that is not known here: they mark the area as
// painted, and without them Windows would send WM_PAINT again and again. A screen without a frame
// yet is filled with black.
void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    if (window == screen) {
        if (screen_dib.dc) {
            screen_dib.blit(dc, client.right, client.bottom);
        } else {
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    } else if (const uint32_t id = surface_of(window)) {
        surfaces[id].dib.blit(dc, client.right, client.bottom);
    }
    EndPaint(window, &ps);
}

// Key and mouse messages for our windows do not get here, as next_event turns them into events
// before dispatch. What arrives is painting, window management and the followers' messages.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // every paint covers the whole client area
        case WM_SETCURSOR:
            // Windows asks again as the mouse moves, and the default answer would bring back the
            // class's arrow; the cursor stays hidden only if this is answered each time.
            if (cursor_hidden && LOWORD(lparam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        // Returning 0 keeps the message from DefWindowProcA, which would destroy the window at
        // once.
        case WM_CLOSE: {
            // The program decides: a dialog is cancelled, the saver ends.
            Event e;
            e.surface = surface_of(window);
            e.kind = e.surface ? Event::Kind::surface_close : Event::Kind::close;
            events.push_back(e);
            return 0;
        }
        case WM_DESTROY:
            // A preview's parent that goes takes its child with it.
            if (window == screen) {
                // Reached only when something other than close_screen destroys the window, because
                // close_screen has already cleared `screen` by then.
                screen = nullptr;
                Event e;
                e.kind = Event::Kind::screen_gone;
                events.push_back(e);
            }
            return 0;
        // Windows uses the low four bits of wparam itself, so they are masked off before the
        // command is compared.
        case WM_SYSCOMMAND:
            // The saver is already running; Windows' own start of it again
            // and the window menu's moves have nothing to do here.
            if ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MOVE) return 0;
            break;
        default:
            if (message == wake_message() && window == screen) {
                Event e;
                e.kind = Event::Kind::woken_elsewhere;
                events.push_back(e);
                return 0;
            }
            if (message == key_message() && window == screen) {
                Event e;
                e.kind = Event::Kind::key;
                // The reverse of the packing in pass_key_to_owner: code in the low 16 bits, flags
                // above it, character in the low byte of lparam.
                e.vk = static_cast<uint32_t>(wparam & 0xFFFF);
                e.down = (wparam & kKeyDown) != 0;
                e.alt = (wparam & kKeyAlt) != 0;
                e.shift = (wparam & kKeyShift) != 0;
                e.control = (wparam & kKeyControl) != 0;
                e.character = static_cast<char>(lparam & 0xFF);
                events.push_back(e);
                return 0;
            }
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void register_classes() {
    // Both open_screen and show_surface call this, in either order; the classes are registered on
    // the first call only.
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kScreenClass;
    RegisterClassA(&wc);
    wc.lpszClassName = kSurfaceClass;
    wc.hbrBackground = nullptr;
    RegisterClassA(&wc);
}

bool modifier(int vk) {
    // The high bit means "down". GetKeyState answers for the moment of the message last taken from
    // the queue, so the modifiers match the key even when it is handled late.
    return (GetKeyState(vk) & 0x8000) != 0;
}

// A key press, with the character TranslateMessage makes of it (the
// WM_CHAR it posts comes right behind).
Event key_event(const MSG& msg) {
    Event e;
    e.kind = Event::Kind::key;
    e.vk = static_cast<uint32_t>(msg.wParam);
    e.down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // Bit 29 of a key message's lParam is set while Alt is held.
    e.alt = (msg.lParam & (1 << 29)) != 0;
    e.shift = modifier(VK_SHIFT);
    e.control = modifier(VK_CONTROL);
    e.surface = surface_of(msg.hwnd);
    if (e.down) {
        TranslateMessage(&msg);
        MSG typed;
        // Taking the character out here lets it travel in the same event as its key. Dead keys and
        // codes of 256 and above leave `character` at its default.
        if (PeekMessageA(&typed, msg.hwnd, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE) &&
            (typed.message == WM_CHAR || typed.message == WM_SYSCHAR) && typed.wParam < 256) {
            e.character = static_cast<char>(typed.wParam);
        }
    }
    return e;
}

Event mouse_event(const MSG& msg) {
    Event e;
    // The two halves of lParam are signed: 0xFFFB is -5, not 65531.
    e.x = static_cast<short>(LOWORD(msg.lParam));
    e.y = static_cast<short>(HIWORD(msg.lParam));
    e.surface = surface_of(msg.hwnd);
    switch (msg.message) {
        case WM_MOUSEMOVE:
            e.kind = Event::Kind::mouse_move;
            return e;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            e.button = 1;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            e.button = 2;
            break;
        // next_event passes on only moves and the left, right and middle buttons, so what is left
        // here is the middle one.
        default:
            e.button = 3;
            break;
    }
    e.kind = Event::Kind::button;
    e.down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
             msg.message == WM_MBUTTONDOWN;
    return e;
}

bool ours(HWND window) {
    // The null test comes first because `screen` may be null too, and a message without a window
    // would otherwise match it.
    return window && (window == screen || surface_of(window) != 0);
}

}  // namespace

// The origin can be negative: with a 1920-pixel monitor to the left of the primary one, x is
// -1920.
Rect virtual_desktop() {
    Rect r;
    r.x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    r.y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    r.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    r.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (r.width <= 0 || r.height <= 0) r = primary_monitor();
    return r;
}

// Windows puts the primary monitor's top left corner at 0, 0, so only its size is asked for.
Rect primary_monitor() {
    Rect r;
    r.width = GetSystemMetrics(SM_CXSCREEN);
    r.height = GetSystemMetrics(SM_CYSCREEN);
    return r;
}

int refresh_hz() {
    HDC dc = GetDC(nullptr);
    const int hz = GetDeviceCaps(dc, VREFRESH);
    ReleaseDC(nullptr, dc);
    // A driver answers 0 or 1 for "the hardware's default rate", which is no usable number; 60
    // stands in for it.
    return hz > 1 ? hz : 60;
}

// Tries the monitor's own DPI first, then the DPI of the whole screen, then 96, which is Windows'
// 100 % scale. A monitor set to 150 % gives 144. The lookup in shcore.dll happens once, and a null
// result is remembered as well.
int monitor_dpi(Rect area) {
    // GetDpiForMonitor is Windows 8.1's (shcore.dll): looked up, not linked.
    using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const DpiForMonitor dpi_for_monitor = [] {
        HMODULE shcore = LoadLibraryA("shcore.dll");
        return shcore ? reinterpret_cast<DpiForMonitor>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    const RECT r{area.x, area.y, area.x + area.width, area.y + area.height};
    UINT x = 0, y = 0;
    constexpr int effective_dpi = 0;  // MDT_EFFECTIVE_DPI: the user's scale setting
    if (dpi_for_monitor &&
        dpi_for_monitor(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), effective_dpi, &x, &y) ==
            S_OK &&
        x > 0)
        return static_cast<int>(x);
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// The primary monitor is put at index 0 and the others follow in the order Windows lists them. The
// list is never empty: if nothing is listed, the primary monitor's size is used.
std::vector<Rect> monitors() {
    std::vector<Rect> found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT area, LPARAM data) -> BOOL {
            auto* list = reinterpret_cast<std::vector<Rect>*>(data);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            // Edges become origin and size: left -1920 and right 0 give x -1920 and width 1920.
            const Rect r{area->left, area->top, area->right - area->left, area->bottom - area->top};
            if (GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY)) {
                list->insert(list->begin(), r);
            } else {
                list->push_back(r);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found.empty()) found.push_back(primary_monitor());
    return found;
}

namespace {

// Holds every follower. Its kill-on-close limit means that when this process ends, however it
// ends, Windows closes the last handle and the followers end too.
HANDLE follower_job = nullptr;
// Owns its process handle, which restart_follower or end_followers closes.
struct Follower {
    int monitor = 0;
    HANDLE process = nullptr;
};
std::vector<Follower> followers;
// Kept from start_followers so that a restarted follower gets the same command line.
std::vector<std::string> follower_arguments;

// One argument as the C run time's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument needs the quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote. There each is doubled and one more
        // escapes the quote itself: one backslash and a quote become three backslashes and a
        // quote. Before other characters they are copied as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // These stand before the closing quote and are doubled so that they do not escape it.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

bool start_follower(int monitor) {
    std::vector<wchar_t> self(32768);
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A result as long as the buffer means that the path was cut off.
    if (n == 0 || n >= self.size()) return false;
    const std::wstring program(self.data(), n);
    std::wstring line = quoted(program);
    for (const std::string& a : follower_arguments) line += L" " + quoted(w16::wide_of(a));
    // CreateProcessW may write into its command line, which is why it gets the buffer of this
    // local string.
    line += L" --monitor " + std::to_wstring(monitor);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so it never runs outside it.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &start, &process))
        return false;
    // A follower outside the job could outlive the owner, so it is ended while still suspended,
    // before it has run any of its code.
    if (!AssignProcessToJobObject(follower_job, process.hProcess)) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return false;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    // The process handle is kept open so that ended_follower can test it.
    followers.push_back(Follower{monitor, process.hProcess});
    return true;
}

}  // namespace

// Call it after open_screen: the window handle put into the environment is the one the followers
// post to. Either all followers run or, when one fails to start, all are ended and the result is
// false. A count below 1 succeeds without creating a job.
bool start_followers(const std::vector<std::string>& arguments, int count) {
    if (count < 1) return true;
    follower_job = CreateJobObjectW(nullptr, nullptr);
    if (!follower_job) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(follower_job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);
    follower_arguments = arguments;
    // Written as a decimal number, which owner_window reads back. The followers inherit it,
    // because CreateProcessW is given no environment of its own.
    SetEnvironmentVariableW(kOwnerVariable,
                            std::to_wstring(reinterpret_cast<uintptr_t>(screen)).c_str());
    // Follower numbers start at 1: a count of 2 starts "--monitor 1" and "--monitor 2".
    for (int k = 1; k <= count; ++k) {
        if (!start_follower(k)) {
            end_followers();
            return false;
        }
    }
    return true;
}

// Only looks and does not wait, as the timeout is 0. The result 0 means that none has ended; a
// follower that has ended is reported on each call until it is restarted or the group ends.
int ended_follower() {
    for (const Follower& f : followers)
        if (WaitForSingleObject(f.process, 0) == WAIT_OBJECT_0) return f.monitor;
    return 0;
}

bool restart_follower(int monitor) {
    for (auto it = followers.begin(); it != followers.end(); ++it) {
        if (it->monitor != monitor) continue;
        CloseHandle(it->process);
        followers.erase(it);
        break;
    }
    // The old entry is gone by now, so if the start fails, ended_follower no longer reports this
    // monitor. After end_followers the job is null and nothing is started.
    return follower_job && start_follower(monitor);
}

// Clearing the job and the list makes a second call do nothing.
void end_followers() {
    if (follower_job) {
        TerminateJobObject(follower_job, 0);
        CloseHandle(follower_job);
        follower_job = nullptr;
    }
    for (const Follower& f : followers) CloseHandle(f.process);
    followers.clear();
}

namespace {

HWND owner_window() {
    wchar_t text[32] = {};
    const DWORD n = GetEnvironmentVariableW(kOwnerVariable, text, 32);
    // 0 means that the variable is not set, and 32 or more that the text did not fit; a 64-bit
    // handle needs at most 20 digits.
    if (n == 0 || n >= 32) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(text, nullptr, 10)));
}

}  // namespace

bool tell_owner_of_wake() {
    const HWND owner = owner_window();
    // Posted, not sent, so the follower does not wait for the owner to handle it. False when there
    // is no owner or its window no longer takes messages.
    return owner != nullptr && PostMessageA(owner, wake_message(), 0, 0) != FALSE;
}

bool pass_key_to_owner(const Event& key) {
    const HWND owner = owner_window();
    const WPARAM flags = (key.down ? kKeyDown : 0) | (key.alt ? kKeyAlt : 0) |
                         (key.shift ? kKeyShift : 0) | (key.control ? kKeyControl : 0);
    // The character goes through unsigned char so that a code such as 0xE9 is not sign-extended
    // into the upper bits of lParam.
    return owner != nullptr && PostMessageA(owner, key_message(), (key.vk & 0xFFFF) | flags,
                                            static_cast<unsigned char>(key.character)) != FALSE;
}

void cursor_position(int* x, int* y) {
    POINT p{0, 0};
    GetCursorPos(&p);
    *x = p.x;
    *y = p.y;
}

bool window_exists(uint64_t window) {
    return window != 0 && IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)));
}

// On false, `width` and `height` are left as they were.
bool client_size(uint64_t window, int* width, int* height) {
    RECT r;
    if (!window_exists(window) ||
        !GetClientRect(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), &r))
        return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}

// `parent` counts only for the preview, `area` and `keyboard` only for the other kinds. `error` is
// written only on failure.
bool open_screen(ScreenKind kind, uint64_t parent, Rect area, bool keyboard, uint32_t* error) {
    register_classes();
    screen_kind = kind;
    if (kind == ScreenKind::preview) {
        HWND host = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
        RECT r{};
        GetClientRect(host, &r);
        screen = CreateWindowExA(0, kScreenClass, "Zephlume Preview", WS_CHILD | WS_VISIBLE, 0, 0,
                                 r.right, r.bottom, host, nullptr, instance(), nullptr);
    } else {
        // A plain pop-up, as Windows' own savers make: a tool window
        // (WS_EX_TOOLWINDOW) would keep it off the taskbar and Alt+Tab,
        // which the saver over everything has no need of, and X window
        // managers under wine give a tool window no keyboard at all.
        // Without the keyboard (another monitor's saver), it is never
        // activated, so that the keyboard stays with the screen owner's.
        screen = CreateWindowExA(keyboard ? 0 : WS_EX_NOACTIVATE, kScreenClass,
                                 "Zephlume ScreenSaver", WS_POPUP, area.x, area.y, area.width,
                                 area.height, nullptr, nullptr, instance(), nullptr);
        if (screen && !keyboard) {
            ShowWindow(screen, SW_SHOWNOACTIVATE);
        } else if (screen) {
            ShowWindow(screen, SW_SHOW);
            SetForegroundWindow(screen);
            SetActiveWindow(screen);
            SetFocus(screen);
        }
    }
    if (!screen) {
        *error = GetLastError();
        return false;
    }
    // Paints at once, so the window is black before the first frame arrives.
    UpdateWindow(screen);
    return true;
}

void close_screen() {
    screen_dib.release();
    if (screen) {
        // `screen` is cleared before the window is destroyed, so that WM_DESTROY does not report a
        // closing we asked for as screen_gone.
        HWND going = screen;
        screen = nullptr;
        DestroyWindow(going);
    }
}

// With `slots` the frame holds 8-bit palette indexes, otherwise `rgb` holds 32-bit colours. The
// DIB is kept between calls, which lets paint() repeat the last frame without the caller.
void show_frame(int width, int height, const uint8_t* slots, const uint32_t* rgb,
                const uint32_t* palette, bool pixels_changed, bool palette_changed) {
    if (!screen) return;
    const int bpp = slots ? 8 : 32;
    if (screen_dib.width != width || screen_dib.height != height ||
        screen_dib.bits_per_pixel != bpp) {
        if (!screen_dib.make(width, height, bpp)) return;
        // A new DIB has neither pixels nor palette, so both are filled in whatever the caller says
        // has changed.
        pixels_changed = true;
        palette_changed = true;
    }
    // When only the palette changes, the stored indexes stay and the new colour table alone
    // recolours the picture in the blit below.
    if (bpp == 8 && palette_changed && palette) {
        RGBQUAD table[256];
        for (int i = 0; i < 256; ++i) {
            table[i].rgbRed = static_cast<BYTE>(palette[i] & 0xFF);
            table[i].rgbGreen = static_cast<BYTE>((palette[i] >> 8) & 0xFF);
            table[i].rgbBlue = static_cast<BYTE>((palette[i] >> 16) & 0xFF);
            table[i].rgbReserved = 0;
        }
        SetDIBColorTable(screen_dib.dc, 0, 256, table);
    }
    if (pixels_changed) {
        // GDI may still hold drawing calls back in a batch; they must be finished before the DIB's
        // memory is written directly.
        GdiFlush();
        auto* out = static_cast<uint8_t*>(screen_dib.bits);
        const int stride = screen_dib.stride();
        for (int y = 0; y < height; ++y) {
            if (bpp == 8) {
                // Copied row by row because only the target is padded: at width 10, row 2 starts
                // at byte 20 in `slots` and at byte 24 in the DIB.
                std::memcpy(out + static_cast<size_t>(y) * stride,
                            slots + static_cast<size_t>(y) * width, static_cast<size_t>(width));
            } else {
                auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * stride);
                const uint32_t* in = rgb + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) row[x] = dib_pixel(in[x]);
            }
        }
    }
    HDC dc = GetDC(screen);
    RECT client;
    GetClientRect(screen, &client);
    screen_dib.blit(dc, client.right, client.bottom);
    ReleaseDC(screen, dc);
}

void screen_client(int* width, int* height) {
    // Without a screen window the size comes out as 0 x 0.
    RECT r{};
    if (screen) GetClientRect(screen, &r);
    *width = r.right;
    *height = r.bottom;
}

void set_topmost(bool topmost) {
    if (!screen || screen_kind != ScreenKind::saver) return;
    // The zeros for position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
    // stacking order changes.
    SetWindowPos(screen, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void show_cursor(bool visible) {
    // The flag makes WM_SETCURSOR keep the choice on later mouse moves, while SetCursor below
    // applies it now.
    cursor_hidden = !visible;
    if (!visible) {
        SetCursor(nullptr);
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
}

void beep() {
    MessageBeep(MB_OK);
}

void screen_saver_running(bool running) {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

void show_surface(uint32_t id, int x, int y, int width, int height, int scale, const uint32_t* rgb,
                  const char* title, uint64_t owner) {
    register_classes();
    // This adds an empty entry for a new id, which is erased again below if its window cannot be
    // made.
    Surface& s = surfaces[id];
    const bool fresh = s.window == nullptr;
    if (fresh) {
        HWND owner_window =
            window_exists(owner) ? reinterpret_cast<HWND>(static_cast<uintptr_t>(owner)) : nullptr;
        // No frame: the dialog draws its own caption. Over the saver it must
        // stay above the saver's window.
        const DWORD ex = screen_kind == ScreenKind::saver ? WS_EX_TOPMOST : 0;
        s.window = CreateWindowExA(ex, kSurfaceClass, title, WS_POPUP, x, y, width * scale,
                                   height * scale, owner_window, nullptr, instance(), nullptr);
        if (!s.window) {
            surfaces.erase(id);
            return;
        }
    } else {
        SetWindowTextA(s.window, title);
        // The window follows its new place and size but keeps its position in the stack and does
        // not take the activation.
        SetWindowPos(s.window, nullptr, x, y, width * scale, height * scale,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    s.scale = scale;
    if (s.dib.width != width || s.dib.height != height) s.dib.make(width, height, 32);
    if (s.dib.bits) {
        GdiFlush();
        auto* out = static_cast<uint32_t*>(s.dib.bits);
        // One loop over the whole picture is enough, as rows of 32-bit pixels have no padding.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) out[i] = dib_pixel(rgb[i]);
    }
    // Only a new dialog takes the keyboard; redrawing an older one must not pull it away from a
    // dialog opened later.
    if (fresh) {
        ShowWindow(s.window, SW_SHOW);
        SetForegroundWindow(s.window);
        SetFocus(s.window);
    }
    InvalidateRect(s.window, nullptr, FALSE);
    UpdateWindow(s.window);
}

void close_surface(uint32_t id) {
    auto it = surfaces.find(id);
    if (it == surfaces.end()) return;
    HWND window = it->second.window;
    it->second.dib.release();
    // The entry goes before the window does, so messages sent during DestroyWindow no longer find
    // a surface.
    surfaces.erase(it);
    DestroyWindow(window);
    // The keyboard goes back to the window beneath.
    if (!surfaces.empty()) {
        SetForegroundWindow(surfaces.rbegin()->second.window);
        SetFocus(surfaces.rbegin()->second.window);
    } else if (screen && screen_kind == ScreenKind::saver) {
        SetFocus(screen);
    }
}

// Returns one event, or false when nothing is waiting. Messages that give no event directly are
// dispatched, and the loop then looks at `events` again, since window_proc may have added one.
bool next_event(Event* event) {
    for (;;) {
        if (!events.empty()) {
            *event = events.front();
            events.pop_front();
            return true;
        }
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
        switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYUP:
                // Our keys are not dispatched, so DefWindowProcA does not act on them: Alt+F4
                // reaches the program as a key and does not close the window.
                if (ours(msg.hwnd)) {
                    *event = key_event(msg);
                    return true;
                }
                break;
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
                if (ours(msg.hwnd)) {
                    *event = mouse_event(msg);
                    return true;
                }
                break;
            default:
                break;
        }
        DispatchMessageA(&msg);
    }
}

void wait(int ms) {
    // A message sent from elsewhere can run window_proc inside PeekMessageA, and next_event then
    // returns false with an event already queued. Sleeping here would delay that event.
    if (!events.empty()) return;
    // A negative `ms` waits without limit. MWMO_INPUTAVAILABLE also wakes for input that was
    // already in the queue before the call, not only for new input.
    MsgWaitForMultipleObjectsEx(0, nullptr, ms < 0 ? INFINITE : static_cast<DWORD>(ms), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

}  // namespace win32host
