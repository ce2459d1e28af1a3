#include "platform/sdl/monitor_group.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace w16::sdl {
namespace {

constexpr int kOwnerFd = 3;     // in a follower: read end, closed when the owner is gone
constexpr int kFollowerFd = 4;  // in a follower: write end, its own end seen by the owner

struct Follower {
    pid_t pid = -1;
    int ended_fd = -1;  // read end of the follower's pipe
};

int monitor_ = -1;
bool leading_ = false;
std::vector<std::string> arguments_;
int owner_write_ = -1;  // in the owner: the end only it holds
std::vector<Follower> followers_;
std::vector<int> fds_;
bool end_told_ = false;  // in a follower: kFollowerFd is closed

bool is_pipe(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// A pipe whose ends are above the fds a follower gets, closed on exec.
bool high_pipe(int ends[2]) {
    int raw[2];
    if (pipe(raw) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        // Numbers from 10 up keep the dup2 actions in spawn_follower from overwriting a source: if
        // own[1] were 3, putting owner_read there would destroy it.
        ends[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        close(raw[i]);
    }
    if (ends[0] >= 0 && ends[1] >= 0) return true;
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) close(ends[i]);
    return false;
}

bool spawn_follower(int monitor, int owner_read) {
    int own[2];
    if (!high_pipe(own)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, owner_read, kOwnerFd);
    posix_spawn_file_actions_adddup2(&actions, own[1], kFollowerFd);
    const std::string number = std::to_string(monitor);
    std::vector<char*> argv{const_cast<char*>("zephlume"), const_cast<char*>("--monitor"),
                            const_cast<char*>(number.c_str())};
    for (const std::string& argument : arguments_)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(own[1]);
    if (failed != 0) {
        close(own[0]);
        std::fprintf(stderr, "zephlume: cannot start the saver for monitor %d\n", monitor);
        return false;
    }
    followers_.push_back(Follower{pid, own[0]});
    fds_.push_back(own[0]);
    return true;
}

}  // namespace

bool become_follower(int monitor, std::string* error) {
    if (monitor < 1 || !is_pipe(kOwnerFd) || !is_pipe(kFollowerFd)) {
        *error = "--monitor is the screen owner's word for the savers it starts";
        return false;
    }
    fcntl(kOwnerFd, F_SETFD, FD_CLOEXEC);
    fcntl(kFollowerFd, F_SETFD, FD_CLOEXEC);
    // Started through /proc/self/exe, a follower's process name would be
    // "exe"; with the program's own, pgrep and pidof find it.
    prctl(PR_SET_NAME, "zephlume", 0, 0, 0);
    monitor_ = monitor;
    fds_.assign(1, kOwnerFd);
    return true;
}

int follower_monitor() {
    return monitor_;
}

void lead_monitors(const std::vector<std::string>& arguments) {
    leading_ = true;
    arguments_ = arguments;
}

bool leads_monitors() {
    return leading_ && monitor_ < 0;
}

void start_followers(int own_display, int displays) {
    if (!leading_ || monitor_ >= 0 || displays < 2 || owner_write_ >= 0) return;
    int owner[2];
    if (!high_pipe(owner)) return;
    owner_write_ = owner[1];
    // SIGPIPE never comes: nothing is ever written to these pipes.
    for (int display = 0; display < displays; ++display) {
        if (display != own_display) spawn_follower(display, owner[0]);
    }
    close(owner[0]);
}

bool group_ended() {
    if (fds_.empty()) return false;
    std::vector<pollfd> watched;
    watched.reserve(fds_.size());
    for (int fd : fds_) watched.push_back(pollfd{fd, POLLIN, 0});
    // A hang-up is reported as POLLHUP though only POLLIN is asked for, so the loop below accepts
    // any bit. A failed poll counts as nothing ended.
    if (poll(watched.data(), watched.size(), 0) <= 0) return false;
    for (const pollfd& p : watched)
        if (p.revents != 0) return true;
    return false;
}

const std::vector<int>& group_fds() {
    return fds_;
}

void signal_followers() {
    if (owner_write_ < 0) return;
    for (const Follower& f : followers_) kill(f.pid, SIGTERM);
    // Closing this gives a second notice besides SIGTERM, a hang-up on the followers' fd 3; the -1
    // then keeps a later call from signalling again.
    close(owner_write_);
    owner_write_ = -1;
}

void tell_group_of_end() {
    if (monitor_ < 0) {
        signal_followers();
        return;
    }
    if (end_told_) return;
    end_told_ = true;
    close(kFollowerFd);
}

void end_followers() {
    signal_followers();
    if (followers_.empty()) return;
    // Each ends within a fraction of a second of SIGTERM; one stuck is
    // not waited for past two seconds, then killed.
    const timespec nap{0, 10 * 1000 * 1000};
    for (int tries = 0; tries < 200; ++tries) {
        bool all = true;
        for (Follower& f : followers_) {
            // A reaped pid may be given to another process, so it is cleared at once and the
            // SIGKILL below skips it.
            if (f.pid > 0 && waitpid(f.pid, nullptr, WNOHANG) == f.pid) f.pid = -1;
            all = all && f.pid <= 0;
        }
        if (all) break;
        nanosleep(&nap, nullptr);
    }
    for (Follower& f : followers_) {
        if (f.pid > 0) {
            kill(f.pid, SIGKILL);
            waitpid(f.pid, nullptr, 0);
        }
        // fds_ holds these same descriptors, so they are closed only here and both lists are
        // emptied together.
        close(f.ended_fd);
    }
    followers_.clear();
    fds_.clear();
}

}  // namespace w16::sdl
