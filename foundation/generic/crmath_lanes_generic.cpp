// The vector lanes of crmath_lanes.h on CPUs the build has no wider form
// for: the 2-lane block (crmath_lanes_pair.cpp), IEEE operations on two
// doubles, which every CPU's compiler gives vectors for, only when asked
// for (on x86-64's SSE2 it runs the pictures at 0.8 times the scalar
// path's speed); the scalar functions otherwise.
#include "foundation/crmath_lanes.h"

namespace crmath::lanes {

extern const Block pair_block;

const Block* wide_block(int wanted) {
    return wanted == 2 ? &pair_block : nullptr;
}

}  // namespace crmath::lanes
