// The 4-lane block of crmath_lanes.h, built for AVX2 and FMA; used only on
// CPUs that have both. The one fused instruction is two_prod's exact error
// term (crmath_lanes_block.h); the build contracts nothing else.
#include <immintrin.h>

#include "foundation/crmath_lanes_block.h"

namespace crmath::lanes {

namespace {

struct Avx2Fma {
    using V = double __attribute__((vector_size(32)));
    static V multiply_subtract(V a, V b, V c) { return _mm256_fmsub_pd(a, b, c); }
};

}  // namespace

using Avx2 = Lanes<Avx2Fma::V, Avx2Fma>;
extern const Block avx2_block;
const Block avx2_block = Avx2::block();

}  // namespace crmath::lanes
