#include "engine/pixel.h"

#include "foundation/crmath_lanes.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace pixel {

namespace {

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

// The x86 conversion of a value to a signed 64-bit integer: truncation
// toward zero, and -2^63 for NaN, the infinities and anything out of range.
inline int64_t truncate_to_int64(long double v) {
    if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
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
        if (!keep_going()) {
            result.cut_short = true;
            break;
        }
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
            if (zz.nonzero()) zz = (guarded_power(zz, q) + cc) / zz;
        } else if constexpr (Kind == 5) {
            zz = cc * cos(zz);
        } else if constexpr (Kind == 6) {
            if (!(zz.re > 100 || zz.im > 100)) zz = (complex_one + complex_i * cc) * cos(zz);
        } else if constexpr (Kind == 7) {
            if (!(zz.re > 100 || zz.im > 100)) {
                const Complex e = exp(zz);
                zz = ((zz * (zz * e)) - (zz * e)) + cc;
            }
        } else if constexpr (Kind == 8) {
            zz = step8(zz, cc, maths::sin(zz.re), maths::cos(zz.im));
        } else if constexpr (Kind == 9) {
            run_program(f, stack, zz, cc);
            if (stack.top >= 0) zz = stack.top_value();
        }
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
    if (std::fabs(e.im) > 100 || std::fabs(e.re) > 100 || std::fabs(e.im) < 0.01 ||
        std::fabs(e.re) < 0.01)
        return complex_zero;
    return pow(b, e);
}

template <class KeepGoing>
IterateResult iterate(const Fractal& f, float fx, float fy, ValueStack& stack,
                      KeepGoing keep_going) {
    const Complex point = point_at(f, fx, fy);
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
            return orbit<-1>(f, point, c, stack, keep_going);
    }
}

template IterateResult iterate(const Fractal&, float, float, ValueStack&, NeverStop);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilMessage);
template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilStopped);

bool row_in_lanes(const Fractal& f) {
    return (f.kind == 5 || f.kind == 8) && crmath::lanes::width() > 1;
}

namespace {

constexpr int max_lanes = crmath::lanes::max_width;

// One orbit step of every active lane, exactly as orbit<Kind> makes it.
// Kind 8: sin(Re z) and cos(Im z) on the lanes, then the step.
struct Step8 {
    void operator()(Complex* zz, const Complex* cc, const double* re, const double* im, bool*,
                    int lanes) const {
        double s[max_lanes], k[max_lanes];
        crmath::lanes::sin(re, s, lanes);
        crmath::lanes::cos(im, k, lanes);
        for (int i = 0; i < lanes; ++i) zz[i] = step8(zz[i], cc[i], s[i], k[i]);
    }
};

// Kind 5: c * cos z, cos z = (cos x cosh y, -sin x sinh y), the pairs on
// the lanes. cosh and sinh can overflow: a lane whose pair the maths layer
// would report marks its pixel (the thread keeps its errors, so the values
// go on as the library made them, as they would one pixel at a time).
struct Step5 {
    void operator()(Complex* zz, const Complex* cc, const double* re, const double* im, bool* error,
                    int lanes) const {
        double s[max_lanes], c[max_lanes], sh[max_lanes], ch[max_lanes];
        crmath::lanes::sincos(re, s, c, lanes);
        crmath::lanes::sinhcosh(im, sh, ch, lanes);
        for (int i = 0; i < lanes; ++i) {
            if (maths::fails(ch[i], im[i], 0.0) || maths::fails(sh[i], im[i], 0.0)) error[i] = true;
            zz[i] = cc[i] * Complex{c[i] * ch[i], -s[i] * sh[i]};
        }
    }
};

// Each lane runs one pixel's orbit<Kind> step for step: the escape test and
// the limit before each step, then the step on the lanes, then the bound. A
// finished lane takes the next pixel at once, so the lanes stay full until
// the row runs out. (An inactive lane computes on 0.)
template <class Step>
bool row_in_lanes(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                  UntilStopped keep_going, Step step) {
    const int lanes = crmath::lanes::width();
    const uint32_t size = f.size;
    const double radius = f.bailout;
    const bool by_norm = f.norm_bailout;
    int32_t x[max_lanes];
    Complex zz[max_lanes], cc[max_lanes];
    uint32_t count[max_lanes];
    bool active[max_lanes], error[max_lanes];
    int32_t next = first;
    auto start = [&](int i) {
        active[i] = next < sink.limit();
        if (!active[i]) return;
        x[i] = next++;
        const float fx = static_cast<float>(x[i] * static_cast<double>(sx) - 1.0);
        zz[i] = point_at(f, fx, fy);
        cc[i] = f.julia ? f.chosen_c : zz[i];
        count[i] = 0;
        error[i] = false;
    };
    for (int i = 0; i < lanes; ++i) start(i);
    double re[max_lanes], im[max_lanes];
    for (;;) {
        if (!keep_going()) return false;
        const int32_t limit = sink.limit();
        bool any = false;
        for (int i = 0; i < lanes; ++i) {
            while (active[i] &&
                   (x[i] >= limit || escaped(zz[i], by_norm, radius) || count[i] >= size)) {
                if (x[i] < limit) {
                    IterateResult r;
                    r.count = count[i];
                    r.z = zz[i];
                    r.c = cc[i];
                    r.maths_error = error[i];
                    sink.finished(x[i], r);
                }
                start(i);
            }
            if (!active[i]) zz[i] = cc[i] = complex_zero;
            any = any || active[i];
            re[i] = zz[i].re;
            im[i] = zz[i].im;
        }
        if (!any) return true;
        step(zz, cc, re, im, error, lanes);
        for (int i = 0; i < lanes; ++i) {
            if (!active[i]) continue;
            bound(zz[i], radius);
            ++count[i];
        }
    }
}

}  // namespace

bool iterate_row(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                 UntilStopped keep_going) {
    if (f.kind == 5) return row_in_lanes(f, fy, sx, first, sink, keep_going, Step5{});
    return row_in_lanes(f, fy, sx, first, sink, keep_going, Step8{});
}

void run_program(const Fractal& f, ValueStack& stack, const Complex& zz, const Complex& cc) {
    Complex* v = stack.values;
    const int16_t length = f.program_length;
    int16_t top = -1;
    for (int16_t i = 0; i < length; ++i) {
        const int16_t op = f.program[i];
        // Only a push can act on an empty stack.
        if (top < 0 && (op < 0 || op > 2)) continue;
        switch (op) {
            case 0:
                v[++top] = zz;
                break;
            case 1:
                v[++top] = cc;
                break;
            case 2:
                v[++top] = Complex{static_cast<double>(f.constants[(2 * i) % 50]),
                                   static_cast<double>(f.constants[(2 * i + 1) % 50])};
                break;
            case 3:
                if (top >= 1) {
                    v[top - 1] = v[top - 1] + v[top];
                    --top;
                } else {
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
        if (bound(v[top], f.bailout)) break;
    }
    stack.top = top;
}

int16_t colour_index(const Fractal& f, uint32_t count, const Complex& last) {
    const int16_t size = static_cast<int16_t>(f.size);
    uint32_t v = count;
    for (int16_t i = 0; i < f.colour_op_count; ++i) {
        float w;
        switch (f.selectors[i]) {
            case 0:
                w = static_cast<float>(last.re);
                break;
            case 1:
                w = static_cast<float>(last.im);
                break;
            case 2:
                w = last.re == 0
                        ? 0.0f
                        : static_cast<float>(maths::atan2(last.re, 1 - last.im / std::numbers::pi) /
                                             2 * size);
                break;
            case 3:
                w = static_cast<float>(abs(last));
                break;
            default:
                w = 0.0f;
                break;
        }
        const long double lv = v;
        const long double lw = w;
        long double r;
        switch (f.operations[i]) {
            case 0:
                r = lv + lw;
                break;
            case 1:
                r = lv - lw;
                break;
            case 2:
                r = lv * lw;
                break;
            case 3:
                if (!(lw != 0 && lv > lw)) continue;
                r = lv / lw;
                break;
            default:
                continue;
        }
        v = static_cast<uint32_t>(static_cast<uint64_t>(truncate_to_int64(r)));
    }
    int16_t index = static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(f.colour_offset)));
    if (index < 0 && index != std::numeric_limits<int16_t>::min())
        index = static_cast<int16_t>(-index);
    return static_cast<int16_t>(index % size);
}

}  // namespace pixel
