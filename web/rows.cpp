// The rows module: what a page's Worker runs to compute the rows of a
// picture ahead of the player's drawing (web/site/rows-worker.js, for
// engine/ahead_web.cpp). The page copies the picture's Fractal into
// zl_rows_fractal() (the two modules come from the same compiler and
// sources, so the layout is the same), sets its size, and asks for rows one
// at a time; each row is the colour index of every pixel (or "not set"), as
// the native workers leave them, and a pixel whose orbit met a maths error
// is marked for the drawing to compute again itself (only the drawing
// reports errors, in drawing order).
#include <emscripten.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ahead.h"
#include "engine/pixel.h"
#include "foundation/complex.h"

namespace {

Fractal fractal;
int32_t width = 0;
int32_t height = 0;
std::vector<int16_t> row;
std::vector<bool> ready;
const std::atomic<bool> never{false};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE Fractal* zl_rows_fractal() {
    return &fractal;
}

extern "C" EMSCRIPTEN_KEEPALIVE int zl_rows_fractal_size() {
    return static_cast<int>(sizeof(Fractal));
}

// The picture's size; the row's buffer (width entries) is returned.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* zl_rows_size(int w, int h) {
    width = w;
    height = h;
    row.assign(static_cast<size_t>(w), PixelsAhead::unset);
    return row.data();
}

// Row y of the picture into the row's buffer.
extern "C" EMSCRIPTEN_KEEPALIVE void zl_rows_compute(int y) {
    bool maths_error = false;
    maths::keep_errors_in(&maths_error);
    const float sx = static_cast<float>(2.0 / width);
    const float sy = static_cast<float>(2.0 / height);
    const float fy = static_cast<float>(y * static_cast<double>(sy) - 1.0);
    if (pixel::row_in_lanes(fractal)) {
        struct Sink final : pixel::RowSink {
            int32_t limit() override { return width; }
            void finished(int32_t x, const IterateResult& r, int16_t index) override {
                row[static_cast<size_t>(x)] = r.maths_error            ? PixelsAhead::recompute
                                              : r.count < fractal.size ? index
                                                                       : PixelsAhead::unset;
            }
        } sink;
        pixel::iterate_row(fractal, fy, sx, 0, sink, pixel::UntilStopped{&never});
    } else {
        ValueStack stack;
        for (int32_t x = 0; x < width; ++x) {
            maths_error = false;
            const float fx = static_cast<float>(x * static_cast<double>(sx) - 1.0);
            const IterateResult r = pixel::iterate(fractal, fx, fy, stack, pixel::NeverStop{});
            int16_t index = PixelsAhead::unset;
            if (r.count < fractal.size) index = pixel::colour_index(fractal, r.count, r.z);
            row[static_cast<size_t>(x)] = maths_error ? PixelsAhead::recompute : index;
        }
    }
    maths::keep_errors_in(nullptr);
}
