// The Windows host's entry in the program's table of hosts
// (shell/hosts.h): Windows starts zephlume.scr with its protocol's switch
// first ("/s", "/p HWND", "/c", "/c:HWND", "/a HWND"; no switch opens the
// options, as "/c" does), and the display starts on the Win32 backend.
//
// "/p" with a window that exists draws the preview into it: the saver runs
// there ("/s" for the program), owns no screen and takes no lock, and ends
// when the window goes. "/p" without such a window ends at once, as the
// program's own "/p" does.
//
// "/s" draws on every monitor: the saver that takes the single-saver lock
// draws on the primary one and starts a follower per other monitor
// ("--monitor K", which takes no lock), each a whole saver with pictures of
// its own; one's end is the end of all. With a password, a follower's wake
// is passed to the first, which asks for the password on its monitor.
#include <cstdint>

#include "foundation/block_pool.h"
#include "platform/user/instance_lock.h"
#include "platform/win32/backend.h"
#include "platform/win32/host.h"
#include "shell/entry.h"
#include "shell/hosts.h"
#include "shell/password.h"
#include "shell/settings.h"

using namespace w16;

namespace {

bool available(const HostRequest&) {
    return true;
}

int start(HostRequest& request) {
    const WindowsSwitch given = windows_switch(request.arguments);
    Win32Mode win32_mode = request.mode == RunMode::saver ? Win32Mode::saver : Win32Mode::dialogs;
    const bool preview = given.mode == 'p' && win32host::window_exists(given.window);
    if (preview) {
        request.command_line = "/s";
        request.mode = RunMode::saver;
        win32_mode = Win32Mode::preview;
        set_instance_locks_enabled(false);
    }
    // A follower takes no lock (main leaves it off for --monitor): the
    // screen owner holds it.
    const bool follower = win32_mode == Win32Mode::saver && request.host.monitor.has_value();
    if (follower) {
        saver_monitor = *request.host.monitor;
        follow_monitor(*request.host.monitor);
    }
    if (shows_nothing(request)) return run_headless(request);
    // The options and password dialogs are owned by the window Windows
    // names (the Display control panel); the preview draws into it.
    const uint64_t window = preview || given.mode == 'c' || given.mode == 'a' ? given.window : 0;
    if (win32_mode == Win32Mode::saver && !follower) {
        ensure_block_pool();
        lead_monitors(request.arguments, stored_password(saver_read_size).length() != 0);
    }
    if (!start_win32_display(win32_mode, window, request.config)) return 1;
    return run_program(request);
}

}  // namespace

extern const HostEntry win32_host{"win32", available, start};
