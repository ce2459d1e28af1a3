// PixelsAhead on the web: the page's Workers compute the rows ahead of the
// drawing (web/site/rows.js runs them, each with its own instance of the
// rows module, web/rows.cpp), so it works on any static host: a page
// without cross-origin isolation has no shared memory, and the rows come
// back as messages. A Worker's row arrives whole (its pixels are not
// published one at a time) and only while the browser has its turn, which
// the drawing gives it at least once a frame. The drawing thread takes what
// has arrived, in its own order, and computes anything else itself: a row
// that has not arrived when the drawing reaches it is the drawing's from
// there (the Worker that has it skips it if it has not begun it). Without
// the page's Workers (the renderer's modules, a browser that refused them)
// the drawing computes every pixel itself, as it does with one thread
// elsewhere. The pictures are the same either way.
#include "engine/ahead.h"

#include <emscripten.h>

#include <memory>
#include <new>

// The page's side is the object zephlumeRows on the global scope, when the
// page has one: workers (how many the page runs), begin() hands a picture
// to them, take() gives a row that has arrived, takenOver() tells that the
// drawing computes a row itself, end() forgets the picture.
// clang-format off
EM_JS(int, zl_ahead_workers, (), {
    const rows = globalThis.zephlumeRows;
    return rows ? rows.workers : 0;
});
EM_JS(int, zl_ahead_begin, (const void* id, const void* fractal, int size, int width, int height,
                            int first_row, int workers), {
    const rows = globalThis.zephlumeRows;
    if (!rows) return 0;
    return rows.begin(id, HEAPU8.slice(fractal, fractal + size), width, height, first_row, workers);
});
EM_JS(int, zl_ahead_take, (const void* id, int y, int16_t* out), {
    const row = globalThis.zephlumeRows.take(id, y);
    if (!row) return 0;
    HEAP16.set(row, out >> 1);
    return 1;
});
EM_JS(int, zl_ahead_begun, (const void* id, int y), {
    return globalThis.zephlumeRows.begun(id, y) ? 1 : 0;
});
EM_ASYNC_JS(void, zl_ahead_arrival, (const void* id, int y, int ms), {
    await globalThis.zephlumeRows.arrival(id, y, ms);
});
EM_JS(void, zl_ahead_taken_over, (const void* id, int y), {
    globalThis.zephlumeRows.takenOver(id, y);
});
EM_JS(void, zl_ahead_end, (const void* id), {
    const rows = globalThis.zephlumeRows;
    if (rows) rows.end(id);
});
// clang-format on

namespace {

// The longest the drawing waits for a row a Worker is computing.
constexpr int kLongestWaitMs = 16;

}  // namespace

PixelsAhead::PixelsAhead(const Fractal& fractal, int16_t width, int16_t height, int16_t first_row,
                         int workers)
    : fractal_(fractal), width_(width), height_(height), next_row_(first_row) {
    const int32_t rows_left = height_ - first_row;
    if (workers > rows_left) workers = rows_left;
    if (workers <= 0 || width_ <= 0) return;
    indexes_.reset(new (std::nothrow) int16_t[static_cast<size_t>(width_) * height_]);
    rows_.reset(new (std::nothrow) Row[static_cast<size_t>(height_)]);
    if (!indexes_ || !rows_) return;
    wanted_ = workers;
}

void PixelsAhead::start_workers() {
    if (wanted_ == 0 || !threads_.empty()) return;
    // The Workers are the page's, not this program's threads: threads_
    // only counts them (computes_itself looks at it).
    const int lent = zl_ahead_begin(this, &fractal_, static_cast<int>(sizeof(Fractal)), width_,
                                    height_, next_row_.load(std::memory_order_relaxed), wanted_);
    threads_.assign(static_cast<size_t>(lent), pthread_t{});
    wanted_ = lent;
}

PixelsAhead::~PixelsAhead() {
    if (!threads_.empty()) zl_ahead_end(this);
}

bool PixelsAhead::take(int16_t x, int16_t y, int16_t* index) {
    if (threads_.empty() || y == taken_over_ || y >= height_) return false;
    Row& row = rows_[y];
    int16_t* const out = &indexes_[static_cast<size_t>(y) * width_];
    if (row.done.load(std::memory_order_relaxed) == 0) {
        // A row its Worker is computing now comes sooner than the drawing
        // could compute it: the drawing waits for it, for a display frame
        // at the most (the browser has its turn meanwhile). A row its
        // Worker has not begun (it is behind) is the drawing's at once.
        bool here = zl_ahead_take(this, y, out);
        if (!here && zl_ahead_begun(this, y)) {
            zl_ahead_arrival(this, y, kLongestWaitMs);
            here = zl_ahead_take(this, y, out);
        }
        if (!here) {
            taken_over_ = y;
            zl_ahead_taken_over(this, y);
            return false;
        }
        row.done.store(width_, std::memory_order_relaxed);
        rows_done_.fetch_add(1, std::memory_order_relaxed);
    }
    const int16_t value = out[x];
    if (value == recompute) return false;
    *index = value;
    return true;
}

void PixelsAhead::retire(std::unique_ptr<PixelsAhead> ahead) {
    ahead.reset();
}

size_t PixelsAhead::reap_retired(bool wait) {
    (void)wait;
    return 0;
}

int PixelsAhead::running() {
    return 0;
}

void* PixelsAhead::work(void* self) {
    return self;
}

void PixelsAhead::compute_rows() {
    // The Workers compute the rows here (web/rows.cpp).
    (void)stop_;
}

int drawing_threads() {
    return zl_ahead_workers() + 1;
}

// A page has no environment to set ZEPHLUME_THREADS in: nothing to refuse.
bool threads_setting_valid(std::string* error) {
    (void)error;
    return true;
}
