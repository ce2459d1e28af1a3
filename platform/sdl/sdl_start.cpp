// Opening the real display for the SDL backend (sdl_backend.h): SDL's
// hints for a saver, the video driver (natively Wayland in a Wayland
// session, X11 otherwise), where the saver shows (in its host's window, or
// on its monitor, the screen owner with a follower on each other monitor
// and black over what no monitor shows), the emulated screen's size, and
// the backend made over them (sdl_backend_object.h).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dialog_scale.h"
#include "platform/sdl/display_link.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/host_window.h"
#include "platform/sdl/monitor_group.h"
#include "platform/sdl/scanout.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_backend_object.h"
#include "platform/sdl/x11_monitors.h"
#include "platform/sdl/x_faults.h"

namespace w16 {
namespace {

// Which of `monitors` the pointer is on (the first when none).
int monitor_under_pointer(const std::vector<SDL_Rect>& monitors) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    const SDL_Point pointer{gx, gy};
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (SDL_PointInRect(&pointer, &monitors[i])) return static_cast<int>(i);
    }
    return 0;
}

// SDL's displays, as the monitors of a display server other than X.
std::vector<SDL_Rect> sdl_displays() {
    std::vector<SDL_Rect> found;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) break;
        found.push_back(bounds);
    }
    return found;
}

int refresh_us_of(int display) {
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    return 1000000 / hz;
}

bool set_in_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

void set_default_hint(const char* name, const char* value) {
    SDL_SetHintWithPriority(name, value, SDL_HINT_DEFAULT);
}

std::string sdl_error(const char* what) {
    std::string text = what;
    const char* detail = SDL_GetError();
    if (detail != nullptr && *detail != 0) text += std::string(": ") + detail;
    return text;
}

// The emulated screen's size on an output of out_w x out_h.
void choose_size(const DisplayConfig& asked, int out_w, int out_h, DisplayConfig* config) {
    config->kind = asked.kind;
    config->width = std::min(out_w, kMaxScreenSide);
    config->height = std::min(out_h, kMaxScreenSide);
    if (asked.width <= 0 || asked.height <= 0) return;
    if (asked.width <= out_w && asked.height <= out_h) {
        config->width = asked.width;
        config->height = asked.height;
        return;
    }
    std::fprintf(stderr,
                 "zephlume: the screen asked for (%dx%d) is larger than the real one (%dx%d); "
                 "using %dx%d\n",
                 asked.width, asked.height, out_w, out_h, config->width, config->height);
}

// SDL's hints for a saver's windows, before SDL starts.
void set_saver_hints() {
    // The native X framebuffer (shared memory) is the fastest way to get a
    // frame on the screen without a GPU context; an environment setting of
    // the same name still wins.
    set_default_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A screen saver must not vanish when something else takes the focus.
    set_default_hint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    set_default_hint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    set_default_hint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    set_default_hint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    // Borderless windows need no decorations drawn by a library of SDL's,
    // which would only complain on standard error where it is missing.
    set_default_hint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // A saver never holds off the desktop's idle timers (SDL's default
    // inhibits them while a window shows): the locker and the power
    // settings go on counting while it draws.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
}

// Starts SDL's video on the session's display; its link, or null with the
// reason in start->error.
sdl::DisplayLink* open_video(SdlStart* start) {
    // SDL would fall back to an invisible screen of its own; a saver without
    // a display has nothing to show on.
    const bool asked_driver = set_in_env("SDL_VIDEODRIVER");
    if (!asked_driver && !set_in_env("DISPLAY") && !set_in_env("WAYLAND_DISPLAY")) {
        start->error = "no display to show on (DISPLAY is not set)";
        return nullptr;
    }
    // In a Wayland session its own display, natively; the X display
    // otherwise (or when the compositor cannot be reached: XWayland's).
    // Asking for a driver outright spares the other's complaints on
    // standard error.
    bool opened = false;
    if (!asked_driver && set_in_env("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!opened) {
        if (!asked_driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The X error handlers go in before SDL opens the X display; they
        // do nothing for another driver.
        if (asked_driver || set_in_env("DISPLAY")) sdl::x11_link();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            start->error = sdl_error("cannot open the display");
            return nullptr;
        }
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!asked_driver && (driver == "offscreen" || driver == "dummy")) {
        start->error = "cannot open the display (no X11 or Wayland display could be reached)";
        SDL_Quit();
        return nullptr;
    }
    sdl::DisplayLink* const link = driver == "x11" ? sdl::x11_link() : sdl::wayland_link();
    if (!link->is_x11()) {
        // No native framebuffer there: the window's surface is a texture
        // SDL draws with GL (shown from the program's thread alone). On X11
        // that would replace MIT-SHM and end the saver at once.
        set_default_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }
    return link;
}

// Where the saver's window is on the real desktop, and what its group shows.
struct Placement {
    SDL_Window* screen = nullptr;
    bool embedded = false;  // the host's window
    int refresh_us = 1000000 / 60;
    int out_w = 0;
    int out_h = 0;
    SDL_Rect bounds{0, 0, 0, 0};
    int own_monitor = -1;  // of monitor_count, for the full-screen saver
    int monitor_count = 0;
    std::vector<SDL_Rect> shown;  // the monitors the full-screen saver's group draws on
};

// The saver in the window its host gave (`foreign`; `host_error`: why that
// window could not be found). False, with the reason in *error, when it
// cannot draw there.
bool place_in_host_window(uint64_t foreign, std::string host_error, Placement* p,
                          std::string* error) {
    if (foreign != 0) {
        p->screen =
            SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(foreign)));
        // A window gone since it was looked for: SDL takes it for one (its
        // questions about it fail with X errors it does not look at).
        if (p->screen != nullptr && sdl::x_window_missing(foreign)) {
            SDL_DestroyWindow(p->screen);
            p->screen = nullptr;
            char text[64];
            std::snprintf(text, sizeof text, "there is no window 0x%llx to draw into",
                          static_cast<unsigned long long>(foreign));
            host_error = text;
        }
    }
    if (p->screen == nullptr) {
        *error =
            !host_error.empty()
                ? host_error
                : sdl_error(("cannot draw into the window " + std::to_string(foreign)).c_str());
        return false;
    }
    p->embedded = true;
    SDL_GetWindowSize(p->screen, &p->out_w, &p->out_h);
    const int display = std::max(0, SDL_GetWindowDisplayIndex(p->screen));
    p->refresh_us = refresh_us_of(display);
    SDL_GetWindowPosition(p->screen, &p->bounds.x, &p->bounds.y);
    return true;
}

// The saver on its monitor, or the dialogs' emulated screen on the
// pointer's. False, with the reason in *error, when there is none.
bool place_on_monitor(SdlMode mode, sdl::DisplayLink* link, Placement* p, std::string* error) {
    // A saver of a group on several monitors: the owner on the first,
    // each follower on its own (monitor_group.h). On X the monitors are
    // the server's own (x11_monitors.h), SDL's displays elsewhere.
    const bool on_x = mode == SdlMode::saver && link->is_x11();
    std::vector<SDL_Rect> monitors = on_x ? sdl::x11_monitors() : std::vector<SDL_Rect>{};
    if (monitors.empty()) monitors = sdl_displays();
    const int count = static_cast<int>(monitors.size());
    const int follower = sdl::follower_monitor();
    if (mode == SdlMode::saver && follower >= count) {
        *error = "there is no monitor " + std::to_string(follower);
        return false;
    }
    if (count == 0) {
        *error = sdl_error("cannot read the size of the screen");
        return false;
    }
    p->own_monitor = follower >= 0 ? follower
                     : mode == SdlMode::saver && sdl::leads_monitors()
                         ? 0
                         : monitor_under_pointer(monitors);
    p->monitor_count = count;
    p->bounds = monitors[static_cast<size_t>(p->own_monitor)];
    // A saver on its own (it leads no group) shows only its monitor.
    p->shown = sdl::leads_monitors() ? monitors : std::vector<SDL_Rect>{p->bounds};
    p->out_w = p->bounds.w;
    p->out_h = p->bounds.h;
    p->refresh_us =
        refresh_us_of(on_x ? sdl::sdl_display_at(p->bounds.x, p->bounds.y) : p->own_monitor);
    if (on_x) {
        // Exactly on its monitor, and nothing of a window manager's over it.
        sdl::place_windows_by_program(true);
        p->screen = SDL_CreateWindow("Zephlume ScreenSaver", p->bounds.x, p->bounds.y, p->bounds.w,
                                     p->bounds.h, SDL_WINDOW_BORDERLESS);
        sdl::place_windows_by_program(false);
    } else if (mode == SdlMode::saver) {
        p->screen =
            SDL_CreateWindow("Zephlume ScreenSaver", p->bounds.x, p->bounds.y, p->bounds.w,
                             p->bounds.h, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    }
    if (mode == SdlMode::saver) {
        if (p->screen == nullptr) {
            *error = sdl_error("cannot open the saver's window");
            return false;
        }
    }
    return true;
}

// The full-screen saver's group: black over what no monitor shows (the
// screen owner's, on X) and a follower on each other monitor.
std::unique_ptr<sdl::BlackCovers> start_group(SdlMode mode, sdl::DisplayLink* link,
                                              const Placement& p) {
    std::unique_ptr<sdl::BlackCovers> covers;
    if (p.screen != nullptr && !p.embedded && mode == SdlMode::saver) {
        if (link->is_x11()) {
            if (sdl::follower_monitor() < 0)
                covers = std::make_unique<sdl::BlackCovers>(p.screen, p.shown);
            sdl::start_followers(p.own_monitor, p.monitor_count);
        } else {
            sdl::start_followers(std::max(0, SDL_GetWindowDisplayIndex(p.screen)),
                                 SDL_GetNumVideoDisplays());
        }
    }
    return covers;
}

}  // namespace

SdlStart make_sdl_backend(SdlMode mode, const DisplayConfig& asked) {
    SdlStart start;
    set_saver_hints();
    sdl::DisplayLink* const link = open_video(&start);
    if (link == nullptr) return start;

    std::string host_error;
    const uint64_t foreign = sdl::host_window(&host_error);
    if (std::string visual_error;
        link->is_x11() && host_error.empty() && !sdl::prepare_x_visual(foreign, &visual_error)) {
        start.error = visual_error;
        SDL_Quit();
        return start;
    }
    Placement p;
    const bool placed = mode == SdlMode::saver && (foreign != 0 || !host_error.empty())
                            ? place_in_host_window(foreign, host_error, &p, &start.error)
                            : place_on_monitor(mode, link, &p, &start.error);
    if (!placed) {
        SDL_Quit();
        return start;
    }
    // Dialogs on their own: on an emulated screen as much smaller than the
    // monitor as they are drawn larger.
    const int scale = mode == SdlMode::dialogs ? dialog_scale(p.out_w, p.out_h) : 1;
    choose_size(asked, p.out_w / scale, p.out_h / scale, &start.config);

    if (p.screen != nullptr) {
        if (link->is_x11()) sdl::watch_window(p.screen);
        // Black at once, before the first frame.
        if (SDL_Surface* surface = SDL_GetWindowSurface(p.screen)) {
            SDL_FillRect(surface, nullptr, 0);
            SDL_UpdateWindowSurface(p.screen);
        }
    }

    // Where the pointer is, so the first move is not taken for a jump.
    start.cursor_known = link->knows_pointer_at_start();
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    const sdl::ScreenFit fit =
        sdl::fit_screen(start.config.width, start.config.height, p.out_w, p.out_h);
    start.cursor = sdl::output_to_screen(fit, start.config.width, start.config.height,
                                         gx - p.bounds.x, gy - p.bounds.y);
    std::unique_ptr<sdl::BlackCovers> covers = start_group(mode, link, p);

    const SDL_Point origin{p.bounds.x + std::max(0, (p.out_w - scale * start.config.width) / 2),
                           p.bounds.y + std::max(0, (p.out_h - scale * start.config.height) / 2)};
    start.backend = std::make_unique<sdl::SdlBackend>(
        link, p.screen, p.embedded, start.config.width, start.config.height, p.refresh_us, origin,
        scale, std::move(covers));
    return start;
}

bool start_sdl_display(SdlMode mode, const DisplayConfig& asked) {
    sdl::install_end_signals();
    SdlStart start = make_sdl_backend(mode, asked);
    if (!start.backend) {
        std::fprintf(stderr, "zephlume: %s\n", start.error.c_str());
        return false;
    }
    start_display(start.config, std::move(start.backend));
    if (start.cursor_known) {
        input_mouse_move(start.cursor.x, start.cursor.y);
    } else {
        cursor_position_unknown();
    }
    return true;
}

}  // namespace w16
