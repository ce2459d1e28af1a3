// The frame alarm's timer on Windows: a timer-queue timer whose callback,
// on the queue's own thread, only sets the flag (an atomic store).
#include "platform/gdi/frame_timer.h"

#include <windows.h>

#include "platform/gdi/poll.h"

namespace w16::frame_timer {
namespace {

HANDLE timer = nullptr;
DWORD period_ms = 1;
bool armed = false;
// Disarmed: due in 49 days, once. (A timer-queue timer has no "off".)
constexpr DWORD kNever = 0xFFFFFFFEu;

VOID CALLBACK raise(PVOID, BOOLEAN) {
    g_poll.due.store(1, std::memory_order_relaxed);
}

}  // namespace

bool create(int period_us) {
    // Windows timers count whole milliseconds.
    period_ms = period_us >= 2000 ? static_cast<DWORD>(period_us / 1000) : 1;
    armed = false;
    return CreateTimerQueueTimer(&timer, nullptr, raise, nullptr, kNever, 0,
                                 WT_EXECUTEINTIMERTHREAD) != 0;
}

void arm(bool on) {
    if (!timer || on == armed) return;
    armed = on;
    ChangeTimerQueueTimer(nullptr, timer, on ? period_ms : kNever, on ? period_ms : 0);
}

void destroy() {
    if (!timer) return;
    // Waits for a callback under way, so none runs after this.
    DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
    timer = nullptr;
}

void pixels_ran_out() {
    g_poll.pixels_until_poll = UINT32_MAX;
}

}  // namespace w16::frame_timer
