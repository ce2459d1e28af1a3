// PixelsAhead's worker threads on Linux: the drawing thread's own
// priority, giving way by pausing whenever the processor is wanted by other
// work; every asynchronous signal blocked; the processors of the affinity
// mask.
//
// Not SCHED_IDLE, nor nice 19: a process ends only when each of its threads
// has run once more (even a killed thread ends itself), and on a machine
// whose cores are all busy with normal work a runnable thread at the lowest
// priority waits up to seconds for that (nice 19 up to one), and the end of
// the program with it; an unprivileged thread cannot leave SCHED_IDLE again
// (RLIMIT_NICE is 0 by default) nor lower its nice value. At normal priority
// a worker is scheduled within milliseconds, and one that pauses sleeps,
// which an end does not wait for. So a worker looks, as it computes, at how
// long it waited for its processor since its last look, and pauses while
// other work wants it (GiveWay).
//
// The threads are kept for the whole run (worker_pool.cpp).
#include "engine/worker_host.h"

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace worker_host {

bool start_thread(pthread_t* thread, void* (*run)(void*), void* arg) {
    // Signals sent to the process go to the drawing thread, never to a
    // worker; the faults a worker itself causes still reach their handlers.
    sigset_t blocked, previous;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGFPE, SIGBUS, SIGILL}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_SETMASK, &blocked, &previous);
    const bool started = start_detached(thread, run, arg);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

void to_worker_priority() {}

namespace {

int64_t nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

namespace {

// How long the calling thread has waited, ready to run, for a processor
// that other work had (the second figure of its schedstat, a file kept open
// for the thread's life). Without the file (a kernel without scheduler
// statistics) the time it did not run, its sleeps too.
int64_t waited_ns(int64_t wall) {
    thread_local int file = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        char text[96];
        const ssize_t n = pread(file, text, sizeof text - 1, 0);
        if (n > 0) {
            text[n] = 0;
            unsigned long long ran = 0, waited = 0;
            if (std::sscanf(text, "%llu %llu", &ran, &waited) == 2)
                return static_cast<int64_t>(waited);
        }
    }
    return wall - nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace

int32_t pause_ms(GiveWay& state) {
    const int64_t wall = nanoseconds(CLOCK_MONOTONIC);
    // What the thread waited is read from a file; the wall clock is cheap.
    if (state.wall_ns != 0 && wall - state.wall_ns < GiveWay::kShortLookNs) return 0;
    return state.pause_after(wall, waited_ns(wall));
}

int usable_processors() {
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0)
        return CPU_COUNT(&usable);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace worker_host
