// The frame clock's alarm: raises the poll flag (g_poll.due) a few times per
// frame while the program computes on a backend that presents, so that
// frames and input are served from inside the drawing loop's PeekMessage
// calls. Off while the program rests in a wait, where the rest itself serves
// the frames.
//
// frame_alarm.cpp is the POSIX form (a timer signal of the program's
// thread); frame_alarm_web.cpp the web's, which has no signals: there the
// drawing loop counts the pixels it computes (pixel_computed, poll.h) and
// the flag is raised every few dozen.
// The build picks one.
#pragma once

#include <cstdint>

namespace w16 {

// Starts raising the flag every period_us (stopping an alarm that runs).
void frame_alarm_start(int period_us);
void frame_alarm_stop();
// The program rests in a wait (calls nest); the alarm is off meanwhile.
void frame_alarm_rest();
void frame_alarm_wake();
// The drawing loop's count of pixels (g_poll.pixels_until_poll) ran out.
void frame_alarm_pixels_drawn();

}  // namespace w16
