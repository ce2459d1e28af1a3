// The emulated screen and the GDI objects drawn on it, shared by the GDI
// sources, the window manager (window device contexts, paint cycles) and the
// display driver (presenting frames, pumping input at the frame rate).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/gdi/poll.h"
#include "platform/kernel/handles.h"
#include "platform/win16.h"

namespace w16 {

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// The emulated screen: one byte per pixel on palette displays (a hardware
// slot on vga256, a colour number 0..15 on vga16), an 0x00BBGGRR word per
// pixel on truecolour, plus the hardware palette of vga256.
struct Screen {
    DisplayKind kind = DisplayKind::vga256;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> slots;
    std::vector<uint32_t> rgb;
    PALETTEENTRY hw[256] = {};
    // Drawing only marks the pixels dirty (a store, no counter chain on the
    // per-pixel path); the version moves when someone looks.
    bool pixels_dirty = false;
    uint64_t pixels_version = 0;
    uint64_t palette_version = 0;
    // The logical palette that owns slots 10 .. 9 + realized_count (vga256).
    HPALETTE realized = 0;
    int realized_count = 0;
};
extern Screen g_screen;
extern bool g_display_started;
extern DisplayBackend* g_backend;

// Starts a headless vga256 display of 640 x 480 when none runs yet, so the
// services work before (or without) an explicit start_display.
void ensure_display();

// The services above the screen (windows, the queue, the cursor, message
// boxes) keep state that lasts as long as the display. Each registers once,
// from a static initialiser, what it does after a display starts and when it
// stops; stop_display runs the stops before the GDI objects and handles go.
struct DisplayService {
    void (*started)() = nullptr;
    void (*stopped)() = nullptr;
};
// Returns true, for use as a static initialiser.
bool add_display_service(const DisplayService& service);

// The static colours of vga256 (slots 0-9 and 246-255) and the sixteen vga16
// colours.
extern const PALETTEENTRY kStaticColours[20];
extern const PALETTEENTRY kVga16Colours[16];
inline int static_slot(int i) {
    return i < 10 ? i : 236 + i;
}

struct Palette {
    std::vector<PALETTEENTRY> entries;
};
struct Brush {
    COLORREF colour = 0;
    bool hollow = false;
    bool stock = false;
};
struct Pen {
    COLORREF colour = 0;
    bool stock = false;
};
struct Font {
    bool stock = false;
};

// A device context: a window's client area (or the whole screen) with the
// objects selected into it. Coordinates given to GDI calls are relative to
// org; drawing is clipped to clip (screen coordinates, right and bottom
// exclusive).
struct Dc {
    bool live = false;
    HWND hwnd = 0;
    int org_x = 0;
    int org_y = 0;
    RECT clip = {0, 0, 0, 0};
    HPALETTE palette = 0;
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    INT rop2 = R2_COPYPEN;
    // vga256: PALETTEINDEX(i) with i < index_count is slot index_base + i
    // (a logical palette is selected); other indices, and every index on the
    // other displays (index_count 0), take the slow path.
    int index_base = 0;
    int index_count = 0;
    // The clip in the DC's own coordinates and where its origin lies in the
    // frame buffer, for the per-pixel path.
    int clip_x = 0, clip_y = 0;
    unsigned clip_w = 0, clip_h = 0;
    ptrdiff_t origin = 0;
    ptrdiff_t stride = 0;
    uint8_t* slots = nullptr;  // palette displays: the frame buffer
};

// Device contexts live in a table of their own, at the handles kDcBase
// and on, so SetPixel finds one without following a pointer.
constexpr HANDLE kDcBase = 0x0100;
constexpr int kMaxDcs = 1024;
extern Dc g_dcs[kMaxDcs];
inline Dc* dc_of(HDC hdc) {
    const unsigned i = static_cast<unsigned>(hdc) - kDcBase;
    if (i >= static_cast<unsigned>(kMaxDcs)) return nullptr;
    Dc* dc = &g_dcs[i];
    return dc->live ? dc : nullptr;
}

// Fixed handles of the stock objects.
constexpr HANDLE kStockBase = 0x0010;  // + the GetStockObject index
inline HANDLE stock_handle(INT index) {
    return static_cast<HANDLE>(kStockBase + index);
}

// Makes a device context for a window (0: the screen) whose coordinates
// start at (org_x, org_y) on the screen and which draws inside `clip` (screen
// coordinates; the window manager works both out from the window), clipped
// further to `clip_client` when given (the DC's own coordinates).
HDC make_dc(HWND hwnd, int org_x, int org_y, RECT clip, const RECT* clip_client);
void free_dc(HDC hdc);
// The value a colour reference stores in a pixel of this DC: a slot or
// colour number on palette displays, 0x00BBGGRR on truecolour.
uint32_t pixel_value(const Dc& dc, COLORREF colour);
// The RGB a stored pixel value shows now.
COLORREF shown_colour(uint32_t value);
void create_stock_objects();
void free_gdi_objects();

// ------------------------------------------------------------- polling
inline uint64_t peek_calls() {
    return g_poll.peeks;
}
// The version of the pixels, moved on when they changed since last asked.
inline uint64_t pixels_version() {
    if (g_screen.pixels_dirty) {
        g_screen.pixels_dirty = false;
        ++g_screen.pixels_version;
    }
    return g_screen.pixels_version;
}
void poll_slow();
// A hook for what must act at chosen calls (scripted input): while one is
// set, every PeekMessage takes the slow path, which calls it.
using PollHook = void (*)();
void set_poll_hook(PollHook hook);
// Asked when GetMessage would wait for ever on a display that can bring no
// input (a script of input may still): true when it made something happen.
using StarveHook = bool (*)();
void set_starve_hook(StarveHook hook);
// GetMessage found nothing: waits for input the way the backend can (a
// frame at most), presenting when due. False when nothing can ever come.
bool wait_for_input();
// Rests in the backend up to ms milliseconds (the clock's idle wait).
void display_idle_wait(int ms);
// Hooks the display into the other services (the clock's idle wait).
void install_display_services();
// Presents now when a frame is due (or always with force) and something
// changed since the last one.
void present_if_due(bool force);

}  // namespace w16
