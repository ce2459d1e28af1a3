// What both guardians (X11 and Wayland) do alike with their drawing savers
// and their own process: the start's arguments, the signals through a pipe,
// a drawing saver's fork and exec, the failure rule, and the end by the
// signal that ended it. Header-only and single-threaded, as each guardian
// links nothing of the program's; what holds the screen stays their own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/guardian/judge.h"
#include "platform/guardian/protocol.h"

namespace w16::guard {

inline int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

inline void say(const char* text) {
    std::fprintf(stderr, "zephlume: %s\n", text);
}

inline void set_cloexec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// ------------------------------------------------------------ the start
// What zephlume starts a guardian with:
//   PROGRAM LOCK_FD PASSWORD_FD SAVER [ARGUMENT...]
struct Start {
    int lock_fd = -1;
    std::string saver_path;
    std::vector<std::string> saver_arguments;
};

// A file descriptor's number, or -1 when `text` is none.
inline int fd_number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == 0 && value >= 0 && value < 65536 ? static_cast<int>(value) : -1;
}

// Reads the start into `start` and the password into `judge`: 0, or the
// exit code to end with (2: not started by zephlume; 1: no password).
inline int take_start(int argc, char** argv, const char* program, Judge& judge, Start& start) {
    if (argc < 4 || fd_number(argv[1]) < 0 || fd_number(argv[2]) < 0) {
        std::fprintf(stderr, "%s: started by zephlume only\n", program);
        return 2;
    }
    start.lock_fd = fd_number(argv[1]);
    set_cloexec(start.lock_fd);
    if (!judge.read_password(fd_number(argv[2]))) {
        say("no password to guard the screen with");
        return 1;
    }
    start.saver_path = argv[3];
    for (int i = 4; i < argc; ++i) start.saver_arguments.emplace_back(argv[i]);
    return 0;
}

// ------------------------------------------------------------ the signals
// SIGCHLD, SIGTERM, SIGINT and SIGHUP come as bytes through a pipe, read
// in the guardian's own loop; SIGPIPE is ignored.
class SignalPipe {
  public:
    // False when the pipe cannot be had.
    bool catch_signals() {
        if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        write_end_ = ends_[1];
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
        signal(SIGPIPE, SIG_IGN);
        return true;
    }

    int fd() const { return ends_[0]; }

    // Empties the pipe: the first signal that asks for the end, or 0 when
    // there were only SIGCHLDs.
    int take_ending() {
        unsigned char signals[16];
        ssize_t n;
        int end = 0;
        while ((n = read(ends_[0], signals, sizeof signals)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (end == 0 && signals[i] != SIGCHLD) end = signals[i];
        }
        return end;
    }

  private:
    inline static int write_end_ = -1;  // for on_signal

    static void on_signal(int number) {
        const int saved = errno;
        const unsigned char byte = static_cast<unsigned char>(number);
        ssize_t ignored = write(write_end_, &byte, 1);
        (void)ignored;
        errno = saved;
    }

    int ends_[2] = {-1, -1};
};

// Gives the drawing savers, sent SIGTERM already, up to a second to go,
// then kills what is left; each pid that went becomes -1.
inline void wait_then_kill(const std::vector<pid_t*>& pids) {
    for (int i = 0; i < 100; ++i) {
        bool running = false;
        for (pid_t* pid : pids) {
            if (*pid > 0 && waitpid(*pid, nullptr, WNOHANG) == 0) {
                running = true;
            } else {
                *pid = -1;
            }
        }
        if (!running) break;
        const timespec ten_ms{0, 10000000};
        nanosleep(&ten_ms, nullptr);
    }
    for (pid_t* pid : pids)
        if (*pid > 0) kill(*pid, SIGKILL);
}

// Ends the process by `number` itself (its default action), so that its
// parent sees it was terminated.
inline void raise_again(int number) {
    std::fflush(nullptr);
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

// ------------------------------------------------------------ a drawing saver
struct Started {
    pid_t pid = -1;    // -1: none could be started (errno says why)
    int channel = -1;  // our end of the channel to it
};

// Starts SAVER --guarded FD:WxH ARGUMENT... with its end of a new channel;
// `unset` names what of the environment it is not to have.
inline Started start_drawing_saver(const Start& start, int width, int height,
                                   std::initializer_list<const char*> unset = {}) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {};
    const std::string word =
        std::to_string(ends[1]) + ":" + std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> words{start.saver_path, guarded_word, word};
    words.insert(words.end(), start.saver_arguments.begin(), start.saver_arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only the channel crosses the exec (everything else of ours is
        // close-on-exec); signals as a fresh program has them.
        const int flags = fcntl(ends[1], F_GETFD);
        fcntl(ends[1], F_SETFD, flags & ~FD_CLOEXEC);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const char* name : unset) unsetenv(name);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return {};
    }
    return {pid, ends[0]};
}

// ------------------------------------------------------------ the failure rule
// A drawing saver that cannot be kept running: this many ends within
// window_ms, and the guardian asks for the password itself.
class FailureRule {
  public:
    static constexpr int allowed = 5;
    static constexpr int64_t window_ms = 60000;

    // One more end (`how` says why), told on stderr: true when it is one
    // too many and the guardian's own prompt is to come.
    bool one_more(const char* how) {
        const int64_t now = now_ms();
        failures_.push_back(now);
        while (!failures_.empty() && now - failures_.front() > window_ms) failures_.pop_front();
        if (static_cast<int>(failures_.size()) >= allowed) {
            std::fprintf(stderr,
                         "zephlume: the drawing saver %s, its %dth end within a minute; the "
                         "screen stays locked and asks for the password itself\n",
                         how, allowed);
            return true;
        }
        std::fprintf(stderr,
                     "zephlume: the drawing saver %s; the screen stays locked, starting another\n",
                     how);
        return false;
    }

  private:
    std::deque<int64_t> failures_;
};

}  // namespace w16::guard
