// The words the nothing-waits PeekMessage reads, for callers that poll once
// per step of an inner loop and want the test inline (a call would make the
// compiler save and restore every register of the loop around it).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gdi/frame_timer.h"

namespace w16 {

// A PeekMessage that finds nothing waiting and no poll due returns at once:
// two loads, no store, no clock read, no system call. A poll is due while
// a poll hook is set (then every call takes the slow
// path and is counted), and, on a backend that presents, a few times per
// frame: a ticker thread raises the flag, the slow path runs the frame
// clock (pump input, present when a frame is due) on the program's thread.
struct PollState {
    // Messages waiting of any kind (posted, quit, input, windows to paint).
    uint32_t waiting = 0;
    std::atomic<uint32_t> due{0};
    uint64_t peeks = 0;  // PeekMessage calls that took the slow path
    // Pixels the drawing loop computes before it tells the frame alarm (see
    // pixel_computed): the frame timer of a host without timer signals counts
    // pixels; a real timer leaves it so high that it runs out once in
    // billions of pixels.
    uint32_t pixels_until_poll = UINT32_MAX;
};
extern PollState g_poll;

// The drawing loop has finished a pixel, drawn or not (a pixel whose orbit
// never escapes sets nothing, and a picture may have long stretches of
// them): on a host without timer signals this is its frame clock.
inline void pixel_computed() {
    if (--g_poll.pixels_until_poll == 0) [[unlikely]]
        frame_timer::pixels_ran_out();
}

// True when PeekMessage would answer FALSE for any window and filter without
// doing anything: nothing waits and no poll is due. When false, call
// PeekMessage as usual.
inline bool nothing_waits() {
    return (g_poll.waiting | g_poll.due.load(std::memory_order_relaxed)) == 0;
}

}  // namespace w16
