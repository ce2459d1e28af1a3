// The pieces of one orbit step that the pixel-at-a-time iteration
// (pixel.cpp) and the rows in lanes (pixel_lanes.cpp) share, so that both
// make every step the same way: the bound after a step, the escape test,
// kind 8's step, a pixel's point, and the colouring's operands, steps and
// index. For those two files only.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/extended.h"
#include "engine/pixel.h"
#include "foundation/complex.h"

namespace pixel {

// After every formula step (and every op code of a program) a value with a
// part below 1e-6 in magnitude collapses to zero and one with a part above
// 100 becomes (bailout, bailout), which fails the next escape test. NaN
// passes through (and escapes at the next test). Returns true when the
// value was replaced.
inline bool bound(Complex& v, double bailout) {
    if (std::fabs(v.re) < 1e-6 || std::fabs(v.im) < 1e-6) {
        v = complex_zero;
        return true;
    }
    if (std::fabs(v.re) > 100 || std::fabs(v.im) > 100) {
        v = Complex{bailout, bailout};
        return true;
    }
    return false;
}

// Whether the orbit has left the bailout region (a NaN has).
inline bool escaped(const Complex& zz, bool by_norm, double radius) {
    if (by_norm) return !(norm(zz) < radius);
    return !(std::fabs(zz.re) < radius && std::fabs(zz.im) < radius);
}

// Kind 8's step from s = sin(Re z) and k = cos(Im z).
inline Complex step8(const Complex& zz, const Complex& cc, double s, double k) {
    const Complex squared = zz * zz;
    const Complex cz = cc * zz;
    return Complex{squared.re * s + cz.re * k + cc.re, squared.im * s + cz.im * k + cc.im};
}

// The point at the normalised screen position (fx, fy).
inline Complex point_at(const Fractal& f, float fx, float fy) {
    return Complex{static_cast<double>(f.half_width) * fx + static_cast<double>(f.centre_x),
                   static_cast<double>(f.half_height) * fy + static_cast<double>(f.centre_y)};
}

// The colouring's operand w of a selector, angle being
// atan2(last.re, 1 - last.im / pi) (read only by selector 2, and only
// where last.re is not 0).
inline float colour_operand(int16_t selector, const Complex& last, double angle, int16_t size) {
    switch (selector) {
        case 0:
            return static_cast<float>(last.re);
        case 1:
            return static_cast<float>(last.im);
        case 2:
            return last.re == 0 ? 0.0f : static_cast<float>(angle / 2 * size);
        case 3:
            return static_cast<float>(abs(last));
        default:
            return 0.0f;
    }
}

// One colour step on v, in x86's extended precision on every CPU
// (engine/extended.h); v stays when the step is not taken.
inline uint32_t colour_step(int16_t op, uint32_t v, float w) {
    int64_t r;
    const extended::Quick quick = extended::quick_colour_step(op, v, w, &r);
    if (quick == extended::Quick::not_taken) return v;
    if (quick == extended::Quick::unsure && !extended::colour_step(op, v, w, &r)) return v;
    return static_cast<uint32_t>(static_cast<uint64_t>(r));
}

// The palette index of the colouring's final value v.
inline int16_t wrapped_index(const Fractal& f, uint32_t v) {
    const int16_t size = static_cast<int16_t>(f.size);
    int16_t index = static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(f.colour_offset)));
    if (index < 0 && index != std::numeric_limits<int16_t>::min())
        index = static_cast<int16_t>(-index);
    return static_cast<int16_t>(index % size);
}

}  // namespace pixel
