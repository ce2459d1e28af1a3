// Starting and stopping the emulated display, and the frame clock that
// presents it through the backend from calls the program makes anyway.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/gdi/frame_alarm.h"
#include "platform/gdi/state.h"
#include "platform/headless/headless.h"
#include "platform/kernel/clock.h"

namespace w16 {

Screen g_screen;
bool g_display_started = false;
DisplayBackend* g_backend = nullptr;
PollState g_poll;

namespace {

// Never destroyed by the static shutdown: a program that ends without
// stop_display (exit() from anywhere) must not have a backend talk to a
// display that may be gone by then.
std::unique_ptr<DisplayBackend>& backend_owner = *new std::unique_ptr<DisplayBackend>;
struct ShownSurface {
    SurfaceView view;
    uint64_t presented = ~0ull;
};
std::vector<ShownSurface> surfaces;
PollHook poll_hook = nullptr;
StarveHook starve_hook = nullptr;
// Filled before main by the services that link in (constant-initialised, so
// their registrations never run before it exists).
DisplayService services[8];
int service_count = 0;

// The program rests in a wait for as long as one of these lives.
struct Resting {
    Resting() { frame_alarm_rest(); }
    ~Resting() { frame_alarm_wake(); }
    Resting(const Resting&) = delete;
    Resting& operator=(const Resting&) = delete;
};

void settle_due() {
    g_poll.due.store(poll_hook ? 1 : 0, std::memory_order_relaxed);
}
uint64_t last_present_us = 0;  // when the last frame was shown
uint64_t last_pump_us = 0;     // when host input was last taken on the frame clock
uint64_t presented_pixels = ~0ull;
uint64_t presented_palette = ~0ull;
int refresh_us = 0;  // the backend's, read when the display starts
// On a display that never presents: the palette last seen by
// palette_frame_free() and the tick it was first seen on.
uint64_t seen_palette = ~0ull;
int32_t seen_palette_tick = 0;

uint64_t monotonic_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);  // vDSO: no system call
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void reset_hardware_palette() {
    for (auto& e : g_screen.hw) e = PALETTEENTRY{0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) g_screen.hw[static_slot(i)] = kStaticColours[i];
}

}  // namespace

const PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

const PALETTEENTRY kVga16Colours[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

bool parse_display_kind(const char* text, DisplayKind* out) {
    if (!text) return false;
    DisplayKind k;
    if (std::strcmp(text, "vga256") == 0)
        k = DisplayKind::vga256;
    else if (std::strcmp(text, "truecolour") == 0 || std::strcmp(text, "truecolor") == 0)
        k = DisplayKind::truecolour;
    else if (std::strcmp(text, "vga16") == 0)
        k = DisplayKind::vga16;
    else
        return false;
    if (out) *out = k;
    return true;
}

bool parse_resolution(const char* text, int* width, int* height) {
    if (!text) return false;
    // Blanks around the whole are no part of it (" 640x480 " is 640x480);
    // inside it only digits and the "x".
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const char* p = text;
    while (blank(*p)) ++p;
    const char* end = p + std::strlen(p);
    while (end > p && blank(end[-1])) --end;
    const auto number = [&p, end](long* value) {
        const char* first = p;
        *value = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (*value <= kMaxScreenSide) *value = *value * 10 + (*p - '0');
        }
        return p > first;
    };
    long w = 0, h = 0;
    if (!number(&w) || p == end || (*p != 'x' && *p != 'X')) return false;
    ++p;
    if (!number(&h) || p != end) return false;
    if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool display_config_from_env(DisplayConfig* config, std::string* error) {
    bool ok = true;
    if (const char* kind = std::getenv("ZEPHLUME_DISPLAY"); kind && *kind) {
        if (!parse_display_kind(kind, &config->kind)) {
            ok = false;
            if (error)
                *error = std::string("ZEPHLUME_DISPLAY \"") + kind +
                         "\" is not vga256, truecolour or vga16";
        }
    }
    if (const char* res = std::getenv("ZEPHLUME_RESOLUTION"); res && *res) {
        if (!parse_resolution(res, &config->width, &config->height)) {
            if (ok && error)
                *error = std::string("ZEPHLUME_RESOLUTION \"") + res +
                         "\" is not WIDTHxHEIGHT (1 to " + std::to_string(kMaxScreenSide) + ")";
            ok = false;
        }
    }
    return ok;
}

void start_display(const DisplayConfig& config, std::unique_ptr<DisplayBackend> backend) {
    if (g_display_started) stop_display();
    g_screen = Screen{};
    g_screen.kind = config.kind;
    g_screen.width = std::max(1, std::min(config.width, kMaxScreenSide));
    g_screen.height = std::max(1, std::min(config.height, kMaxScreenSide));
    const size_t n = static_cast<size_t>(g_screen.width) * static_cast<size_t>(g_screen.height);
    if (config.kind == DisplayKind::truecolour)
        g_screen.rgb.assign(n, 0);
    else
        g_screen.slots.assign(n, 0);
    reset_hardware_palette();
    backend_owner = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
    g_backend = backend_owner.get();
    g_display_started = true;
    refresh_us = g_backend->refresh_us();
    if (refresh_us > 0) frame_alarm_start(std::max(1000, std::min(refresh_us / 4, 999999)));
    g_poll.waiting = 0;
    g_poll.peeks = 0;
    settle_due();
    last_present_us = last_pump_us = monotonic_us();  // the first frame is one period away
    presented_pixels = presented_palette = seen_palette = ~0ull;
    for (int i = 0; i < service_count; ++i)
        if (services[i].started) services[i].started();
    create_stock_objects();
    install_display_services();
}

void stop_display() {
    frame_alarm_stop();
    refresh_us = 0;
    set_idle_waiter(nullptr);
    for (int i = 0; i < service_count; ++i)
        if (services[i].stopped) services[i].stopped();
    free_gdi_objects();
    reset_handles();
    surfaces.clear();
    backend_owner.reset();
    g_backend = nullptr;
    g_screen = Screen{};
    g_display_started = false;
}

bool display_started() {
    return g_display_started;
}

void ensure_display() {
    if (!g_display_started) start_display(DisplayConfig{});
}

FrameView current_frame() {
    FrameView f{};
    f.kind = g_screen.kind;
    f.width = g_screen.width;
    f.height = g_screen.height;
    f.slots = g_screen.slots.empty() ? nullptr : g_screen.slots.data();
    f.rgb = g_screen.rgb.empty() ? nullptr : g_screen.rgb.data();
    // Always 256 entries: vga16 gets its sixteen colours and black after.
    static const struct Vga16Table {
        PALETTEENTRY e[256] = {};
        Vga16Table() {
            for (int i = 0; i < 16; ++i) e[i] = kVga16Colours[i];
        }
    } vga16_table;
    f.palette = g_screen.kind == DisplayKind::vga16 ? vga16_table.e : g_screen.hw;
    f.pixels_version = pixels_version();
    f.palette_version = g_screen.palette_version;
    return f;
}

bool add_display_service(const DisplayService& service) {
    if (service_count == static_cast<int>(std::size(services))) std::abort();
    services[service_count++] = service;
    return true;
}

void set_poll_hook(PollHook hook) {
    poll_hook = hook;
    settle_due();
}

void set_starve_hook(StarveHook hook) {
    starve_hook = hook;
}

namespace {

// Presents when a frame is due (or always with force) and something changed
// since the last one; takes host input once a frame period. `resting`: the
// program waits, so the backend may show the frame on this thread.
void present_frame(bool force, bool resting) {
    if (!g_backend) return;
    const int refresh = g_backend->refresh_us();
    if (refresh <= 0) return;
    const uint64_t now = monotonic_us();
    const uint64_t period = static_cast<uint64_t>(refresh);
    const bool frame_due = force || now - last_present_us >= period;
    if (!frame_due && now - last_pump_us < period) return;
    last_pump_us = now;
    g_backend->pump_input();
    if (!g_display_started || !frame_due) return;
    // The frame clock runs from the last frame shown: a change after a
    // still while goes out at once.
    if (pixels_version() != presented_pixels || g_screen.palette_version != presented_palette) {
        last_present_us = now;
        presented_pixels = pixels_version();
        presented_palette = g_screen.palette_version;
        if (resting)
            g_backend->present_now(current_frame());
        else
            g_backend->present(current_frame());
    }
    for (ShownSurface& s : surfaces)
        if (s.view.version != s.presented) {
            last_present_us = now;
            s.presented = s.view.version;
            g_backend->present_surface(s.view);
        }
}

// Something changed since the last frame: the next one will show it.
bool frame_pending() {
    if (pixels_version() != presented_pixels || g_screen.palette_version != presented_palette)
        return true;
    for (const ShownSurface& s : surfaces)
        if (s.view.version != s.presented) return true;
    return false;
}

// Milliseconds from now to `until_us`, rounded up; 0 when it has passed.
int ms_until(uint64_t until_us) {
    const uint64_t now = monotonic_us();
    return until_us > now ? static_cast<int>((until_us - now + 999) / 1000) : 0;
}

// Rests in the backend until host input arrives, `end_us` passes (0: no
// end), or, when something changed since the last frame, the next frame is
// due; that frame is then presented. False when the rest ended for input.
bool rest_until(uint64_t end_us) {
    const uint32_t before = g_poll.waiting;
    Resting resting;
    for (;;) {
        present_frame(false, true);
        if (g_poll.waiting != before) return false;
        const uint64_t now = monotonic_us();
        if (end_us != 0 && now >= end_us) return true;
        uint64_t until = end_us;
        if (frame_pending()) {
            const uint64_t due = last_present_us + static_cast<uint64_t>(refresh_us);
            if (until == 0 || due < until) until = due;
        }
        g_backend->wait_input(until == 0 ? -1 : std::max(1, ms_until(until)));
        g_backend->pump_input();
        if (g_poll.waiting != before) return false;
        // A wait without an end returns after input or a frame.
        if (end_us == 0 && until == 0) return true;
    }
}

}  // namespace

void present_if_due(bool force) {
    present_frame(force, false);
}

bool palette_frame_free() {
    if (virtual_clock_active() || !g_display_started) return true;
    if (refresh_us > 0) return g_screen.palette_version == presented_palette;
    if (g_screen.palette_version != seen_palette) {
        seen_palette = g_screen.palette_version;
        seen_palette_tick = clock_ticks();
    }
    return clock_ticks() != seen_palette_tick;
}

void wait_palette_frame() {
    if (palette_frame_free()) return;
    if (refresh_us <= 0) {
        clock_idle();
        return;
    }
    // A frame shows the palette once it is due; a rest ends with that frame.
    while (!palette_frame_free()) {
        const uint64_t due = last_present_us + static_cast<uint64_t>(refresh_us);
        if (!rest_until(std::max(due, monotonic_us() + 1))) return;
    }
}

void show_surface(const SurfaceView& surface) {
    for (ShownSurface& s : surfaces)
        if (s.view.id == surface.id) {
            s.view = surface;
            return;
        }
    surfaces.push_back({surface, ~0ull});
}

void hide_surface(uint32_t id) {
    for (auto it = surfaces.begin(); it != surfaces.end(); ++it)
        if (it->view.id == id) {
            surfaces.erase(it);
            if (g_backend) g_backend->close_surface(id);
            return;
        }
}

void poll_slow() {
    settle_due();
    if (poll_hook) poll_hook();
    present_if_due(false);
}

bool wait_for_input() {
    if (!g_backend) return false;
    const uint32_t before = g_poll.waiting;
    if (g_backend->refresh_us() > 0) {
        rest_until(0);
        return true;
    }
    g_backend->wait_input(0);
    g_backend->pump_input();
    if (g_poll.waiting != before) return true;
    if (starve_hook && starve_hook()) return true;
    std::fprintf(stderr, "zephlume: GetMessage waits for input that cannot come; loop ended\n");
    return false;
}

void install_display_services() {
    set_idle_waiter(display_idle_wait);
}

// The clock's idle wait: rests in the backend until input or the end of the
// wait, presenting the frames that come due on the way.
void display_idle_wait(int ms) {
    if (!g_backend) return;
    if (g_backend->refresh_us() <= 0) {
        g_backend->wait_input(ms);
        g_backend->pump_input();
        return;
    }
    rest_until(monotonic_us() + static_cast<uint64_t>(ms > 0 ? ms : 0) * 1000u + 1);
}

}  // namespace w16
