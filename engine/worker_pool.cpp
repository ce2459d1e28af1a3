// PixelsAhead's worker threads are kept for the whole run, each waiting
// for its next work once it has ended one, on every host:
// - a thread that starts or ends maps or unmaps memory (its stack, its
//   arena) and holds the process's memory map lock on the way, and a change
//   to the map waits for every thread that holds or waits for that lock,
//   the drawing thread's too; on a busy machine a worker may wait for its
//   processor while it holds it;
// - a thread that ends runs its thread-local destructors, and with
//   mingw-w64's winpthreads one doing so while the program ends (deleting
//   the key those destructors hang on) deadlocks both: the renderer hung
//   at its end under wine about once in a hundred runs.
// So no worker ever ends: the program ends with them waiting. The host's
// twin (worker_host_linux.cpp, worker_host_win32.cpp) makes the threads.
//
// A thread and the drawing thread hand work over under a mutex and a
// condition variable of its entry, not through std::atomic's wait and
// notify: with GCC 12's library a notify could be lost (the waiter slept
// on a value already changed) and a join waited until something else woke
// it, minutes later in the engine's tests.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/worker_host.h"

namespace worker_host {
namespace {

// One kept thread. Its state goes free -> handed (by the drawing thread,
// with the work) -> done (by the thread) -> free (joined), always under the
// entry's mutex, and every change is told to whoever waits on it.
enum : uint32_t { kFree, kHanded, kDone };

struct Kept {
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t state = kFree;
    void* (*work)(void*) = nullptr;
    void* arg = nullptr;

    void set(uint32_t to) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            state = to;
        }
        changed.notify_all();
    }
    bool is(uint32_t what) {
        const std::lock_guard<std::mutex> lock(mutex);
        return state == what;
    }
    void wait_for(uint32_t what) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return state == what; });
    }
};

// Only the threads that start and join work touch the list (under
// kept_mutex); a kept thread touches its own entry alone. Never freed: the
// threads wait on their entries until the process ends.
std::vector<Kept*>& kept() {
    static auto* list = new std::vector<Kept*>;
    return *list;
}
std::mutex kept_mutex;

void* keep_working(void* entry) {
    Kept& k = *static_cast<Kept*>(entry);
    for (;;) {
        k.wait_for(kHanded);
        k.work(k.arg);
        k.set(kDone);
    }
    return nullptr;
}

// A pixel's orbit needs some kilobytes (the maths' precise fallback some
// tens more); a sanitizer build several times that.
constexpr size_t kStackBytes = size_t{1} << 20;

Kept* find(pthread_t thread) {
    for (Kept* k : kept())
        if (pthread_equal(k->thread, thread)) return k;
    return nullptr;
}

}  // namespace

bool start_detached(pthread_t* thread, void* (*run)(void*), void* arg) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const bool started = pthread_create(thread, &attributes, run, arg) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

bool start(pthread_t* thread, void* (*work)(void*), void* arg) {
    const std::lock_guard<std::mutex> lock(kept_mutex);
    Kept* k = nullptr;
    for (Kept* candidate : kept())
        if (candidate->is(kFree)) {
            k = candidate;
            break;
        }
    if (k == nullptr) {
        auto made = std::make_unique<Kept>();
        if (!start_thread(&made->thread, keep_working, made.get())) return false;
        k = made.release();
        kept().push_back(k);
    }
    {
        const std::lock_guard<std::mutex> entry(k->mutex);
        k->work = work;
        k->arg = arg;
    }
    *thread = k->thread;
    k->set(kHanded);
    return true;
}

bool try_join(pthread_t thread) {
    const std::lock_guard<std::mutex> lock(kept_mutex);
    Kept* k = find(thread);
    if (k == nullptr || !k->is(kDone)) return false;
    k->set(kFree);
    return true;
}

void join(pthread_t thread) {
    Kept* k = nullptr;
    {
        const std::lock_guard<std::mutex> lock(kept_mutex);
        k = find(thread);
    }
    if (k == nullptr) return;
    k->wait_for(kDone);
    k->set(kFree);
}

int kept_threads() {
    const std::lock_guard<std::mutex> lock(kept_mutex);
    return static_cast<int>(kept().size());
}

}  // namespace worker_host
