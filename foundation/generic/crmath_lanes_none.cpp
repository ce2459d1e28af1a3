// The vector lanes of crmath_lanes.h on CPUs the build has no vector form
// for: none, so the scalar functions do all the work.
#include "foundation/crmath_lanes.h"

namespace crmath::lanes {

const Block* wide_block(int) {
    return nullptr;
}

}  // namespace crmath::lanes
