// The zephlume executable: the desktop starts it with a switch on its
// command line ("/s" the saver, "/a" the password, "/p" nothing, anything
// else the options). This file only sets up the host: the arguments become
// one command line, as the desktop hands it over, the display starts on the
// backend chosen at run time, and the program entry does the rest.
//
// With a password, a saver that owns an X screen hands it to the guardian
// (shell/guardian_start.h), which starts this program again to draw.
//
// The host's words (--help, --version, -root, --window-id N) are taken out
// first (shell/host_args.h). A saver drawing into a window its host gave it
// (-root, --window-id, XSCREENSAVER_WINDOW) owns no screen: every such copy
// runs (xscreensaver starts one per monitor), the single-saver rule is for
// the saver that owns the screen. The saver that owns the screen without a
// password draws on every monitor: it starts one follower per other
// monitor (--monitor K), which takes no lock (the owner holds it).
//
// A protected start (a password set, the saver owning the screen) on a
// Wayland desktop goes to the Wayland guardian where the compositor offers
// its session lock; elsewhere there it ends before any window with one line
// and exit code 4 (shell/screen_hold.h).
//
// ZEPHLUME_BACKEND picks the backend: "sdl" (a real window, the default
// when the program is built with SDL2) or "headless" (an in-memory screen;
// the saver then runs until it is killed). A build without SDL2 runs only
// with "headless" named: otherwise it says in one line that it has no
// display and ends with 1. ZEPHLUME_DISPLAY and
// ZEPHLUME_RESOLUTION choose the emulated screen.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ahead.h"
#include "foundation/block_pool.h"
#include "platform/dialog/font.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/guardian_start.h"
#include "shell/host_args.h"
#include "shell/password.h"
#include "shell/savewin.h"
#include "shell/screen_hold.h"
#include "shell/settings.h"
#ifdef ZEPHLUME_HAVE_SDL
#include "platform/guarded/guarded_backend.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/host_window.h"
#include "platform/sdl/monitor_group.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/wayland_session.h"
#endif

using namespace w16;

namespace {

constexpr const char no_display_build_line[] =
    "zephlume: this build has no display (it was configured with ZEPHLUME_SDL=OFF); "
    "zephlume-render makes its pictures\n";

// An exception nothing catches (memory that could not be had, on any
// thread) ends the program with one line and the fault code, never an
// abort that looks like a crash nor 0.
[[noreturn]] void on_terminate() {
    const char* what = "an internal error";
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            what = "memory that could not be had";
        } catch (...) {
        }
    }
    std::fprintf(stderr, "zephlume: the saver ended on %s\n", what);
    std::_Exit(fault_exit_code);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(on_terminate);
    const HostArguments host =
        split_host_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (const int answered = answer_host_words(host); answered >= 0) return answered;
    const std::string& command_line = host.command_line;
    const RunMode mode = mode_of(command_line.c_str());
    if (host.skips_single_saver_rule() || host.monitor) set_instance_locks_enabled(false);

    // Width and height 0: the size of the real screen (the SDL display), or
    // 640 x 480 headless, unless ZEPHLUME_RESOLUTION says otherwise.
    DisplayConfig config;
    config.width = 0;
    config.height = 0;
    std::string error;
    if (!display_config_from_env(&config, &error) || !threads_setting_valid(&error)) {
        std::fprintf(stderr, "zephlume: %s\n", error.c_str());
        return 1;
    }
    if (host.resolution) std::tie(config.width, config.height) = *host.resolution;
    if (host.display) config.kind = *host.display;
    cycling_at_start = !host.no_cycling;
    const char* backend_name = std::getenv("ZEPHLUME_BACKEND");
    if (backend_name && !*backend_name) backend_name = nullptr;
    if (backend_name && std::strcmp(backend_name, "sdl") != 0 &&
        std::strcmp(backend_name, "headless") != 0) {
        std::fprintf(stderr,
                     "zephlume: ZEPHLUME_BACKEND must be \"sdl\" or \"headless\", not \"%s\"\n",
                     backend_name);
        return 1;
    }
#ifdef ZEPHLUME_HAVE_SDL
    constexpr bool have_sdl = true;
#else
    constexpr bool have_sdl = false;
#endif
    // A build without a display (the renderer's, ZEPHLUME_SDL=OFF) would
    // run the saver or a dialog on the in-memory screen, showing nothing
    // until killed: it says so instead, unless that screen is asked for.
    if (!have_sdl && backend_name == nullptr && mode != RunMode::preview) {
        std::fputs(no_display_build_line, stderr);
        return 1;
    }
    // The single-saver lock first, before any window: it decides which of
    // savers started together runs (the others end here, showing nothing).
    if (mode == RunMode::saver && !instance_lock_claim(saver_window_class, saver_window_title))
        return 0;
    bool use_sdl = backend_name ? std::strcmp(backend_name, "sdl") == 0 : have_sdl;
    const bool owns_screen = mode == RunMode::saver && !host.in_host_window() && !host.monitor;
    bool password_set = false;
    if (owns_screen) {
        ensure_block_pool();
        password_set = stored_password(saver_read_size).length() != 0;
    }
#ifdef ZEPHLUME_HAVE_SDL
    if (use_sdl && owns_screen) {
        DesktopHold desktop;
        desktop.wayland = sdl::in_wayland_session();
        desktop.session_lock =
            password_set && desktop.wayland && sdl::wayland_offers_session_lock();
        const ScreenHold hold = screen_hold_for(password_set, desktop);
        if (hold == ScreenHold::session_lock)
            hand_session_to_lock_guardian(std::vector<std::string>(argv + 1, argv + argc));
        if (hold != ScreenHold::own_grab) {
            std::fputs(cannot_hold_screen_line, stderr);
            return kExitCannotHoldScreen;
        }
    }
#endif
    // A preview ends at once, and so does every mode while another saver
    // runs: no window should flash up for them.
    if (mode == RunMode::preview || FindWindow(saver_window_class, nullptr) != 0) use_sdl = false;

    // With a password, the screen is held by the guardian, which starts
    // this program again to draw (--guarded).
    if (use_sdl && owns_screen && password_set) {
        hand_screen_to_guardian(std::vector<std::string>(argv + 1, argv + argc));
    }

    if (use_sdl && host.guarded_fd >= 0) {
#ifdef ZEPHLUME_HAVE_SDL
        // A drawing saver of the guardian's: frames into its shared memory,
        // no display connection of its own. Its font first, before the
        // guardian hears from it (it waits on signs of life from then on).
        ui::dialog_font();
        if (!start_guarded_display(host.guarded_fd, host.guarded_size.first,
                                   host.guarded_size.second, config)) {
            return 1;
        }
        // One per monitor, started together: their pictures differ.
        if (mode == RunMode::saver)
            app.rand.reseed(mix_into_seed(app.rand.seed(), static_cast<uint64_t>(getpid())));
#endif
    } else if (use_sdl) {
#ifdef ZEPHLUME_HAVE_SDL
        if (host.monitor) {
            std::string why;
            if (!sdl::become_follower(*host.monitor, &why)) {
                std::fprintf(stderr, "zephlume: %s\n", why.c_str());
                return 2;
            }
            saver_monitor = *host.monitor;
        } else if (owns_screen && !password_set) {
            sdl::lead_monitors(std::vector<std::string>(argv + 1, argv + argc));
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
        if (!start_sdl_display(mode == RunMode::saver ? SdlMode::saver : SdlMode::dialogs,
                               config)) {
            return 1;
        }
        // Copies in the host's windows start together (one per monitor):
        // the window makes their pictures differ, but for the first one's.
        if (mode == RunMode::saver && !sdl::host_window_at_screen_origin())
            saver_copy = sdl::found_host_window();
#else
        std::fputs(no_display_build_line, stderr);
        return 1;
#endif
    } else {
        if (config.width == 0 || config.height == 0) {
            config.width = 640;
            config.height = 480;
        }
        start_display(config);
    }
    // The wake-up dialog's font is loaded now, not at the first key: loading
    // it (fontconfig) is what may fail when memory or stack is short, and
    // that must happen before the saver holds the screen, never at wake-up.
    if (mode == RunMode::saver) ui::dialog_font();
    const int exit_code = run_on_display(command_line.c_str());
#ifdef ZEPHLUME_HAVE_SDL
    sdl::end_by_signal_if_signalled();
#endif
    return exit_code;
}
