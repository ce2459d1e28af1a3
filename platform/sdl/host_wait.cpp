#include "platform/sdl/host_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>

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

void HostWait::watch(SDL_Window* window) {
    if (fd_ >= 0 || window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) fd_ = ConnectionNumber(info.info.x11.display);
#endif
}

void HostWait::wait(int ms, const std::function<bool()>& stop) {
    if (ms == 0) return;
    // A signal that comes between the look at the queue and the sleep must
    // still end the sleep: it is held back until ppoll lets it in.
    const EndSignalsBlocked blocked;
    SDL_PumpEvents();  // reads what the X server sent and flushes what we sent
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || (stop && stop())) return;
    if (fd_ < 0) {
        // No socket to sleep on (not X): short naps.
        const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms < 0 ? 50 : ms);
        for (;;) {
            const Uint64 now = SDL_GetTicks64();
            if (now >= end) return;
            SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, 5)));
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || (stop && stop())) return;
        }
    }
    pollfd watched[2] = {{fd_, POLLIN, 0}, {extra_fd_, POLLIN, 0}};
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    const bool watch = ms < 0 || ms > frame_ms_;
    const nfds_t count = !watch ? 0 : extra_fd_ >= 0 ? 2 : 1;
    ppoll(watch ? watched : nullptr, count, ms < 0 ? nullptr : &limit, &blocked.previous());
}

}  // namespace w16::sdl
