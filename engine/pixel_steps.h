// The pieces of one orbit step that the pixel-at-a-time iteration
// (pixel.cpp) and the rows in lanes (pixel_lanes.cpp) share, so that both
// make every step the same way: the bound after a step, the escape test,
// kind 8's step and a pixel's point. For those two files only.
#pragma once

#include <cmath>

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

}  // namespace pixel
