// Whether a saver with a password may take the screen it would own. On X11
// it holds the keyboard and the pointer itself. A Wayland desktop lets no
// program do that (an X11 saver under XWayland holds only the X clients'
// input), so there the saver does not start: pretending to lock would be
// worse than not locking. Where the compositor offers its session lock
// (ext-session-lock-v1), the Wayland guardian holds the session with it.
#pragma once

// The exit code of a protected start the desktop cannot hold.
inline constexpr int kExitCannotHoldScreen = 4;

// What the desktop offers, asked once at start.
struct DesktopHold {
    bool wayland = false;       // a Wayland session (natively or through XWayland)
    bool session_lock = false;  // its compositor offers ext-session-lock-v1
};

enum class ScreenHold {
    own_grab,      // the saver holds the input itself (X11)
    session_lock,  // the Wayland guardian locks the session
    refused,       // nothing can hold this screen: say so and end
};

// `protected_run`: a password is set and the saver would own the screen.
ScreenHold screen_hold_for(bool protected_run, const DesktopHold& desktop);

// The one line a refused start prints on standard error.
extern const char cannot_hold_screen_line[];
