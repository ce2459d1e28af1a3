// The frame alarm on the web: WebAssembly has no signals and the page's one
// thread cannot interrupt the program, so the program raises the poll flag
// itself, from the drawing loop, every few dozen pixels it computes while
// no wait runs; the frame clock then reads the time and presents when a
// frame is due. Most pixels take microseconds, so a frame is seldom late;
// one whose orbit runs to the limit of a slow formula can take a
// millisecond or more, so the count is kept short, and a poll that finds no
// frame due costs one reading of the clock.
#include "platform/gdi/frame_alarm.h"

#include <cstdint>

#include "platform/gdi/poll.h"

namespace w16 {

namespace {

constexpr uint32_t kPixelsPerPoll = 32;
bool running = false;
int resting = 0;

void count_from(uint32_t pixels) {
    g_poll.pixels_until_poll = pixels;
}

}  // namespace

void frame_alarm_start(int period_us) {
    (void)period_us;
    running = true;
    resting = 0;
    count_from(kPixelsPerPoll);
}

void frame_alarm_stop() {
    running = false;
    count_from(UINT32_MAX);
}

void frame_alarm_rest() {
    if (running) ++resting;
}

void frame_alarm_wake() {
    if (running && resting > 0) --resting;
}

void frame_alarm_pixels_drawn() {
    if (!running) {
        count_from(UINT32_MAX);
        return;
    }
    if (resting == 0) g_poll.due.store(1, std::memory_order_relaxed);
    count_from(kPixelsPerPoll);
}

}  // namespace w16
