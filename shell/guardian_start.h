// The protected saver's start: with a password set, a saver that owns an X
// screen does not hold it itself (whatever ends one process on X, a fault
// or kill -9, ends its grabs too). It hands the screen, and the single-saver
// lock it has taken, to zephlume-guardian (platform/guardian), which covers
// the monitors, holds the grabs and starts the drawing savers.
#pragma once

#include <string>
#include <vector>

// Becomes the guardian (exec) when a password is set and the display is
// X; `arguments` are the program's own (without its name), which the
// guardian passes on to every drawing saver. Returns only when the saver
// is to hold the screen itself: no password, no X display, or no guardian
// beside the program (then said on standard error).
void hand_screen_to_guardian(const std::vector<std::string>& arguments);

// Becomes zephlume-guardian-wayland, which holds a Wayland session through
// the compositor's session lock (platform/guardian/wayland). Returns only
// when it cannot be started (said on standard error): the screen is then
// not held at all.
void hand_session_to_lock_guardian(const std::vector<std::string>& arguments);
