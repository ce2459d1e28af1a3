// The frame alarm's timer on Linux: a CLOCK_MONOTONIC timer whose
// signal is delivered to the program's own thread (SIGEV_THREAD_ID) and
// whose handler only sets the flag.
#include "platform/gdi/frame_timer.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/gdi/poll.h"

namespace w16::frame_timer {
namespace {

timer_t timer{};
long period_ns = 0;

int signal_number() {
    return SIGRTMIN + 4;
}

}  // namespace

bool create(int period_us) {
    struct sigaction action {};
    action.sa_handler = [](int) { g_poll.due.store(1, std::memory_order_relaxed); };
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number(), &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal_number();
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));  // sigev_notify_thread_id
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return false;
    period_ns = static_cast<long>(period_us) * 1000;
    return true;
}

void arm(bool on) {
    itimerspec when{};
    if (on) {
        when.it_value.tv_nsec = period_ns;
        when.it_interval.tv_nsec = period_ns;
    }
    timer_settime(timer, 0, &when, nullptr);
}

void destroy() {
    timer_delete(timer);
}

void pixels_ran_out() {
    g_poll.pixels_until_poll = UINT32_MAX;
}

}  // namespace w16::frame_timer
