/*
 * The handler only records a signal in two atomics; the program polls one, and after its cleanup
 * the last call raises the recorded signal again.
 */
#include "platform/sdl/end_signals.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace w16::sdl {
namespace {

std::atomic<bool> signalled{false};
std::atomic<int> first_signal{0};
// A handler may interrupt any code, so a lock here could deadlock.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void on_end_signal(int number) {
    int none = 0;
    // Succeeds only from 0: SIGINT followed by SIGTERM keeps SIGINT.
    first_signal.compare_exchange_strong(none, number);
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

void end_by_signal_if_signalled() {
    const int number = first_signal.load();
    if (number == 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    // While blocked, the raised signal would stay pending and the process would run on.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
}

}  // namespace w16::sdl
