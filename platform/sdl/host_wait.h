// Sleeping until the host has something for the program, without waking in
// between: the SDL backend's waits for input, and the threads it starts.
//
// A wait sleeps on the display connection's socket (X11 or Wayland, where
// every key, click and window event arrives) and on the pipes of a group of
// savers (monitor_group.h) until data comes, the time is up, or a signal
// arrives: SIGTERM, SIGINT and SIGHUP end such a sleep at once, because the
// backend's own threads leave those signals to the program's thread. SDL's
// own wait is not used: it wakes itself with an X event sent to one of our
// windows, which may be gone by then (a dialog just closed), and the X error
// would end the program.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <functional>
#include <thread>
#include <utility>

namespace w16::sdl {

class HostWait {
  public:
    // `frame_ms`: a wait this short (up to the next frame) sleeps without
    // watching the connection; input waits until it ends. The server's
    // note that it has copied the last frame then wakes nothing.
    explicit HostWait(int frame_ms = 0) : frame_ms_(frame_ms) {}
    // The display connection's socket (-1: none known, short naps instead).
    void watch_socket(int fd) { fd_ = fd; }
    // A second descriptor whose data ends a wait too (the guardian's channel).
    void also_watch(int fd) { extra_fd_ = fd; }
    // Waits up to `ms` milliseconds (less than 0: no limit) for host input,
    // or until `stop` (asked once the end signals are held back and the
    // connection read) says there is something to do without any.
    // Nothing else may read the connection meanwhile.
    void wait(int ms, const std::function<bool()>& stop = {});

  private:
    int frame_ms_;
    int fd_ = -1;  // the display connection; -1 while unknown
    int extra_fd_ = -1;
};

// The signals that end the program, blocked on the calling thread while
// this lives: threads started meanwhile keep them blocked.
class EndSignalsBlocked {
  public:
    EndSignalsBlocked();
    ~EndSignalsBlocked();
    EndSignalsBlocked(const EndSignalsBlocked&) = delete;
    EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;
    // The mask the thread had before.
    const sigset_t& previous() const { return old_; }

  private:
    sigset_t old_{};
};

// A thread that never takes the signals that end the program.
template <class F>
std::thread quiet_thread(F&& body) {
    const EndSignalsBlocked blocked;
    return std::thread(std::forward<F>(body));
}

}  // namespace w16::sdl
