// The 2-lane block (crmath_lanes_pair.h) built for SSE4.2: the same
// operations as the SSE2 form, but the 64-bit lane compares, blends and
// tests of the index and mask arithmetic are single instructions there
// (SSE2 has none, and the compiler takes those lanes through the integer
// registers one by one), which makes the pair faster than the scalar
// functions on the pictures where SSE2's is slower.
#include "foundation/crmath_lanes_pair.h"

namespace crmath::lanes {

extern const Block pair_sse42_block;
const Block pair_sse42_block = Pair::block();

}  // namespace crmath::lanes
