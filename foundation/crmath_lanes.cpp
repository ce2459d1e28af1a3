// The width in use and the calls of any length over the blocks the CPU
// offers (crmath_lanes.h).
#include "foundation/crmath_lanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/crmath.h"

namespace crmath::lanes {

namespace {

// The block in use; nullptr for the scalar functions.
const Block* from_environment() {
    const char* text = std::getenv("ZEPHLUME_LANES");
    int wanted = max_width;
    if (text != nullptr && std::strcmp(text, "1") == 0) wanted = 1;
    if (text != nullptr && std::strcmp(text, "4") == 0) wanted = 4;
    return wide_block(wanted);
}

std::atomic<const Block*>& active() {
    static std::atomic<const Block*> block{from_environment()};
    return block;
}

// Runs f over x in blocks, the last one padded with zeros.
template <class Each, class Whole>
void over_blocks(int n, Each each, Whole whole) {
    const Block* b = active().load(std::memory_order_relaxed);
    if (b == nullptr) {
        for (int i = 0; i < n; ++i) each(i);
        return;
    }
    for (int i = 0; i < n; i += b->width) whole(*b, i, n - i < b->width ? n - i : b->width);
}

// A block's call on `count` (at most a block's) arguments from x + i.
template <class Call>
void padded(const Block& b, const double* x, int count, double* const* outs, int out_count,
            Call call) {
    if (count == b.width) {
        call(x, outs[0], out_count > 1 ? outs[1] : nullptr);
        return;
    }
    double in[max_width] = {};
    double o0[max_width], o1[max_width];
    std::memcpy(in, x, sizeof(double) * static_cast<size_t>(count));
    call(in, o0, o1);
    std::memcpy(outs[0], o0, sizeof(double) * static_cast<size_t>(count));
    if (out_count > 1) std::memcpy(outs[1], o1, sizeof(double) * static_cast<size_t>(count));
}

}  // namespace

int width() {
    const Block* b = active().load(std::memory_order_relaxed);
    return b == nullptr ? 1 : b->width;
}

int widest() {
    const Block* b = wide_block(max_width);
    return b == nullptr ? 1 : b->width;
}

int use(int wanted) {
    active().store(wide_block(wanted), std::memory_order_relaxed);
    return width();
}

void exp(const double* x, double* out, int n) {
    over_blocks(
        n, [&](int i) { out[i] = crmath::exp(x[i]); },
        [&](const Block& b, int i, int count) {
            double* outs[] = {out + i};
            padded(b, x + i, count, outs, 1,
                   [&](const double* in, double* o, double*) { b.exp(in, o); });
        });
}

void sin(const double* x, double* out, int n) {
    over_blocks(
        n, [&](int i) { out[i] = crmath::sin(x[i]); },
        [&](const Block& b, int i, int count) {
            double* outs[] = {out + i};
            padded(b, x + i, count, outs, 1,
                   [&](const double* in, double* o, double*) { b.sin(in, o); });
        });
}

void cos(const double* x, double* out, int n) {
    over_blocks(
        n, [&](int i) { out[i] = crmath::cos(x[i]); },
        [&](const Block& b, int i, int count) {
            double* outs[] = {out + i};
            padded(b, x + i, count, outs, 1,
                   [&](const double* in, double* o, double*) { b.cos(in, o); });
        });
}

void sincos(const double* x, double* sine, double* cosine, int n) {
    over_blocks(
        n, [&](int i) { crmath::sincos(x[i], sine[i], cosine[i]); },
        [&](const Block& b, int i, int count) {
            double* outs[] = {sine + i, cosine + i};
            padded(b, x + i, count, outs, 2,
                   [&](const double* in, double* s, double* c) { b.sincos(in, s, c); });
        });
}

}  // namespace crmath::lanes
