// The 2-lane block (crmath_lanes_pair.h) for the baseline CPU of the
// build's family.
#include "foundation/crmath_lanes_pair.h"

namespace crmath::lanes {

extern const Block pair_block;
const Block pair_block = Pair::block();

}  // namespace crmath::lanes
