#include "platform/sdl/host_wait.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/sdl/monitor_group.h"

namespace w16::sdl {
namespace {

sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

EndSignalsBlocked::EndSignalsBlocked() {
    const sigset_t set = end_signals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

EndSignalsBlocked::~EndSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

void HostWait::wait(int ms, const std::function<bool()>& stop) {
    if (ms == 0) return;
    // A signal that comes between the look at the queue and the sleep must
    // still end the sleep: it is held back until ppoll lets it in.
    const EndSignalsBlocked blocked;
    SDL_PumpEvents();  // reads what the X server sent and flushes what we sent
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || (stop && stop())) return;
    const timespec nap{0, 5 * 1000 * 1000};
    if (fd_ < 0) {
        // No socket to sleep on: short naps, each ended by a signal.
        const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms < 0 ? 50 : ms);
        for (;;) {
            const Uint64 now = SDL_GetTicks64();
            if (now >= end) return;
            ppoll(nullptr, 0, &nap, &blocked.previous());
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || (stop && stop())) return;
        }
    }
    std::vector<pollfd> watched;
    const bool watch = ms < 0 || ms > frame_ms_;
    if (watch) {
        watched.push_back(pollfd{fd_, POLLIN, 0});
        if (extra_fd_ >= 0) watched.push_back(pollfd{extra_fd_, POLLIN, 0});
        for (int fd : group_fds()) watched.push_back(pollfd{fd, POLLIN, 0});
    }
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    ppoll(watched.data(), watched.size(), ms < 0 ? nullptr : &limit, &blocked.previous());
}

}  // namespace w16::sdl
