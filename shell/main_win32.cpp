// zephlume.scr, the Windows screen saver: Windows starts it with its
// protocol's switch first ("/s", "/p HWND", "/c", "/c:HWND", "/a HWND"; no
// switch opens the options, as "/c" does). This file sets up the host as
// main.cpp does on X11: the arguments become one command line, the display
// starts on the Win32 backend, and the program entry does the rest.
//
// "/p" with a window that exists draws the preview into it: the saver runs
// there ("/s" for the program), owns no screen and takes no lock, and ends
// when the window goes. "/p" without such a window ends at once, as the
// program's own "/p" does. ZEPHLUME_BACKEND=headless runs on the in-memory
// screen instead (tests).
//
// "/s" draws on every monitor: the saver that takes the single-saver lock
// draws on the primary one and starts a follower per other monitor
// ("--monitor K", which takes no lock), each a whole saver with pictures of
// its own; one's end is the end of all. With a password, a follower's wake
// is passed to the first, which asks for the password on its monitor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/block_pool.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "platform/win32/backend.h"
#include "platform/win32/host.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/host_args.h"
#include "shell/password.h"
#include "shell/savewin.h"
#include "shell/settings.h"

using namespace w16;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const HostArguments host = split_host_arguments(arguments);
    if (const int answered = answer_host_words(host); answered >= 0) return answered;
    const WindowsSwitch given = windows_switch(arguments);
    std::string command_line = host.command_line;

    Win32Mode win32_mode = Win32Mode::dialogs;
    const bool preview = given.mode == 'p' && win32host::window_exists(given.window);
    if (preview) {
        command_line = "/s";
        win32_mode = Win32Mode::preview;
        set_instance_locks_enabled(false);
    }
    const RunMode mode = mode_of(command_line.c_str());
    if (mode == RunMode::saver && !preview) win32_mode = Win32Mode::saver;
    const bool follower = win32_mode == Win32Mode::saver && host.monitor.has_value();
    if (follower) {
        set_instance_locks_enabled(false);  // the screen owner holds the lock
        saver_monitor = *host.monitor;
        follow_monitor(*host.monitor);
    }

    DisplayConfig config;
    config.width = 0;
    config.height = 0;
    std::string error;
    if (!display_config_from_env(&config, &error)) {
        std::fprintf(stderr, "zephlume: %s\n", error.c_str());
        return 1;
    }
    const char* backend_name = std::getenv("ZEPHLUME_BACKEND");
    const bool headless = backend_name && std::strcmp(backend_name, "headless") == 0;

    // The single-saver lock first, before any window: it decides which of
    // savers started together runs (the others end here, showing nothing).
    if (mode == RunMode::saver && !instance_lock_claim(saver_window_class, saver_window_title))
        return 0;
    // A preview without its window ends at once, and so does every mode
    // while another saver runs: no window should flash up for them.
    const bool show =
        !headless && mode != RunMode::preview && FindWindow(saver_window_class, nullptr) == 0;
    if (show) {
        // The options and password dialogs are owned by the window Windows
        // names (the Display control panel); the preview draws into it.
        const uint64_t window =
            preview || given.mode == 'c' || given.mode == 'a' ? given.window : 0;
        if (win32_mode == Win32Mode::saver && !follower) {
            ensure_block_pool();
            lead_monitors(arguments, stored_password(saver_read_size).length() != 0);
        }
        if (!start_win32_display(win32_mode, window, config)) return 1;
    } else {
        if (config.width == 0 || config.height == 0) {
            config.width = 640;
            config.height = 480;
        }
        start_display(config);
    }
    return run_on_display(command_line.c_str());
}
