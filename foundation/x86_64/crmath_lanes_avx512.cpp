// The 8-lane block of crmath_lanes.h, built for AVX-512F (no fused
// multiply-add is contracted); used only on CPUs that have AVX-512F.
#include "foundation/crmath_lanes_block.h"

namespace crmath::lanes {

using Avx512 = Lanes<double __attribute__((vector_size(64)))>;
extern const Block avx512_block;
const Block avx512_block = Avx512::block();

}  // namespace crmath::lanes
