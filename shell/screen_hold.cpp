/*
 * Maps the run's protection and the desktop's two flags to one way of holding the screen.
 */
#include "shell/screen_hold.h"

const char cannot_hold_screen_line[] =
    "zephlume: this desktop offers no session lock (ext-session-lock-v1), so the password "
    "cannot protect it; remove the password with \"zephlume /a\" and pair Zephlume with the "
    "desktop's screen locker, or use a compositor that offers the lock (see zephlume(6))\n";

ScreenHold screen_hold_for(bool protected_run, const DesktopHold& desktop) {
    // An unprotected run gets own_grab even on Wayland, so that answer alone does not imply X11.
    if (!protected_run || !desktop.wayland) return ScreenHold::own_grab;
    return desktop.session_lock ? ScreenHold::session_lock : ScreenHold::refused;
}
