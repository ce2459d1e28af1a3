// The desktop host on X11 or Wayland, through SDL2: its entry in the
// program's table of hosts (shell/hosts.h), with the policy of a saver on
// these desktops.
//
// With a password, a saver that owns an X screen hands it to the guardian
// (shell/guardian_start.h), which starts this program again to draw (the
// guarded host, platform/guarded). A protected start on a Wayland desktop
// goes to the Wayland guardian where the compositor offers its session
// lock; elsewhere there it ends before any window with one line and exit
// code 4 (shell/screen_hold.h).
//
// The saver that owns the screen without a password draws on every
// monitor: it starts one follower per other monitor (--monitor K,
// monitor_group.h), which takes no lock (the owner holds it). -root draws
// on the X root window, unless xscreensaver gives a window of its own
// (XSCREENSAVER_WINDOW); --window-id draws into the window it names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/block_pool.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/host_window.h"
#include "platform/sdl/monitor_group.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/wayland_session.h"
#include "shell/guardian_start.h"
#include "shell/hosts.h"
#include "shell/password.h"
#include "shell/savewin.h"
#include "shell/screen_hold.h"
#include "shell/settings.h"

using namespace w16;

namespace {

// Every start but the guarded host's (--guarded).
bool available(const HostRequest& request) {
    return request.host.guarded_fd < 0;
}

int start(HostRequest& request) {
    const HostArguments& host = request.host;
    const bool owns_screen =
        request.mode == RunMode::saver && !host.in_host_window() && !host.monitor;
    bool password_set = false;
    if (owns_screen) {
        ensure_block_pool();
        password_set = stored_password(saver_read_size).length() != 0;
        DesktopHold desktop;
        desktop.wayland = sdl::in_wayland_session();
        desktop.session_lock =
            password_set && desktop.wayland && sdl::wayland_offers_session_lock();
        const ScreenHold hold = screen_hold_for(password_set, desktop);
        if (hold == ScreenHold::session_lock) hand_session_to_lock_guardian(request.arguments);
        if (hold != ScreenHold::own_grab) {
            std::fputs(cannot_hold_screen_line, stderr);
            return kExitCannotHoldScreen;
        }
    }
    if (shows_nothing(request)) return run_headless(request);

    // With a password, the screen is held by the guardian, which starts
    // this program again to draw (--guarded).
    if (owns_screen && password_set) hand_screen_to_guardian(request.arguments);

    if (host.monitor) {
        std::string why;
        if (!sdl::become_follower(*host.monitor, &why)) {
            std::fprintf(stderr, "zephlume: %s\n", why.c_str());
            return 2;
        }
        saver_monitor = *host.monitor;
    } else if (owns_screen && !password_set) {
        sdl::lead_monitors(request.arguments);
    }
    if (host.window_id) {
        sdl::set_host_window(*host.window_id);
    } else if (const char* given = std::getenv("XSCREENSAVER_WINDOW");
               host.root && (given == nullptr || *given == 0)) {
        const uint64_t root = sdl::x11_root_window();
        if (root == 0) {
            std::fprintf(stderr, "zephlume: -root: no X display to draw on\n");
            return 1;
        }
        sdl::set_host_window(root);
    }
    if (!start_sdl_display(request.mode == RunMode::saver ? SdlMode::saver : SdlMode::dialogs,
                           request.config)) {
        return 1;
    }
    // Copies in the host's windows start together (one per monitor): the
    // window makes their pictures differ, but for the first one's.
    if (request.mode == RunMode::saver && !sdl::host_window_at_screen_origin())
        saver_copy = sdl::found_host_window();
    const int exit_code = run_program(request);
    sdl::end_by_signal_if_signalled();
    return exit_code;
}

}  // namespace

extern const HostEntry sdl_host{"sdl", available, start};
