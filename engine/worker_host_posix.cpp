// PixelsAhead's worker threads on a POSIX host: SCHED_IDLE (else nice 19),
// every asynchronous signal blocked, the processors of the affinity mask.
#include "engine/worker_host.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace worker_host {

bool start(pthread_t* thread, void* (*work)(void*), void* arg) {
    // Signals sent to the process go to the drawing thread, never to a
    // worker; the faults a worker itself causes still reach their handlers.
    sigset_t blocked, previous;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGFPE, SIGBUS, SIGILL}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_SETMASK, &blocked, &previous);
    const bool started = pthread_create(thread, nullptr, work, arg) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

bool try_join(pthread_t thread) {
    return pthread_tryjoin_np(thread, nullptr) == 0;
}

void to_lowest_priority() {
    sched_param none{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

int usable_processors() {
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0)
        return CPU_COUNT(&usable);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace worker_host
