/*
 * Hands one function at a time to a worker thread, with running_ marking a thread still to be
 * joined.
 */
#include "tools/background_work.h"

#include <utility>

#include "engine/worker_host.h"

void* BackgroundWork::run(void* self) {
    static_cast<BackgroundWork*>(self)->work_();
    return nullptr;
}

void BackgroundWork::start(std::function<void()> work) {
    // The worker calls work_ in place, so it must be joined before work_ is overwritten.
    wait();
    work_ = std::move(work);
    if (worker_host::start(&thread_, run, this)) {
        running_ = true;
    } else {
        work_();
        work_ = nullptr;
    }
}

void BackgroundWork::wait() {
    if (!running_) return;
    worker_host::join(thread_);
    running_ = false;
    work_ = nullptr;
}

bool BackgroundWork::idle() {
    if (running_ && worker_host::try_join(thread_)) {
        running_ = false;
        work_ = nullptr;
    }
    return !running_;
}
