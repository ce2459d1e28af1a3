// The 4-lane block of crmath_lanes.h, built for AVX2 (and nothing newer:
// no fused multiply-add); used only on CPUs that have AVX2.
#include "foundation/crmath_lanes_block.h"

namespace crmath::lanes {

using Avx2 = Lanes<double __attribute__((vector_size(32)))>;
extern const Block avx2_block;
const Block avx2_block = Avx2::block();

}  // namespace crmath::lanes
