#include "engine/extended.h"

#include <bit>
#include <limits>

#include "foundation/bit_cast.h"

namespace extended {
namespace {

// What x86 gives for NaN, the infinities and anything out of range.
constexpr int64_t out_of_range = std::numeric_limits<int64_t>::min();

// long double is x86's extended format: 64-bit significand, 15-bit exponent.
constexpr bool long_double_is_x86 = std::numeric_limits<long double>::digits == 64 &&
                                    std::numeric_limits<long double>::max_exponent == 16384;

// The x86 conversion of a value to a signed 64-bit integer: truncation
// toward zero, and -2^63 for NaN, the infinities and anything out of range.
int64_t truncate_to_int64(long double v) {
    if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L)) return out_of_range;
    return static_cast<int64_t>(v);
}

// Unused where long double is not x86's format.
[[maybe_unused]] bool long_double_step(int16_t op, uint32_t v, float w, int64_t* out) {
    const long double lv = v;
    const long double lw = w;
    long double r;
    switch (op) {
        case add:
            r = lv + lw;
            break;
        case subtract:
            r = lv - lw;
            break;
        case multiply:
            r = lv * lw;
            break;
        case divide:
            if (!(lw != 0 && lv > lw)) return false;
            r = lv / lw;
            break;
        default:
            return false;
    }
    *out = truncate_to_int64(r);
    return true;
}

using u128 = unsigned __int128;
using i128 = __int128;

// A finite float as (-1)^negative * m * 2^e, m an integer below 2^24.
struct Parts {
    bool negative = false;
    bool finite = true;
    bool nan = false;
    uint32_t m = 0;
    int e = 0;
};

Parts parts_of(float w) {
    const uint32_t bits = bits::bit_cast<uint32_t>(w);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t fraction = bits & 0x7FFFFFu;
    Parts p;
    p.negative = (bits >> 31) != 0;
    if (exponent == 0xFFu) {
        p.finite = false;
        p.nan = fraction != 0;
    } else if (exponent == 0) {
        p.m = fraction;  // subnormal (or zero)
        p.e = -149;
    } else {
        p.m = fraction | 0x800000u;
        p.e = static_cast<int>(exponent) - 150;
    }
    return p;
}

int floor_log2(u128 x) {  // x > 0
    const auto high = static_cast<uint64_t>(x >> 64);
    return high != 0 ? 127 - std::countl_zero(high)
                     : 63 - std::countl_zero(static_cast<uint64_t>(x));
}

int64_t in_range(i128 t) {
    if (t < std::numeric_limits<int64_t>::min() || t > std::numeric_limits<int64_t>::max())
        return out_of_range;
    return static_cast<int64_t>(t);
}

// v + w with w = (-1)^negative * m * 2^e, rounded to 64 significant bits
// and truncated. A sum with a fraction is below 2^33 in magnitude, where a
// 64-bit significand keeps 31 fraction bits: its truncation is that of the
// exact sum, except when a fraction that takes the sum toward zero is
// within half an ulp of |n| (the integer part moved by w's whole part) and
// x86 rounds back to |n|.
int64_t sum(uint32_t v, bool negative, uint32_t m, int e) {
    if (m == 0) return v;
    if (e >= 0) {
        if (e >= 64) return out_of_range;  // |w| >= 2^87
        const auto whole = static_cast<i128>(static_cast<u128>(m) << e);
        return in_range(negative ? i128{v} - whole : i128{v} + whole);
    }
    const int s = -e;
    const uint32_t whole = s >= 32 ? 0 : m >> s;
    const uint32_t fraction = s >= 32 ? m : m & ((uint32_t{1} << s) - 1);
    const int64_t n = negative ? int64_t{v} - whole : int64_t{v} + whole;
    if (fraction == 0 || n == 0) return n;
    const bool n_negative = n < 0;
    if (n_negative == negative) return n;  // the fraction takes it away from zero
    const uint64_t magnitude = n_negative ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    // Half an ulp just below |n|: a power of two has the finer ulp of the
    // binade below. Ties go to |n|, whose significand is even.
    const int j = floor_log2(magnitude);
    const int half_ulp = (magnitude & (magnitude - 1)) == 0 ? j - 65 : j - 64;
    const int k = half_ulp - e;  // fraction * 2^e <= 2^half_ulp: fraction <= 2^k
    const bool rounds_back = k >= 32 || (k >= 0 && fraction <= (uint64_t{1} << k));
    const uint64_t t = rounds_back ? magnitude : magnitude - 1;
    return n_negative ? -static_cast<int64_t>(t) : static_cast<int64_t>(t);
}

// v * w: below 2^56 before scaling, so exact in 64 bits as on x86.
int64_t product(uint32_t v, bool negative, uint32_t m, int e) {
    const uint64_t p = uint64_t{v} * m;
    if (p == 0) return 0;
    uint64_t t;
    if (e >= 0) {
        if (e > 63 || (p >> (63 - e)) != 0) return out_of_range;  // |v * w| >= 2^63
        t = p << e;
    } else {
        t = -e >= 64 ? 0 : p >> -e;
    }
    return negative ? -static_cast<int64_t>(t) : static_cast<int64_t>(t);
}

// v / w for v > w, w != 0: the quotient A / B in integers; x86 rounds its
// fraction up to the next integer when that is within half an ulp.
bool quotient(uint32_t v, bool negative, uint32_t m, int e, int64_t* out) {
    if (m == 0) return false;
    if (!negative) {
        // v > m * 2^e
        const bool below = e >= 0 ? e < 32 && (uint64_t{m} << e) < v
                                  : v != 0 && (-e >= 32 || (uint64_t{v} << -e) > m);
        if (!below) return false;
    }
    if (v == 0) {
        *out = 0;
        return true;
    }
    u128 a, b;
    if (e >= 0) {
        a = v;
        b = static_cast<u128>(m) << e;  // e <= 104: below 2^128
    } else {
        if (-e >= 88) {  // |q| >= 2^88 / 2^24
            *out = out_of_range;
            return true;
        }
        a = static_cast<u128>(v) << -e;
        b = m;
    }
    const u128 q = a / b, r = a % b;
    if (q >= u128{1} << 63) {
        *out = out_of_range;
        return true;
    }
    auto t = static_cast<uint64_t>(q);
    if (r != 0) {
        // Up to q + 1 when (b - r) / b <= half an ulp of the quotient,
        // 2^(E - 64) for a quotient in [2^E, 2^(E + 1)) (E = -1 below 1:
        // less than a half never rounds to 1). Ties go to q + 1, whose
        // significand is even.
        const int k = 64 - (q == 0 ? -1 : floor_log2(q));
        const u128 limit = k >= 128 ? 0 : b >> k;
        if (b - r <= limit) ++t;
    }
    if (t >> 63) {
        *out = out_of_range;  // 2^63, or -2^63 itself
        return true;
    }
    *out = negative ? -static_cast<int64_t>(t) : static_cast<int64_t>(t);
    return true;
}

}  // namespace

bool emulated_colour_step(int16_t op, uint32_t v, float w, int64_t* out) {
    const Parts p = parts_of(w);
    if (!p.finite) {
        switch (op) {
            case add:
            case subtract:
            case multiply:
                *out = out_of_range;  // NaN or an infinity, or 0 * infinity
                return true;
            case divide:
                if (p.nan || !p.negative) return false;  // v > w is false
                *out = 0;                                // v / -infinity
                return true;
            default:
                return false;
        }
    }
    switch (op) {
        case add:
            *out = sum(v, p.negative, p.m, p.e);
            return true;
        case subtract:
            *out = sum(v, !p.negative, p.m, p.e);
            return true;
        case multiply:
            *out = product(v, p.negative, p.m, p.e);
            return true;
        case divide:
            return quotient(v, p.negative, p.m, p.e, out);
        default:
            return false;
    }
}

bool colour_step(int16_t op, uint32_t v, float w, int64_t* out) {
    if constexpr (long_double_is_x86)
        return long_double_step(op, v, w, out);
    else
        return emulated_colour_step(op, v, w, out);
}

}  // namespace extended
