#include "engine/ahead.h"

#include "engine/saver_host.h"
#include "engine/worker_host.h"
#include "foundation/crmath.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

namespace {

// Pictures' workers told to stop and not yet ended. Only the drawing thread
// touches the list; what is left at the end of the program is waited for.
struct Retired {
    std::vector<std::unique_ptr<PixelsAhead>> list;
};

std::atomic<int> workers_running{0};

Retired& retired() {
    static Retired r;
    return r;
}

}  // namespace

PixelsAhead::PixelsAhead(const Fractal& fractal, int16_t width, int16_t height, int16_t first_row,
                         int workers)
    : fractal_(fractal), width_(width), height_(height), next_row_(first_row) {
    const int32_t rows_left = height_ - first_row;
    // A worker claims whole rows, so more workers than rows would idle: height 100 from row 97
    // allows at most 3.
    if (workers > rows_left) workers = rows_left;
    if (workers <= 0 || width_ <= 0) return;
    // Covers the full height, rows above first_row included, so that y indexes both arrays without
    // an offset.
    indexes_.reset(new (std::nothrow) int16_t[static_cast<size_t>(width_) * height_]);
    rows_.reset(new (std::nothrow) Row[static_cast<size_t>(height_)]);
    if (!indexes_ || !rows_) return;
    for (int32_t y = 0; y < height_; ++y) rows_[y].limit.store(width_, std::memory_order_relaxed);
    threads_.reserve(static_cast<size_t>(workers));
    // Set last: after an early return it is still 0, so start_workers starts nothing and take
    // finds no threads.
    wanted_ = workers;
}

void PixelsAhead::start_workers() {
    bool first = true;
    while (static_cast<int>(threads_.size()) < wanted_ && (first || no_msg())) {
        first = false;
        pthread_t thread;
        // Counted before the start, because a quick worker could otherwise finish and subtract
        // itself before it was added.
        workers_running.fetch_add(1, std::memory_order_relaxed);
        const bool started = worker_host::start(&thread, work, this);
        if (!started) {
            workers_running.fetch_sub(1, std::memory_order_relaxed);
            // Lowers the target to what was started, so later calls do not try again after a
            // refusal.
            wanted_ = static_cast<int>(threads_.size());
            break;
        }
        threads_.push_back(thread);
    }
}

PixelsAhead::~PixelsAhead() {
    stop();
    for (pthread_t thread : threads_) worker_host::join(thread);
}

void PixelsAhead::retire(std::unique_ptr<PixelsAhead> ahead) {
    if (ahead) {
        ahead->stop();
        retired().list.push_back(std::move(ahead));
    }
    reap_retired(false);
}

size_t PixelsAhead::reap_retired(bool wait) {
    auto& list = retired().list;
    for (auto it = list.begin(); it != list.end();) {
        std::vector<pthread_t>& threads = (*it)->threads_;
        for (auto t = threads.begin(); t != threads.end();) {
            bool ended = true;
            if (wait)
                worker_host::join(*t);
            else
                ended = worker_host::try_join(*t);
            t = ended ? threads.erase(t) : t + 1;
        }
        it = threads.empty() ? list.erase(it) : it + 1;
    }
    return list.size();
}

void PixelsAhead::stop() {
    {
        const std::lock_guard<std::mutex> lock(pause_mutex_);
        stop_.store(true, std::memory_order_relaxed);
    }
    pause_end_.notify_all();
}

namespace {

// A worker's looks at its share of its processor, kept across pictures (a
// kept thread serves many), so that its pauses go on growing while the
// processor stays wanted.
thread_local worker_host::GiveWay worker_share;
thread_local uint32_t pixels_since_look = 0;

}  // namespace

void PixelsAhead::give_way(bool row_start) {
    if (!lowest_priority) return;
    // A look costs a clock reading; a pixel may take some nanoseconds.
    if (!row_start && ++pixels_since_look < 64) return;
    pixels_since_look = 0;
    if (const int32_t ms = worker_host::pause_ms(worker_share); ms > 0) pause(ms);
}

void PixelsAhead::pause(int32_t ms) {
    std::unique_lock<std::mutex> lock(pause_mutex_);
    pause_end_.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return stop_.load(std::memory_order_relaxed); });
}

int PixelsAhead::running() {
    return workers_running.load(std::memory_order_acquire);
}

bool PixelsAhead::take(int16_t x, int16_t y, int16_t* index) {
    if (threads_.empty() || y == taken_over_ || y >= height_) return false;
    Row& row = rows_[y];
    // This acquire pairs with the workers' release store of done, so an index below the count is
    // visible before it is read.
    if (row.done.load(std::memory_order_acquire) > x) {
        const int16_t value = indexes_[static_cast<size_t>(y) * width_ + x];
        // The row is not taken over here, so the pixels after a maths error can still come from
        // the worker.
        if (value == recompute) return false;
        *index = value;
        return true;
    }
    // Reached at x = 40, this makes the worker leave the row after the pixel it is on. taken_over_
    // then sends the rest of the row to the caller, whatever the worker still publishes.
    row.limit.store(x, std::memory_order_relaxed);
    taken_over_ = y;
    return false;
}

void* PixelsAhead::work(void* self) {
    // A change to the process's memory map waits for every thread that
    // holds or waits for its lock, the drawing thread's too: one at a low
    // priority may not run again for a second on a busy machine. What
    // maps memory is done first (the thread's malloc arena, made by its
    // first allocation, which the maths' fallback would make).
    crmath::prepare_thread();
    if (lowest_priority) worker_host::to_worker_priority();
    static_cast<PixelsAhead*>(self)->compute_rows();
    crmath::end_thread();
    return nullptr;
}

void PixelsAhead::compute_rows() {
    bool maths_error = false;
    maths::keep_errors_in(&maths_error);
    ValueStack stack;
    const pixel::UntilStopped keep_going{&stop_};
    const float sx = static_cast<float>(2.0 / width_);
    const float sy = static_cast<float>(2.0 / height_);
    const bool lanes = pixel::row_in_lanes(fractal_);
    std::unique_ptr<bool[]> ready;
    if (lanes) {
        ready.reset(new (std::nothrow) bool[static_cast<size_t>(width_)]);
        if (!ready) return finish_worker();
    }
    while (!stop_.load(std::memory_order_relaxed)) {
        give_way(true);
        if (stop_.load(std::memory_order_relaxed)) break;
        const int32_t y = next_row_.fetch_add(1, std::memory_order_relaxed);
        if (y >= height_) break;
        Row& row = rows_[y];
        int16_t* out = &indexes_[static_cast<size_t>(y) * width_];
        const float fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
        if (lanes) {
            if (!compute_row_in_lanes(y, fy, sx, ready.get(), maths_error)) break;
            continue;
        }
        for (int32_t x = 0; x < row.limit.load(std::memory_order_relaxed); ++x) {
            maths_error = false;
            const float fx = static_cast<float>(x * static_cast<double>(sx) - 1.0);
            const IterateResult r = pixel::iterate(fractal_, fx, fy, stack, keep_going);
            if (r.cut_short) break;
            int16_t index = unset;
            if (r.count < fractal_.size) index = pixel::colour_index(fractal_, r.count, r.z);
            out[x] = maths_error ? recompute : index;
            row.done.store(x + 1, std::memory_order_release);
            if (x + 1 == width_) rows_done_.fetch_add(1, std::memory_order_release);
            give_way(false);
        }
    }
    finish_worker();
}

// Both exits of compute_rows come through here. The error target must be dropped because it points
// at a local variable of compute_rows.
void PixelsAhead::finish_worker() {
    maths::keep_errors_in(nullptr);
    workers_running.fetch_sub(1, std::memory_order_release);
}

// The pixels of a row finish out of order in lanes; they are published as
// the scalar loop publishes them, in order: `done` counts the finished
// pixels from the row's start.
bool PixelsAhead::compute_row_in_lanes(int32_t y, float fy, float sx, bool* ready,
                                       bool& maths_error) {
    struct Publisher final : pixel::RowSink {
        PixelsAhead& ahead;
        Row& row;
        int16_t* out;
        bool* ready;
        bool& maths_error;
        int32_t done = 0;
        Publisher(PixelsAhead& a, Row& r, int16_t* o, bool* f, bool& e)
            : ahead(a), row(r), out(o), ready(f), maths_error(e) {}
        int32_t limit() override { return row.limit.load(std::memory_order_relaxed); }
        void finished(int32_t x, const IterateResult& r, int16_t index) override {
            maths_error = r.maths_error;
            out[x] = maths_error ? recompute : r.count < ahead.fractal_.size ? index : unset;
            ready[x] = true;
            ahead.give_way(false);
            if (x != done) return;
            while (done < ahead.width_ && ready[done]) ++done;
            row.done.store(done, std::memory_order_release);
            if (done == ahead.width_) ahead.rows_done_.fetch_add(1, std::memory_order_release);
        }
    };
    Row& row = rows_[y];
    for (int32_t x = 0; x < width_; ++x) ready[x] = false;
    Publisher publisher(*this, row, &indexes_[static_cast<size_t>(y) * width_], ready, maths_error);
    return pixel::iterate_row(fractal_, fy, sx, 0, publisher, pixel::UntilStopped{&stop_});
}

namespace {

constexpr long kMostThreads = 1024;

// ZEPHLUME_THREADS's number; 0 when it is not set, -1 when it holds no
// number of the range.
long threads_setting() {
    const char* text = std::getenv("ZEPHLUME_THREADS");
    if (text == nullptr || *text == 0) return 0;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Overflow shows in errno and trailing text in end: "8x" parses as 8 but stops at the x, so it
    // is refused.
    if (errno == 0 && *end == 0 && n >= 1 && n <= kMostThreads) return n;
    return -1;
}

}  // namespace

bool threads_setting_valid(std::string* error) {
    if (threads_setting() >= 0) return true;
    if (error != nullptr) {
        *error = std::string("ZEPHLUME_THREADS must be a whole number from 1 to ") +
                 std::to_string(kMostThreads) + ", not \"" + std::getenv("ZEPHLUME_THREADS") + "\"";
    }
    return false;
}

int drawing_threads() {
    // Both 0 and -1 fall through to the processor count, so a malformed setting has to be caught
    // by threads_setting_valid.
    if (const long n = threads_setting(); n > 0) return static_cast<int>(n);
    return worker_host::usable_processors();
}
