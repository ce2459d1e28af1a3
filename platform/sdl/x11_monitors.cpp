/*
 * Converts between SDL rectangles and those of platform/x11, and covers in black what no monitor
 * shows. The monitor list is read over a connection that lasts for one call, while the covers use
 * the one SDL opened for the owner's window. As that one is borrowed, the covers must be destroyed
 * before SDL closes it.
 */
#include "platform/sdl/x11_monitors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/x11/monitor_list.h"

namespace w16::sdl {
namespace {

SDL_Rect to_sdl(const zl::x11::MonitorRect& r) {
    return SDL_Rect{r.x, r.y, r.width, r.height};
}

}  // namespace

std::vector<SDL_Rect> x11_monitors() {
    std::vector<SDL_Rect> found;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return found;
    for (const zl::x11::MonitorRect& r : zl::x11::monitor_list(display, DefaultScreen(display)))
        found.push_back(to_sdl(r));
    XCloseDisplay(display);
    return found;
}

int sdl_display_at(int x, int y) {
    const SDL_Point point{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        // The right and bottom edges are outside: with displays at 0 and 1920, each 1920 wide, x =
        // 1920 belongs to the second.
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) return i;
    }
    return 0;
}

void place_windows_by_program(bool on) {
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, on ? "1" : "0");
}

BlackCovers::BlackCovers(SDL_Window* owner, const std::vector<SDL_Rect>& shown) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner == nullptr || SDL_GetWindowWMInfo(owner, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const int screen = DefaultScreen(display);
    std::vector<zl::x11::MonitorRect> drawn;
    for (const SDL_Rect& r : shown) drawn.push_back(zl::x11::MonitorRect{r.x, r.y, r.w, r.h});
    const std::vector<zl::x11::MonitorRect> bare = zl::x11::uncovered_areas(
        drawn, DisplayWidth(display, screen), DisplayHeight(display, screen));
    // display_ is still null here, which turns hide() and the destructor into no-ops.
    if (bare.empty()) return;
    display_ = display;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // Keeps a window manager from moving or framing the covers. It counts only because
    // CWOverrideRedirect is in the mask given to XCreateWindow.
    attributes.override_redirect = True;
    for (const zl::x11::MonitorRect& r : bare) {
        const Window w = XCreateWindow(
            display, RootWindow(display, screen), r.x, r.y, static_cast<unsigned>(r.width),
            static_cast<unsigned>(r.height), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(display, w);
        windows_.push_back(w);
    }
    XFlush(display);
}

BlackCovers::~BlackCovers() {
    if (display_ == nullptr) return;
    Display* display = static_cast<Display*>(display_);
    for (unsigned long w : windows_) XDestroyWindow(display, w);
    XFlush(display);
}

// The windows are only unmapped; they stay in windows_ for the destructor to destroy.
void BlackCovers::hide() {
    if (display_ == nullptr) return;
    Display* display = static_cast<Display*>(display_);
    for (unsigned long w : windows_) XUnmapWindow(display, w);
    XFlush(display);
}

}  // namespace w16::sdl
