#include "platform/headless/headless.h"

#include <time.h>

namespace w16 {

void HeadlessBackend::present(const FrameView& frame) {
    ++presents_;
    last_ = frame;
}

void HeadlessBackend::wait_input(int ms) {
    if (ms <= 0) return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

}  // namespace w16
