/*
 * Turns one screen position into an escape count, and that count into a palette index. iterate
 * maps the position to a point, picks the orbit's constant and enters the loop compiled for the
 * picture's kind; for kind 9, each step interprets the picture's op program through run_program.
 * The count and last orbit value it returns are what colour_index takes in a separate, later call.
 * The Fractal is read but not written, while run_program overwrites the caller's ValueStack, so
 * threads sharing a Fractal each need a stack of their own.
 */
#include "engine/pixel.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/pixel_steps.h"

namespace pixel {

namespace {

// The orbit runs on local copies (keep_going() may be opaque to the
// compiler, which would otherwise reload every parameter after each call).
template <int Kind, class KeepGoing>
IterateResult orbit(const Fractal& f, Complex zz, const Complex cc, ValueStack& stack,
                    KeepGoing keep_going) {
    const uint32_t size = f.size;
    const double radius = f.bailout;
    const bool by_norm = f.norm_bailout;
    const Complex q = f.q;
    IterateResult result;
    uint32_t count = 0;
    for (;;) {
        // Asked before the escape test, so a stop can cut short even an orbit that has just
        // escaped; count then holds the steps done so far.
        if (!keep_going()) {
            result.cut_short = true;
            break;
        }
        // Tested before the step: a point that starts outside gets count 0, and with size 256 an
        // orbit still inside after 256 steps ends with count 256, meaning never escaped.
        if (escaped(zz, by_norm, radius) || count >= size) break;

        if constexpr (Kind == 0) {
            zz = zz * zz + cc;
        } else if constexpr (Kind == 1) {
            zz = guarded_power(zz, q) + cc;
        } else if constexpr (Kind == 2) {
            zz = sqrt(guarded_power(zz, q) + cc);
        } else if constexpr (Kind == 3) {
            zz = sqrt(guarded_power(zz, q) + complex_one) + cc;
        } else if constexpr (Kind == 4) {
            // A zero value cannot be a divisor, so the step leaves it as it is but is still
            // counted.
            if (zz.nonzero()) zz = (guarded_power(zz, q) + cc) / zz;
        } else if constexpr (Kind == 5) {
            zz = cc * cos(zz);
        } else if constexpr (Kind == 6) {
            if (!(zz.re > 100 || zz.im > 100)) zz = (complex_one + complex_i * cc) * cos(zz);
        } else if constexpr (Kind == 7) {
            if (!(zz.re > 100 || zz.im > 100)) {
                const Complex e = exp(zz);
                // This is e^z * (z*z - z) + c; factoring it differently would round differently
                // and could change the picture a seed gives.
                zz = ((zz * (zz * e)) - (zz * e)) + cc;
            }
        } else if constexpr (Kind == 8) {
            zz = step8(zz, cc, maths::sin(zz.re), maths::cos(zz.im));
        } else if constexpr (Kind == 9) {
            run_program(f, stack, zz, cc);
            // A program that never pushed leaves top at -1, and the orbit value then stays as it
            // was.
            if (stack.top >= 0) zz = stack.top_value();
        }
        // Kind 9 is left out because run_program already applies bound after each op it runs.
        if constexpr (Kind != 9) bound(zz, radius);
        ++count;
    }
    result.count = count;
    result.z = zz;
    result.c = cc;
    return result;
}

}  // namespace

Complex guarded_power(const Complex& b, const Complex& e) {
    if (!b.nonzero() && !e.nonzero()) return complex_zero;
    // Both parts must lie within 0.01 to 100 in magnitude, so a purely real exponent gives zero: 2
    // + 0i returns zero, while 2 + 0.5i reaches pow.
    if (std::fabs(e.im) > 100 || std::fabs(e.re) > 100 || std::fabs(e.im) < 0.01 ||
        std::fabs(e.re) < 0.01)
        return complex_zero;
    return pow(b, e);
}

template <class KeepGoing>
IterateResult iterate(const Fractal& f, float fx, float fy, ValueStack& stack,
                      KeepGoing keep_going) {
    const Complex point = point_at(f, fx, fy);
    // The orbit starts at the pixel's point in both modes, so a Mandelbrot orbit begins at z = c
    // rather than at zero.
    const Complex c = f.julia ? f.chosen_c : point;
    switch (f.kind) {
        case 0:
            return orbit<0>(f, point, c, stack, keep_going);
        case 1:
            return orbit<1>(f, point, c, stack, keep_going);
        case 2:
            return orbit<2>(f, point, c, stack, keep_going);
        case 3:
            return orbit<3>(f, point, c, stack, keep_going);
        case 4:
            return orbit<4>(f, point, c, stack, keep_going);
        case 5:
            return orbit<5>(f, point, c, stack, keep_going);
        case 6:
            return orbit<6>(f, point, c, stack, keep_going);
        case 7:
            return orbit<7>(f, point, c, stack, keep_going);
        case 8:
            return orbit<8>(f, point, c, stack, keep_going);
        case 9:
            return orbit<9>(f, point, c, stack, keep_going);
        default:
            // No formula matches -1, so an unknown kind just bounds and counts.
            return orbit<-1>(f, point, c, stack, keep_going);
    }
}

// The template's body is visible in this file alone, so a new KeepGoing type needs a line here and
// an extern one in the header.
template IterateResult iterate(const Fractal&, float, float, ValueStack&, NeverStop);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilMessage);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilStopped);

namespace {

// One op code of a program (the i-th) on the stack v with its top; returns
// the new top.
[[gnu::always_inline]] inline int16_t apply_op(const Fractal& f, int16_t i, int16_t op, Complex* v,
                                               int16_t top, const Complex& zz, const Complex& cc) {
    // Ops 0 to 2 push and the rest need a value at top, which run_program ensures. An op pushes at
    // most one value, so 12 ops cannot overflow the 12 entries.
    switch (op) {
        case 0:
            v[++top] = zz;
            break;
        case 1:
            v[++top] = cc;
            break;
        // The constants depend on the op's place in the program: at i = 3 it pushes constants 6
        // and 7.
        case 2:
            v[++top] = Complex{static_cast<double>(f.constants[(2 * i) % 50]),
                               static_cast<double>(f.constants[(2 * i + 1) % 50])};
            break;
        case 3:
            if (top >= 1) {
                v[top - 1] = v[top - 1] + v[top];
                --top;
            } else {
                // With a lone value, a two-operand op uses it for both sides or falls back to a
                // one-operand form: doubling here, then square, reciprocal and negation below.
                v[top] = v[top] + v[top];
            }
            break;
        case 4:
            if (top >= 1) {
                v[top - 1] = v[top] * v[top - 1];
                --top;
            } else {
                v[top] = v[top] * v[top];
            }
            break;
        case 5:
            // A zero divisor skips the op entirely, leaving both operands on the stack.
            if (v[top].nonzero()) {
                if (top >= 1) {
                    v[top - 1] = v[top - 1] / v[top];
                    --top;
                } else {
                    v[top] = complex_one / v[top];
                }
            }
            break;
        case 6:
            if (top >= 1) {
                // The operand order is the reverse of division's: with 3 pushed before 5, op 6
                // gives 5 - 3 = 2 but op 5 gives 3 / 5.
                v[top - 1] = v[top] - v[top - 1];
                --top;
            } else {
                v[top] = -v[top];
            }
            break;
        case 7:
            v[top] = v[top] * v[top];
            break;
        case 8:
            v[top] = pow(v[top], 1.5);
            break;
        case 9:
            v[top] = pow(v[top], f.p);
            break;
        case 10:
            if (top >= 1) {
                // The top value is the base and the one beneath it the exponent.
                v[top - 1] = guarded_power(v[top], v[top - 1]);
                --top;
            } else {
                v[top] = guarded_power(v[top], v[top]);
            }
            break;
        case 11:
            v[top] = pow(v[top], complex_one / f.p);
            break;
        case 12:
            v[top] = sqrt(v[top]);
            break;
        case 13:
            v[top] = conj(v[top]);
            break;
        case 14:
            v[top] = cosh(v[top]);
            break;
        case 15:
            v[top] = Complex{v[top].im, v[top].re};
            break;
        case 16:
            v[top] = Complex{v[top].re, 0.0};
            break;
        case 17:
            v[top] = Complex{v[top].im, 0.0};
            break;
        case 18:
            v[top] = sinh(v[top]);
            break;
        case 19:
            v[top] = tanh(v[top]);
            break;
        case 20:
            v[top] = tan(v[top]);
            break;
        case 21:
            if (!(v[top].re > 100 || v[top].im > 100)) v[top] = exp(v[top]);
            break;
        case 22:
            v[top] = v[top].nonzero() ? log(v[top]) : complex_zero;
            break;
        case 23:
            v[top] = cos(v[top]);
            break;
        case 24:
            v[top] = sin(v[top]);
            break;
        case 25:
            if (v[top].nonzero()) v[top] = complex_one / v[top];
            break;
        default:
            break;
    }
    return top;
}

}  // namespace

void run_program(const Fractal& f, ValueStack& stack, const Complex& zz, const Complex& cc) {
    Complex* v = stack.values;
    const int16_t length = f.program_length;
    // Whatever top the caller's stack had is ignored. A skipped op still uses up its index, so
    // later constant pushes keep their constants.
    int16_t top = -1;
    for (int16_t i = 0; i < length; ++i) {
        const int16_t op = f.program[i];
        // Only a push can act on an empty stack.
        if (top < 0 && (op < 0 || op > 2)) continue;
        top = apply_op(f, i, op, v, top, zz, cc);
        // When bound reports true the rest of the program is dropped, with that op's result on
        // top.
        if (bound(v[top], f.bailout)) break;
    }
    // More than one value may remain; depth() tells the caller how many.
    stack.top = top;
}

int16_t colour_index(const Fractal& f, uint32_t count, const Complex& last) {
    const int16_t size = static_cast<int16_t>(f.size);
    uint32_t v = count;
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        const int16_t selector = f.selectors[i];
        // The angle is computed just for selector 2, and stays 0 when the real part is 0; last = 1
        // + 0i gives atan2(1, 1), about 0.785.
        const double angle = selector == 2 && last.re != 0
                                 ? maths::atan2(last.re, 1 - last.im / std::numbers::pi)
                                 : 0.0;
        // Each step works on the previous one's result, so the order of operations matters; with
        // no steps the plain count is wrapped.
        v = colour_step(f.operations[i], v, colour_operand(selector, last, angle, size));
    }
    return wrapped_index(f, v);
}

}  // namespace pixel
