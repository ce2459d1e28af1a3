#include "platform/headless/headless.h"

#include <time.h>

#include <algorithm>

namespace w16 {

void HeadlessBackend::present(const FrameView& frame) {
    ++presents_;
    last_ = frame;
}

void HeadlessBackend::wait_input(int ms) {
    // No host input comes here: a wait without end lasts one frame, so the
    // caller's loop gets round to the harness's scheduled input.
    if (ms < 0) ms = refresh_ > 0 ? std::max(1, refresh_ / 1000) : 0;
    if (ms <= 0) return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

}  // namespace w16
