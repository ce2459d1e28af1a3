// The vector lanes of crmath_lanes.h on CPUs the build has no other form
// for: the 2-lane block (crmath_lanes_pair.cpp), IEEE operations on two
// doubles, which every CPU's compiler gives vectors for, only when asked
// for (on the families that take this file, ppc64el, s390x and riscv64,
// it draws the pictures slower than the scalar functions: their baseline
// ISAs have no vectors of doubles, or few operations on them); the scalar
// functions otherwise.
#include "foundation/crmath_lanes.h"

namespace crmath::lanes {

extern const Block pair_block;

const Block* wide_block(int wanted) {
    return wanted == 2 ? &pair_block : nullptr;
}

}  // namespace crmath::lanes
