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
    // Unset, "8" and any other text all leave wanted at max_width, so an unknown value gives the
    // widest block and no error.
    const char* text = std::getenv("ZEPHLUME_LANES");
    int wanted = max_width;
    if (text != nullptr && std::strcmp(text, "1") == 0) wanted = 1;
    if (text != nullptr && std::strcmp(text, "2") == 0) wanted = 2;
    if (text != nullptr && std::strcmp(text, "4") == 0) wanted = 4;
    // The request is only an upper limit: with "4" on a CPU that runs at most 2 lanes, the block
    // found has fewer than 4 or is nullptr.
    return wide_block(wanted);
}

// A function-local static, so the environment is read once, by whichever call comes first, and
// later changes to the variable have no effect.
std::atomic<const Block*>& active() {
    static std::atomic<const Block*> block{from_environment()};
    return block;
}

using One = void (*Block::*)(const double*, double*);
using Two = void (*Block::*)(const double*, double*, double*);
using Binary = void (*Block::*)(const double*, const double*, double*);

// The block's function over x, the last block padded with zeros; the
// scalar function when there are no lanes.
void each_block(const double* x, double* out, int n, double (*scalar)(double), One f) {
    // Loaded once for the whole call, so that the width and the functions come from the same block
    // even if use() stores another meanwhile.
    const Block* b = active().load(std::memory_order_relaxed);
    if (b == nullptr) {
        for (int i = 0; i < n; ++i) out[i] = scalar(x[i]);
        return;
    }
    const int w = b->width;
    int i = 0;
    // With n = 11 and w = 4 this runs at i = 0 and 4 and leaves i = 8, so three arguments remain.
    // The arrays x and out must not overlap: a block stores all its lanes first and then
    // recomputes the refused ones from its input.
    for (; i + w <= n; i += w) (b->*f)(x + i, out + i);
    if (i == n) return;
    // A block reads and writes w lanes whatever remains, so the rest goes through local arrays,
    // large enough for the widest block; only the results asked for are copied back, and nothing
    // past out[n - 1] is touched.
    double in[max_width] = {}, o[max_width];
    const size_t rest = sizeof(double) * static_cast<size_t>(n - i);
    std::memcpy(in, x + i, rest);
    (b->*f)(in, o);
    std::memcpy(out + i, o, rest);
}

void each_block(const double* x, double* out1, double* out2, int n,
                void (*scalar)(double, double&, double&), Two f) {
    const Block* b = active().load(std::memory_order_relaxed);
    if (b == nullptr) {
        for (int i = 0; i < n; ++i) scalar(x[i], out1[i], out2[i]);
        return;
    }
    const int w = b->width;
    int i = 0;
    for (; i + w <= n; i += w) (b->*f)(x + i, out1 + i, out2 + i);
    if (i == n) return;
    double in[max_width] = {}, o1[max_width], o2[max_width];
    const size_t rest = sizeof(double) * static_cast<size_t>(n - i);
    std::memcpy(in, x + i, rest);
    (b->*f)(in, o1, o2);
    std::memcpy(out1 + i, o1, rest);
    std::memcpy(out2 + i, o2, rest);
}

// The same for a function of two arguments (out[i] = f(a[i], b[i])).
void each_block(const double* a, const double* b, double* out, int n,
                double (*scalar)(double, double), Binary f) {
    const Block* block = active().load(std::memory_order_relaxed);
    if (block == nullptr) {
        for (int i = 0; i < n; ++i) out[i] = scalar(a[i], b[i]);
        return;
    }
    const int w = block->width;
    int i = 0;
    for (; i + w <= n; i += w) (block->*f)(a + i, b + i, out + i);
    if (i == n) return;
    // Zero lanes fall outside the quick phase of atan2 and pow, so each padded lane costs a scalar
    // call whose result is dropped.
    double in_a[max_width] = {}, in_b[max_width] = {}, o[max_width];
    const size_t rest = sizeof(double) * static_cast<size_t>(n - i);
    std::memcpy(in_a, a + i, rest);
    std::memcpy(in_b, b + i, rest);
    (block->*f)(in_a, in_b, o);
    std::memcpy(out + i, o, rest);
}

}  // namespace

int width() {
    const Block* b = active().load(std::memory_order_relaxed);
    return b == nullptr ? 1 : b->width;
}

int widest() {
    // Asks afresh instead of reading active(), so neither ZEPHLUME_LANES nor use() changes the
    // answer.
    const Block* b = wide_block(max_width);
    return b == nullptr ? 1 : b->width;
}

int use(int wanted) {
    active().store(wide_block(wanted), std::memory_order_relaxed);
    // May differ from wanted: use(8) gives 4 where the widest block has 4 lanes.
    return width();
}

void use_block(const Block* block) {
    // Only the pointer is kept, so the block must outlive its use here.
    active().store(block, std::memory_order_relaxed);
}

// Without extern, a const at namespace scope would be local to this file.
extern const Block pair_block;
const Block* baseline_pair() {
    return &pair_block;
}

void exp(const double* x, double* out, int n) {
    // The scalar function needs its crmath:: prefix, since a plain exp here would find the array
    // function being defined.
    each_block(x, out, n, crmath::exp, &Block::exp);
}
void sin(const double* x, double* out, int n) {
    each_block(x, out, n, crmath::sin, &Block::sin);
}
void cos(const double* x, double* out, int n) {
    each_block(x, out, n, crmath::cos, &Block::cos);
}
void sinh(const double* x, double* out, int n) {
    each_block(x, out, n, crmath::sinh, &Block::sinh);
}
void cosh(const double* x, double* out, int n) {
    each_block(x, out, n, crmath::cosh, &Block::cosh);
}
void sincos(const double* x, double* sine, double* cosine, int n) {
    each_block(x, sine, cosine, n, crmath::sincos, &Block::sincos);
}
void sinhcosh(const double* x, double* sh, double* ch, int n) {
    each_block(x, sh, ch, n, crmath::sinhcosh, &Block::sinhcosh);
}

void log(const double* x, double* out, int n) {
    each_block(x, out, n, crmath::log, &Block::log);
}
void atan2(const double* y, const double* x, double* out, int n) {
    // The order is y, then x, in the scalar function and in the block alike.
    each_block(y, x, out, n, crmath::atan2, &Block::atan2);
}
void pow(const double* x, const double* y, double* out, int n) {
    each_block(x, y, out, n, crmath::pow, &Block::pow);
}

}  // namespace crmath::lanes
