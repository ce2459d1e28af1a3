// What a Wayland session offers a saver that would hold the screen, asked
// before any window is made. A Wayland compositor lets no client grab the
// keyboard and pointer, and an X11 client under XWayland grabs only the X
// clients' input; the one way to hold such a screen is the compositor's
// session-lock protocol (ext-session-lock-v1), where a compositor has it.
#pragma once

namespace w16::sdl {

// The desktop is a Wayland one: WAYLAND_DISPLAY is set (also for an X11
// saver running through XWayland).
bool in_wayland_session();

// The compositor named by WAYLAND_DISPLAY announces ext-session-lock-v1.
// False when it cannot be reached.
bool wayland_offers_session_lock();

}  // namespace w16::sdl
