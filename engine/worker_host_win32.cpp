// PixelsAhead's worker threads on Windows: winpthreads threads at
// THREAD_PRIORITY_IDLE, kept for the whole run (worker_pool.cpp), the
// processors of the process's affinity mask. Windows sends no asynchronous
// signals to threads, so nothing is blocked.
#include "engine/worker_host.h"

#include <windows.h>

#include <bit>
#include <cstdint>

namespace worker_host {

bool start_thread(pthread_t* thread, void* (*run)(void*), void* arg) {
    return start_detached(thread, run, arg);
}

void to_worker_priority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

int32_t pause_ms(GiveWay& state) {
    (void)state;
    return 0;
}

int usable_processors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<uint64_t>(process));
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace worker_host
