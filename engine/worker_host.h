// The host's side of PixelsAhead's worker threads: starting and joining
// them, their priority, and how many processors there are to use. One form
// per host (worker_host_linux.cpp, worker_host_win32.cpp); the threads are
// pthreads on both (mingw-w64's winpthreads on Windows).
#pragma once

#include <pthread.h>

namespace worker_host {

// Starts `work(arg)` on a thread of its own (on POSIX hosts one kept from
// an earlier work that has been joined, else a new one); false when the
// system refuses a thread. Signals sent to the process never go to it.
bool start(pthread_t* thread, void* (*work)(void*), void* arg);
// Joins the work if it has ended; false (and nothing done) while it runs.
bool try_join(pthread_t thread);
// Waits for the work to end and joins it.
void join(pthread_t thread);
// How many threads are kept for later work (0 where none are).
int kept_threads();
// Moves the calling thread to the lowest scheduling priority: a saver never
// takes time from the user's own work.
void to_lowest_priority();
// The processors this process may run on (at least 1).
int usable_processors();

}  // namespace worker_host
