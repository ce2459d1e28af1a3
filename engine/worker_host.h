// The host's side of PixelsAhead's worker threads: starting and joining
// them, their priority, and how many processors there are to use. One form
// per host (worker_host_linux.cpp, worker_host_win32.cpp) beside the pool of
// kept threads every host shares (worker_pool.cpp); the threads are
// pthreads on both (mingw-w64's winpthreads on Windows).
#pragma once

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace worker_host {

// Starts `work(arg)` on a thread of its own (one kept from an earlier work
// that has been joined, else a new one: worker_pool.cpp); false when the
// system refuses a thread. Signals sent to the process never go to it.
bool start(pthread_t* thread, void* (*work)(void*), void* arg);
// Joins the work if it has ended; false (and nothing done) while it runs.
bool try_join(pthread_t thread);
// Waits for the work to end and joins it.
void join(pthread_t thread);
// How many threads are kept for later work.
int kept_threads();
// The host's part: a new thread running `run(arg)` as start_detached
// makes it, asynchronous signals blocked where the host has them.
bool start_thread(pthread_t* thread, void* (*run)(void*), void* arg);
// A new detached thread running `run(arg)` with the workers' stack.
bool start_detached(pthread_t* thread, void* (*run)(void*), void* arg);
// Moves the calling worker to the priority workers run at: a saver never
// takes time from the user's own work (on Windows the idle priority; on
// POSIX hosts the drawing thread's, the worker pausing as pause_ms says).
void to_worker_priority();
// What a worker knows of its share of its processor since it last looked,
// and what it makes of a look.
struct GiveWay {
    // A worker back from a pause has its processor for a whole time slice
    // (some milliseconds) before the other work's turn comes: it is told to
    // pause after a short look, but that it may go on only after a long one.
    static constexpr int64_t kShortLookNs = 2'000'000, kLongLookNs = 20'000'000;
    static constexpr int32_t kFirstPauseMs = 1, kLongestPauseMs = 1000;

    int64_t wall_ns = 0;    // when it last looked (0: not since its last pause)
    int64_t waited_ns = 0;  // how long it had waited for its processor then
    int32_t pause_ms = 0;   // its last pause, 0 while it has had its processor

    // The look at `wall` (a steady clock) with `waited`, the time the thread
    // has spent ready to run while other work had its processor (both in
    // nanoseconds): the pause to take now, 0 to go on. Having waited more
    // than a quarter of the time, it pauses 1 ms, doubled while the
    // processor stays wanted, up to a second.
    int32_t pause_after(int64_t wall, int64_t waited) {
        if (wall_ns == 0) {
            wall_ns = wall;
            waited_ns = waited;
            return 0;
        }
        const int64_t looked = wall - wall_ns;
        if (looked < kShortLookNs) return 0;
        if ((waited - waited_ns) * 4 > looked) {
            pause_ms = pause_ms == 0 ? kFirstPauseMs : std::min(2 * pause_ms, kLongestPauseMs);
            wall_ns = 0;  // the next look measures from the end of the pause
            return pause_ms;
        }
        if (looked >= kLongLookNs) *this = GiveWay{wall, waited, 0};
        return 0;
    }
};
// Asked by a worker as it computes: how many milliseconds to pause (it
// sleeps, and a stop ends the pause) so that other work that wants its
// processor has it; 0 to go on.
int32_t pause_ms(GiveWay& state);
// The processors this process may run on (at least 1).
int usable_processors();

}  // namespace worker_host
