#include "platform/sdl/end_signals.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace w16::sdl {
namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_end_signal(int) {
    signalled.store(true);
}

}  // namespace

void install_end_signals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

bool end_signalled() {
    return signalled.load(std::memory_order_relaxed);
}

}  // namespace w16::sdl
