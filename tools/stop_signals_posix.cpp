// The renderer's stop request on a POSIX host: SIGINT and SIGTERM, each
// handler reset to the default once it has run.
#include "tools/stop_signals.h"

volatile std::sig_atomic_t stop_signal = 0;

namespace {

void on_stop_signal(int number) {
    stop_signal = number;
}

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
