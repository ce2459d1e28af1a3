// The emulated display and the seam to the backend that shows it.
//
// The program draws on an emulated screen of the period (vga256 by default,
// or truecolour, or vga16; ZEPHLUME_DISPLAY picks it): a frame buffer of slot
// numbers or RGB values plus, on palette displays, the hardware palette.
// A backend shows that screen somewhere (nowhere, for the renderer and the
// tests; a window or the root window of X11 or Wayland, through SDL2; a
// Windows window; a web page's canvas; or, for a saver with a password,
// shared memory that the guardian holding the screen shows) and feeds host
// input into the message queue. The seam (DisplayBackend) is kept small:
// the frame (present, present_now, refresh_us), input (pump_input,
// wait_input, grab_input), the cursor and the beep, the topmost band, the
// surfaces of dialogs without an owner, and what a host that holds the
// screen for the saver needs (end_accepted, release_screen, and judging
// the password when it holds it). Nothing on it may block the drawing path;
// the platform calls present() itself, from calls the program makes anyway,
// when a frame is due.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win16.h"

namespace w16 {

enum class DisplayKind { vga256, truecolour, vga16 };

// Parses "vga256", "truecolour" (also "truecolor") or "vga16"; false when the
// text is none of them.
bool parse_display_kind(const char* text, DisplayKind* out);

// What a backend is shown of the emulated screen. Palette displays hold one
// byte per pixel (a hardware slot, or a vga16 colour number) and use
// `palette`; truecolour holds 0x00BBGGRR words.
struct FrameView {
    DisplayKind kind;
    int width;
    int height;
    const uint8_t* slots;         // palette displays: width * height bytes, row by row
    const uint32_t* rgb;          // truecolour: width * height words
    const PALETTEENTRY* palette;  // always 256 entries (vga16: its 16, then black)
    uint64_t pixels_version;      // differs from the last frame's when a pixel changed
    uint64_t palette_version;     // changes whenever the hardware palette changes
};

// Raw pixels of the screen for the platform's own drawing (dialogs, message
// boxes): values as the frame holds them (a slot on vga256, a colour number
// on vga16, 0x00BBGGRR on truecolour). Outside the screen reads give 0 and
// writes do nothing; writes change pixels_version.
uint32_t screen_read_raw(INT x, INT y);
void screen_write_raw(INT x, INT y, uint32_t value);
void screen_read_row(INT x, INT y, int count, uint32_t* out);
void screen_write_row(INT x, INT y, int count, const uint32_t* values);
// The RGB a raw value shows now, and the raw value for an RGB colour among
// the colours that never change (the static colours on vga256, so a cycling
// picture palette never recolours the platform's drawing).
COLORREF raw_colour(uint32_t value);
uint32_t raw_value_of(COLORREF rgb);

// Host input goes through these, from a backend or from a test: each makes
// the messages Windows would (WM_KEYDOWN / WM_SYSKEYDOWN / WM_KEYUP for keys,
// WM_MOUSEMOVE and the button messages for the mouse) in the input queue.
// Positions are screen coordinates of the emulated screen.
struct KeyInput {
    WPARAM vk = 0;     // virtual-key code
    bool down = true;  // false: key released
    bool alt = false;  // Alt held (makes WM_SYSKEYDOWN)
    bool shift = false;
    bool control = false;
    char character = 0;  // the character the host's layout gives for this press, 0 if none
    bool dead = false;   // the press is a dead key (makes WM_DEADCHAR)
};
void input_key(const KeyInput& key);
void input_mouse_move(INT x, INT y);
void input_mouse_button(UINT message, INT x, INT y);  // WM_LBUTTONDOWN ... WM_MBUTTONUP
// A host that learns where the pointer is only once it moves over the
// program's window (Wayland) says so at start: the cursor's place is then
// not known until the next input_mouse_move, and the first move is where
// the pointer was, not a move. A new display knows it (the middle).
void cursor_position_unknown();
bool cursor_position_known();

struct SurfaceView;

// Every call on a backend comes from the program's one thread, from inside
// platform calls the program makes anyway (PeekMessage, GetMessage, the
// clock's idle wait, MessageBeep, SetCursor, SetWindowPos); none of them may
// block for longer than it says.
class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    // Shows the frame (the pointers are good only during the call). Called
    // when refresh_us() has passed since the last frame and pixels or the
    // hardware palette changed since then; never more often.
    virtual void present(const FrameView& frame) = 0;
    // The same, called while the program rests in a wait: the frame may be
    // shown before this returns, on the program's thread, as nothing else
    // needs it meanwhile.
    virtual void present_now(const FrameView& frame) { present(frame); }
    // Moves waiting host input into the queue through input_key and
    // friends; may also post (PostQuitMessage, PostMessage). Called at the
    // frame rate and after every wait_input. Must not block.
    virtual void pump_input() = 0;
    // Waits at most `ms` milliseconds (0: not at all; less than 0: for as
    // long as no input comes) and returns as soon as host input is there,
    // sleeping meanwhile. Used when the program waits for a message or rests
    // in a clock wait; the input itself comes with the pump_input that
    // follows. A backend that can bring no input of its own may return
    // after a frame's time instead of waiting without end.
    virtual void wait_input(int ms) = 0;
    // The cursor becomes visible or hidden (called on changes only).
    virtual void show_cursor(bool visible) = 0;
    // One MessageBeep; must not wait for the sound.
    virtual void beep() = 0;
    // Microseconds between presented frames; 0 means never present (and
    // input is never pumped on the frame clock). Read when the display
    // starts and at every poll; it should not change.
    virtual int refresh_us() const = 0;
    // A top-level window entered (true) or left the topmost band.
    virtual void topmost_changed(HWND hwnd, bool topmost) {
        (void)hwnd;
        (void)topmost;
    }
    // A window of its own (see show_surface) is new or changed: paced with
    // present(), only when its version moved. close_surface: it is gone.
    virtual void present_surface(const SurfaceView& surface) { (void)surface; }
    virtual void close_surface(uint32_t id) { (void)id; }
    // The program wants every key and pointer event of the desktop (true:
    // a saver with a password owns the screen) or no longer does. Input
    // other programs make up (sent events) is then ignored too. Backends
    // without a desktop of others have nothing to do.
    virtual void grab_input(bool on) { (void)on; }
    // The saver ends as its user asked and its settings allow (the right
    // password, or none is set): a guardian holding the screen for it may
    // let go. Any other end leaves the screen held.
    virtual void end_accepted() {}
    // The saver's loop has ended: the screen and the input are let go now,
    // before the program waits for anything (idle-priority workers).
    virtual void release_screen() {}
    // A host that holds the stored password itself (a guardian that read
    // it before it took the screen) judges what is typed at wake-up: the
    // saver then asks for the password whatever its own settings say, in
    // a field of password_limit() characters, and password_right() alone
    // says whether it was right (it may wait a few seconds for the answer;
    // when right, the host lets go of the screen).
    virtual bool judges_password() const { return false; }
    // A saver on another monitor than the first, in a group whose first
    // saver asks for the password: true when the host told that one of a
    // wake here (this saver then asks for nothing itself).
    virtual bool pass_wake_on() { return false; }
    virtual int password_limit() const { return 0; }
    virtual bool password_right(const std::string& typed) {
        (void)typed;
        return false;
    }
};

// A window of its own: a dialog or message box without an owner, drawn by
// the dialog manager into pixels of its own instead of the emulated screen.
// Host input inside it is reported at screen position x + local x, y + local y.
struct SurfaceView {
    uint32_t id = 0;   // stable while the surface lives
    HWND hwnd = 0;     // the dialog window (the backend posts WM_CLOSE to it)
    int x = 0, y = 0;  // its place in emulated-screen coordinates
    int width = 0, height = 0;
    const uint32_t* rgb = nullptr;  // 0x00BBGGRR words, row by row
    uint64_t version = 0;           // changes whenever a pixel changes
    const char* title = "";
    int caption_rows = 0;  // rows at its top that move the window when dragged
};
// Adds or updates a surface (by id); the pixels and title it points to must
// stay until the next show_surface of that id or hide_surface. The backend
// sees it at the next frame.
void show_surface(const SurfaceView& surface);
void hide_surface(uint32_t id);

// Asks the backend for all keyboard and pointer input (see
// DisplayBackend::grab_input); called on changes only.
void grab_input(bool on);
// DisplayBackend::end_accepted and release_screen on the running backend.
void end_accepted();
void release_screen();
// DisplayBackend::judges_password, pass_wake_on, password_limit and
// password_right on
// the running backend.
bool host_judges_password();
bool host_passes_wake_on();
int host_password_limit();
bool host_password_right(const std::string& typed);

// Starting the display: the kind and size of the emulated screen and the
// backend that shows it. Without a backend the display is headless.
struct DisplayConfig {
    DisplayKind kind = DisplayKind::vga256;
    int width = 640;
    int height = 480;
};
// The largest screen side accepted; larger requests are cut to it.
constexpr int kMaxScreenSide = 8192;
// Reads ZEPHLUME_DISPLAY (vga256, truecolour, vga16) and ZEPHLUME_RESOLUTION
// ("WIDTHxHEIGHT") into config, leaving what is unset as it is. False, with
// a one-line reason in *error, when a value is set but unreadable (that
// value is then left as it was).
bool display_config_from_env(DisplayConfig* config, std::string* error);
// "640x480" into width and height; false for anything else.
bool parse_resolution(const char* text, int* width, int* height);

// Starts the display (stopping one that runs). Services used before any
// start get a headless vga256 display of 640 x 480.
void start_display(const DisplayConfig& config, std::unique_ptr<DisplayBackend> backend = nullptr);
// Ends the display, all windows (without messages), classes, queued
// messages, GDI objects, cursor and message-box records: the state of a
// fresh process (tests call it between cases). The resource table stays.
void stop_display();
bool display_started();
// The screen as it is now; the pointers stay good until the display stops.
FrameView current_frame();

}  // namespace w16
