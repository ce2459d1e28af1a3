// PixelsAhead on the web: a page on any static host has one thread (the
// browser's worker threads need cross-origin isolation), so nothing is
// computed ahead and the drawing thread computes every pixel itself, as it
// does with one thread elsewhere. The pictures are the same either way.
#include "engine/ahead.h"

#include <memory>

PixelsAhead::PixelsAhead(const Fractal& fractal, int16_t width, int16_t height, int16_t first_row,
                         int workers)
    : fractal_(fractal), width_(width), height_(height), next_row_(first_row) {
    (void)workers;
}

void PixelsAhead::start_workers() {}

PixelsAhead::~PixelsAhead() = default;

bool PixelsAhead::take(int16_t x, int16_t y, int16_t* index) {
    (void)x;
    (void)y;
    (void)index;
    // The bookkeeping of the workers stays unused here.
    (void)width_;
    (void)height_;
    (void)wanted_;
    (void)taken_over_;
    return false;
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

void PixelsAhead::compute_rows() {}

int drawing_threads() {
    return 1;
}

// A page has no environment to set ZEPHLUME_THREADS in: nothing to refuse.
bool threads_setting_valid(std::string* error) {
    (void)error;
    return true;
}
