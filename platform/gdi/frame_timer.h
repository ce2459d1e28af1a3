// The frame alarm's timer: raises g_poll.due every period while it is armed,
// and does nothing else. One form per host: a Linux timer whose signal goes
// to the program's thread (frame_timer_linux.cpp), a timer-queue timer on
// Windows (frame_timer_win32.cpp), and on the web, which has no signals and
// one thread, a count of the pixels the drawing loop computes
// (frame_timer_web.cpp, pixel_computed in poll.h). Only the program's
// thread calls these.
#pragma once

namespace w16::frame_timer {

// Makes the timer, disarmed, with `period_us` microseconds between raises;
// false when the host gives none (then nothing raises the flag).
bool create(int period_us);
void arm(bool on);
void destroy();
// The drawing loop's count of pixels (g_poll.pixels_until_poll) ran out:
// the web's timer raises the flag here; a host with a real timer only
// starts the count again.
void pixels_ran_out();

}  // namespace w16::frame_timer
