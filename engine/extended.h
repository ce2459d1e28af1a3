// The colouring's steps on its value v, with the results of x86's 80-bit
// extended precision (a 64-bit significand) on every CPU.
//
// A colour step computes v + w, v - w, v * w or v / w of the integer v and
// the float w in long double and truncates the result to a signed 64-bit
// integer as x86 converts (NaN, the infinities and anything out of range
// give -2^63). Other CPU families' long double is another format
// (binary128 on arm64, s390x and riscv64, a double-double on POWER), and
// there v - w with a tiny w keeps v's fraction where x86 rounds it away:
// v = 2^31, w = 2^-40 gives 2^31 on x86 but 2^31 - 1 with 113 bits. Where
// long double is not x86's, the step is computed from the exact operands
// in integers, rounding as x86 does.
#pragma once

#include <cstdint>

namespace extended {

// Operations of the colouring: 0 v + w, 1 v - w, 2 v * w, 3 v / w (taken
// only when w != 0 and v > w).
enum ColourOp : int16_t { add = 0, subtract = 1, multiply = 2, divide = 3 };

// True with the step's truncated result in `out`; false when the step is
// not taken (a division by zero or by a w not below v, an unknown op).
bool colour_step(int16_t op, uint32_t v, float w, int64_t* out);

// The same, always computed in integers: what colour_step does where long
// double is not x86's, here for the tests to hold against long double.
bool emulated_colour_step(int16_t op, uint32_t v, float w, int64_t* out);

}  // namespace extended
