// The zephlume executable, on every host: the desktop starts it with a
// switch on its command line ("/s" the saver, "/a" the password, "/p"
// nothing, anything else the options; Windows' own protocol, "/p HWND" and
// "/c:HWND" among them, is the win32 host's business). This file only sets
// up what every host shares: the arguments become one command line, as
// the desktop hands it over, the emulated screen is chosen, the
// single-saver lock taken, and the first host of the build's table that
// takes the start (shell/hosts.h) starts its display and runs the program
// entry on it. What a host does on its own (root windows, followers on the
// other monitors, the guardian's hand-over) is in its entry, in its folder.
//
// The host's words (--help, --version, -root, --window-id N) are taken out
// first (shell/host_args.h). A saver drawing into a window its host gave it
// (-root, --window-id, XSCREENSAVER_WINDOW) owns no screen: every such copy
// runs (xscreensaver starts one per monitor), the single-saver rule is for
// the saver that owns the screen.
//
// ZEPHLUME_BACKEND names the host to try first: "headless" (an in-memory
// screen; the saver then runs until it is killed) or a display's host of
// the build. A build without a display runs only with "headless" named:
// otherwise it says in one line that it has no display and ends with 1.
// ZEPHLUME_DISPLAY and ZEPHLUME_RESOLUTION choose the emulated screen.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ahead.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "shell/entry.h"
#include "shell/fault_handlers.h"
#include "shell/host_args.h"
#include "shell/hosts.h"
#include "shell/savewin.h"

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
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const HostArguments host = split_host_arguments(arguments);
    if (const int answered = answer_host_words(host); answered >= 0) return answered;
    const RunMode mode = mode_of(host.command_line.c_str());
    HostRequest request{host, arguments, mode, host.command_line, DisplayConfig{}, nullptr};
    if (host.skips_single_saver_rule() || host.monitor) set_instance_locks_enabled(false);

    // Width and height 0: the size of the real screen, or 640 x 480
    // headless, unless ZEPHLUME_RESOLUTION says otherwise.
    DisplayConfig& config = request.config;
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
    request.named = std::getenv("ZEPHLUME_BACKEND");
    if (const std::string wrong = host_name_error(host_table(), request.named); !wrong.empty()) {
        std::fprintf(stderr, "zephlume: %s\n", wrong.c_str());
        return 1;
    }
    if (request.named && !*request.named) request.named = nullptr;
    // A build without a display (the renderer's, ZEPHLUME_SDL=OFF) would
    // run the saver or a dialog on the in-memory screen, showing nothing
    // until killed: it says so instead, unless that screen is asked for.
    const HostEntry* const chosen = choose_host(host_table(), request);
    if (chosen == nullptr) {
        std::fputs(no_display_build_line, stderr);
        return 1;
    }
    // The single-saver lock first, before any window: it decides which of
    // savers started together runs (the others end here, showing nothing).
    if (request.mode == RunMode::saver &&
        !instance_lock_claim(saver_window_class, saver_window_title))
        return 0;
    return chosen->start(request);
}
