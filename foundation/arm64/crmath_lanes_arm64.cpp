// The vector lanes of crmath_lanes.h on arm64: the 2-lane block
// (crmath_lanes_pair.cpp) on NEON, which every arm64 has, by default: it
// draws the pictures faster than the scalar functions there.
#include "foundation/crmath_lanes.h"

namespace crmath::lanes {

extern const Block pair_block;

const Block* wide_block(int wanted) {
    return wanted >= 2 ? &pair_block : nullptr;
}

}  // namespace crmath::lanes
