// One piece of work at a time on a thread of its own, for what need not
// hold up the drawing thread (a finished picture's files). The thread is
// one of the kept workers' (engine/worker_host.h: signals sent to the
// process never go to it); where the system gives no thread (the web has
// none) the work runs at once on the caller's.
#pragma once

#include <pthread.h>

#include <functional>

class BackgroundWork {
  public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork() { wait(); }

    // Starts `work`, after waiting for the work before it.
    void start(std::function<void()> work);
    // Waits for the work under way, if any: what it did is then seen here.
    void wait();
    // True when no work is under way (a finished one is joined, as by wait).
    bool idle();

  private:
    static void* run(void* self);
    std::function<void()> work_;
    pthread_t thread_{};
    bool running_ = false;
};
