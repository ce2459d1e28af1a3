// The Wayland display link. SDL takes a broken connection (the compositor
// gone) for a request to quit; here it ends the program as a lost X server
// does: one line, exit code 1. No thread but the program's touches the
// window: SDL's Wayland window surface is drawn through a GL context that
// belongs to the thread that made it.
#include <SDL_syswm.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/sdl/display_link.h"

namespace w16::sdl {
namespace {

class WaylandLink final : public DisplayLink {
  public:
    void watch(SDL_Window* window) override {
        if (display_ != nullptr || window == nullptr) return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
            return;
        display_ = info.info.wl.display;
    }
    int socket() const override { return display_ != nullptr ? wl_display_get_fd(display_) : -1; }
    void end_if_lost() override {
        if (display_ == nullptr || wl_display_get_error(display_) == 0) return;
        static const char line[] = "zephlume: lost the connection to the Wayland display\n";
        ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
        (void)written;
        // Nothing that could touch the display runs after this (see x_faults.h).
        _exit(1);
    }
    bool presents_from_any_thread() const override { return false; }
    bool knows_pointer_at_start() const override { return false; }
    bool is_x11() const override { return false; }
    bool hide_at_once(SDL_Window*) override { return false; }
    bool move_at_once(SDL_Window*, int, int) override { return false; }

  private:
    wl_display* display_ = nullptr;
};

}  // namespace

DisplayLink* wayland_link() {
    static WaylandLink link;
    return &link;
}

}  // namespace w16::sdl
