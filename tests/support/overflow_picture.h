// A picture whose orbits overflow: a Julia picture of c ^ z with
// c = -99 - 0.5i over z from 80 + 80i to 99 + 99i. Where Re(z log c) passes
// 709, exp overflows and the maths-error hook is called; the hook's zero
// never escapes, and elsewhere the huge value is bounded and escapes at once.
// Shared by the engine's and the shell's tests of maths errors met by workers.
#pragma once

#include <cstdint>

#include "engine/mandel2.h"
#include "foundation/complex.h"

namespace test_support {

inline void make_overflowing_picture(Mandel& m) {
    m.chosen = 1;
    m.kind = 9;
    m.julia = 1;
    m.mandelbrot = 0;
    m.norm_bailout = 0;
    m.bailout = 150;
    m.chosen_c = Complex{-99, -0.5};
    m.centre_x = m.centre_y = 89.5f;
    m.half_width = m.half_height = 9.5f;
    const int16_t ops[] = {0, 1, 10};
    for (int16_t i = 0; i < 3; ++i) m.program[i] = ops[i];
    m.program_length = 3;
    m.cycle_dir = 0;
}

}  // namespace test_support
