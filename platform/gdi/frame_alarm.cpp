// The frame alarm on POSIX: a timer of the program's thread whose signal
// only sets the poll flag. Nothing wakes while the program rests in a wait
// (the timer is off then), and nothing is woken while it runs.
#include "platform/gdi/frame_alarm.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "platform/gdi/poll.h"

namespace w16 {

namespace {

class FrameAlarm {
  public:
    void start(int period_us) {
        stop();
        struct sigaction action {};
        action.sa_handler = [](int) { g_poll.due.store(1, std::memory_order_relaxed); };
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number(), &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal_number();
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));  // sigev_notify_thread_id
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        running_ = true;
        period_ns_ = static_cast<long>(period_us) * 1000;
        resting_ = 0;
        arm(true);
    }
    void stop() {
        if (!running_) return;
        timer_delete(timer_);
        running_ = false;
    }
    // The program rests in a wait (calls nest); the alarm is off meanwhile.
    void rest() {
        if (running_ && resting_++ == 0) arm(false);
    }
    void wake() {
        if (running_ && --resting_ == 0) arm(true);
    }
    ~FrameAlarm() { stop(); }

  private:
    static int signal_number() { return SIGRTMIN + 4; }
    void arm(bool on) {
        itimerspec when{};
        if (on) {
            when.it_value.tv_nsec = period_ns_;
            when.it_interval.tv_nsec = period_ns_;
        }
        timer_settime(timer_, 0, &when, nullptr);
    }
    timer_t timer_{};
    bool running_ = false;
    long period_ns_ = 0;
    int resting_ = 0;
};
FrameAlarm alarm;

}  // namespace

void frame_alarm_start(int period_us) {
    alarm.start(period_us);
}
void frame_alarm_stop() {
    alarm.stop();
}
void frame_alarm_rest() {
    alarm.rest();
}
void frame_alarm_wake() {
    alarm.wake();
}
void frame_alarm_pixels_drawn() {
    // The timer serves the frames here; the count only starts again.
    g_poll.pixels_until_poll = UINT32_MAX;
}

}  // namespace w16
