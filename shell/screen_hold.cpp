#include "shell/screen_hold.h"

const char cannot_hold_screen_line[] =
    "zephlume: this desktop lets no program hold the screen, so the password cannot "
    "protect it; pair Zephlume with the desktop's screen locker (see zephlume(6))\n";

ScreenHold screen_hold_for(bool protected_run, const DesktopHold& desktop) {
    if (!protected_run || !desktop.wayland) return ScreenHold::own_grab;
    // desktop.session_lock: the session lock goes here once it is built.
    return ScreenHold::refused;
}
