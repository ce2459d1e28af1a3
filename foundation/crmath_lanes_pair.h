// The 2-lane block of crmath_lanes.h, over a vector of two doubles, for
// the files that build it for one ISA each (crmath_lanes_pair.cpp for the
// baseline CPU of every family: SSE2 on x86-64, NEON on arm64, SIMD128 on
// the web, the compiler's generic vectors elsewhere): IEEE operations
// only, nothing fused. two_prod's error term is Dekker's, exactly as the
// scalar code computes it, so each lane runs the scalar code's operations
// throughout.
//
// Everything is in an unnamed namespace, as crmath_lanes_block.h's.
#pragma once

#include "foundation/crmath_lanes_block.h"

namespace crmath::lanes {
namespace {

struct PairDekker {
    using V = double __attribute__((vector_size(16)));
    // Two lanes from two scalars in registers (one unpack on SSE2 and
    // NEON), never through memory.
    template <class F>
    static V build(F f) {
        return V{f(0), f(1)};
    }
    // a*b - c for c = round(a*b): Dekker's split of a and b (26-bit halves)
    // and the error of the product, as crmath.cpp's two_prod.
    static V multiply_subtract(V a, V b, V c) {
        const V ca = 134217729.0 * a;  // 2^27 + 1
        const V ah = ca - (ca - a);
        const V al = a - ah;
        const V cb = 134217729.0 * b;
        const V bh = cb - (cb - b);
        const V bl = b - bh;
        return ((ah * bh - c) + ah * bl + al * bh) + al * bl;
    }
};

using Pair = Lanes<PairDekker::V, PairDekker>;

}  // namespace
}  // namespace crmath::lanes
