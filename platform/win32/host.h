// The bridge between the Win32 display backend and Windows itself. The
// backend (backend.cpp) speaks the platform's own Windows-3.1-style API
// (platform/win16.h); this side (host.cpp) speaks the real Win32 API
// (<windows.h>). The two headers define the same names differently, so no
// file includes both: everything that crosses is plain C++ here.
//
// One screen window (the saver's topmost pop-up over the whole virtual
// desktop, or a child of the preview window Windows gives) shows an 8-bit
// DIB section whose colour table is the hardware palette, or a 32-bit one
// on truecolour; each frame is one blit. Dialogs without an owner (the
// options, the password dialogs) are pop-ups of their own, each showing a
// 32-bit DIB of its pixels. Only the program's thread calls in here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32host {

enum class ScreenKind {
    none,     // dialogs only
    saver,    // topmost pop-up covering every monitor
    preview,  // child of the given parent window, at its size
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Input and window events, in the order Windows delivered them.
struct Event {
    enum class Kind {
        none,
        key,
        mouse_move,
        button,
        close,
        screen_gone,
        surface_close,
        woken_elsewhere,  // the screen owner's: a follower was woken (tell_owner_of_wake)
    };
    Kind kind = Kind::none;
    // key: the virtual-key code, down or up, the modifiers, and the
    // character the press types (Latin-1, 0 for none).
    uint32_t vk = 0;
    bool down = false;
    bool alt = false, shift = false, control = false;
    char character = 0;
    // mouse: the window's client position; button 1 left, 2 right, 3 middle.
    int x = 0, y = 0;
    int button = 0;
    // A surface's id when the event happened in a surface window; 0 for the
    // screen window.
    uint32_t surface = 0;
};

// The virtual desktop (every monitor), the size of the primary monitor,
// and the refresh rate (Hz, 60 when Windows gives none).
Rect virtual_desktop();
Rect primary_monitor();
int refresh_hz();
// The DPI of the monitor holding most of `area` (96 is 100 %): the
// monitor's own where Windows knows one (8.1 and later), else the system's.
int monitor_dpi(Rect area);
// Every monitor's area on the desktop, the primary one first.
std::vector<Rect> monitors();
// Where the pointer is on the desktop.
void cursor_position(int* x, int* y);

// One saver on every monitor: the screen owner starts this program again
// for each other monitor with `arguments` (the owner's own) and
// "--monitor K", after its screen window is open. The followers live in a
// job that ends them when the owner ends, however it ends. False when one
// could not be started (those that were are ended).
bool start_followers(const std::vector<std::string>& arguments, int count);
// The monitor of a follower that has ended (0: none has), and that
// follower started again.
int ended_follower();
bool restart_follower(int monitor);
void end_followers();
// In a follower: tells the screen owner that this one was woken (the
// owner's screen window gets a woken_elsewhere event), or hands it a key
// (the keyboard is the owner's, as on Windows; an X server without a
// window manager gives it to the window under the pointer). False outside
// a group.
bool tell_owner_of_wake();
bool pass_key_to_owner(const Event& key);
// True when `window` is a window that exists now.
bool window_exists(uint64_t window);
// The client size of `window`; false when there is none.
bool client_size(uint64_t window, int* width, int* height);

// Opens the screen window (black at once). saver: over `area`, taking the
// keyboard unless `keyboard` is false (another monitor's saver); preview:
// a child filling `parent`'s client area. False with Windows' error code.
bool open_screen(ScreenKind kind, uint64_t parent, Rect area, bool keyboard, uint32_t* error);
void close_screen();
// The emulated screen is width x height; palette displays hold one byte a
// pixel (slots), truecolour 0x00BBGGRR words (rgb). `palette` is 256
// 0x00BBGGRR entries, uploaded only when `palette_changed`.
void show_frame(int width, int height, const uint8_t* slots, const uint32_t* rgb,
                const uint32_t* palette, bool pixels_changed, bool palette_changed);
// Where the screen window shows the emulated screen: its client size.
void screen_client(int* width, int* height);
void set_topmost(bool topmost);
void show_cursor(bool visible);
void beep();
// Tells Windows that a saver runs (or no longer does), where it applies.
void screen_saver_running(bool running);

// Surfaces: windows of their own for dialogs, owned by `owner` (0: none),
// at desktop position x, y, each pixel shown as scale x scale.
void show_surface(uint32_t id, int x, int y, int width, int height, int scale, const uint32_t* rgb,
                  const char* title, uint64_t owner);
void close_surface(uint32_t id);

// Takes the next event waiting; false when none waits. Never blocks.
bool next_event(Event* event);
// Sleeps until a message arrives or `ms` pass (less than 0: no limit).
void wait(int ms);

}  // namespace win32host
