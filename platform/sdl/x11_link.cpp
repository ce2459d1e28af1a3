// The X11 display link: the connection's socket and the lost-connection
// handling of x_faults.h.
#include <SDL_syswm.h>

#include "platform/sdl/display_link.h"
#include "platform/sdl/x_faults.h"

namespace w16::sdl {
namespace {

// SDL fills the structure according to the version the caller put in it, so the version is set
// before the query. `info` may be used only after a true result.
bool x_window_of(SDL_Window* window, SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

class X11Link final : public DisplayLink {
  public:
    void watch(SDL_Window* window) override {
        // The first X11 window settles the descriptor and later calls stop here; until then
        // socket() gives -1.
        if (fd_ >= 0 || window == nullptr) return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
            return;
        fd_ = ConnectionNumber(info.info.x11.display);
    }
    int socket() const override { return fd_; }
    void end_if_lost() override { end_if_connection_lost(); }
    bool presents_from_any_thread() const override { return true; }
    bool knows_pointer_at_start() const override { return true; }
    bool is_x11() const override { return true; }
    bool hide_at_once(SDL_Window* window) override {
        SDL_SysWMinfo info;
        if (!x_window_of(window, &info)) return false;
        XUnmapWindow(info.info.x11.display, info.info.x11.window);
        // Xlib only buffers the unmap; the flush sends it now instead of with some later request.
        XFlush(info.info.x11.display);
        return true;
    }
    bool move_at_once(SDL_Window* window, int x, int y) override {
        SDL_SysWMinfo info;
        if (!x_window_of(window, &info)) return false;
        XMoveWindow(info.info.x11.display, info.info.x11.window, x, y);
        XFlush(info.info.x11.display);
        return true;
    }

  private:
    int fd_ = -1;
};

}  // namespace

DisplayLink* x11_link() {
    static X11Link link;
    // Called each time, but only the first call has an effect. That call records its thread as the
    // program's own, so it must come from there.
    install_x_fault_handlers();
    return &link;
}

}  // namespace w16::sdl
