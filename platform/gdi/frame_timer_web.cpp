// The frame alarm's timer on the web: WebAssembly has no signals and the
// page's one thread cannot interrupt the program, so the program raises the
// poll flag itself, from the drawing loop, every few dozen pixels it
// computes while the timer is armed; the frame clock then reads the time
// and presents when a frame is due. Most pixels take microseconds, so a
// frame is seldom late; one whose orbit runs to the limit of a slow formula
// can take a millisecond or more, so the count is kept short, and a poll
// that finds no frame due costs one reading of the clock.
#include <cstdint>

#include "platform/gdi/frame_timer.h"
#include "platform/gdi/poll.h"

namespace w16::frame_timer {
namespace {

constexpr uint32_t kPixelsPerPoll = 32;
bool armed = false;

}  // namespace

bool create(int period_us) {
    (void)period_us;
    armed = false;
    g_poll.pixels_until_poll = UINT32_MAX;
    return true;
}

void arm(bool on) {
    armed = on;
    g_poll.pixels_until_poll = on ? kPixelsPerPoll : UINT32_MAX;
}

void destroy() {
    arm(false);
}

void pixels_ran_out() {
    if (!armed) {
        g_poll.pixels_until_poll = UINT32_MAX;
        return;
    }
    g_poll.due.store(1, std::memory_order_relaxed);
    g_poll.pixels_until_poll = kPixelsPerPoll;
}

}  // namespace w16::frame_timer
