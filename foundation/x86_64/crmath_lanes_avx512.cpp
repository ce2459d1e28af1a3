// The 8-lane block of crmath_lanes.h, built for AVX-512F (which has FMA);
// used only on CPUs that have AVX-512F. The one fused instruction is
// two_prod's exact error term (crmath_lanes_block.h); the build contracts
// nothing else.
#include <immintrin.h>

#include "foundation/crmath_lanes_block.h"

namespace crmath::lanes {

namespace {

struct Avx512 {
    using V = double __attribute__((vector_size(64)));
    static V multiply_subtract(V a, V b, V c) { return _mm512_fmsub_pd(a, b, c); }
};

}  // namespace

extern const Block avx512_block;
const Block avx512_block = Lanes<Avx512::V, Avx512>::block();

}  // namespace crmath::lanes
