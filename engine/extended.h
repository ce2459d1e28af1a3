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

#include <cfloat>
#include <cmath>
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

// What quick_colour_step knows of a step.
enum class Quick : int8_t { not_taken, done, unsure };

// The step in double arithmetic, for the many operands where that gives
// x86's result, on any CPU: not_taken as colour_step's false, done with
// colour_step's result in `out`, or unsure (then ask colour_step). v and w
// are exact as doubles, and the double operation rounds the exact result
// to 53 bits as x86 rounds it to 64, both to nearest: rounding never
// crosses an integer (integers are doubles here), so a double result with
// a fraction has the truncation of the exact one, and so of x86's, which
// can only differ by reaching the integer above in magnitude (then the
// nearer double result would be that integer). A whole double result
// stands when it is exact (a sum without error term, a product with a
// zero factor); else x86's may lie just below it.
inline Quick quick_colour_step(int16_t op, uint32_t v, float w, int64_t* out) {
    // (Only where double operations round to double once.)
    if constexpr (FLT_EVAL_METHOD != 0) return Quick::unsure;
    const double a = v;
    const double b = w;
    double s;
    switch (op) {
        case add:
            s = a + b;
            break;
        case subtract:
            s = a - b;
            break;
        case multiply:
            s = a * b;
            break;
        case divide:
            if (!(b != 0 && a > b)) return Quick::not_taken;
            s = a / b;
            break;
        default:
            return Quick::not_taken;
    }
    // NaN and the infinities come only from a w that is one (a product or
    // quotient of these operands stays below 2^182).
    if (!std::isfinite(s)) {
        *out = INT64_MIN;
        return Quick::done;
    }
    if (!(s > -0x1p62 && s < 0x1p62)) return Quick::unsure;
    const auto t = static_cast<int64_t>(s);
    if (static_cast<double>(t) != s) {
        *out = t;
        return Quick::done;
    }
    bool exact = false;
    if (op == add || op == subtract) {
        // Knuth's two-sum: the error term of s = a + c, exact.
        const double c = op == add ? b : -b;
        const double cc = s - a;
        exact = (a - (s - cc)) + (c - cc) == 0;
    } else if (op == multiply) {
        exact = a == 0 || b == 0;
    }
    if (!exact) return Quick::unsure;
    *out = t;
    return Quick::done;
}

}  // namespace extended
