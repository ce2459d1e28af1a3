// The vector lanes of crmath_lanes.h on x86-64: 8 with AVX-512F, 4 with
// AVX2 and FMA, 2 with SSE4.2 (crmath_lanes_pair_sse42.cpp, faster than the
// scalar path on the pictures), as the CPU (and its operating system, which
// must save the wide registers) reports at run time. The 2 lanes of SSE2,
// which every x86-64 has (crmath_lanes_pair.cpp), are slower than the
// scalar path and taken only when asked for on a CPU without SSE4.2. The
// blocks themselves are built for their ISA in files of their own; this one
// is built for the baseline CPU.
#include "foundation/crmath_lanes.h"

namespace crmath::lanes {

extern const Block avx2_block;
extern const Block avx512_block;
extern const Block pair_sse42_block;
extern const Block pair_block;

const Block* wide_block(int wanted) {
    __builtin_cpu_init();
    if (wanted >= 8 && __builtin_cpu_supports("avx512f")) return &avx512_block;
    if (wanted >= 4 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return &avx2_block;
    if (wanted >= 2 && __builtin_cpu_supports("sse4.2")) return &pair_sse42_block;
    if (wanted == 2) return &pair_block;
    return nullptr;
}

}  // namespace crmath::lanes
