// The colouring's steps give x86's extended-precision results on every CPU:
// cases spelled out (among them those where a 113-bit long double keeps a
// fraction x86 rounds away, and whole results x86 puts just below), and,
// where long double is x86's own format, the integer emulation and the
// quick step in doubles against it (colour_step's own long double path)
// over many operands of every kind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/extended.h"

namespace {

using namespace extended;

constexpr int64_t kOut = std::numeric_limits<int64_t>::min();

struct Case {
    int16_t op;
    uint32_t v;
    float w;
    bool taken;
    int64_t result;
};

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

const Case cases[] = {
    // Within half an ulp of v (64-bit significand) v - w rounds back to v.
    {subtract, 2147483648u, std::ldexp(1.0f, -40), true, 2147483648},
    {subtract, 1, std::ldexp(1.0f, -66), true, 1},
    {subtract, 1, std::ldexp(1.0f, -65), true, 1},  // a tie: to the even v
    {subtract, 1, std::ldexp(1.0f, -64), true, 0},
    {subtract, 3, std::ldexp(1.0f, -63), true, 3},  // a tie again
    {subtract, 3, std::ldexp(1.0f, -62), true, 2},
    {add, 5, -std::ldexp(1.0f, -62), true, 5},
    {add, 4294967295u, -std::ldexp(1.0f, -33), true, 4294967295},
    {add, 4294967295u, -std::ldexp(1.0f, -32), true, 4294967294},
    {subtract, 1, std::ldexp(1.0f, -149), true, 1},  // the smallest subnormal
    // Plain truncation toward zero.
    {add, 7, 0.5f, true, 7},
    {subtract, 7, 0.5f, true, 6},
    {add, 0, -0.75f, true, 0},
    {subtract, 2, 3.5f, true, -1},
    {add, 3, -3.5f, true, 0},
    {add, 10, 1e7f, true, 10000010},
    {subtract, 5, 9223372036854775808.0f, true, -9223372036854775803},
    {add, 1, 9223372036854775808.0f, true, kOut},
    {add, 4294967295u, 1e30f, true, kOut},
    {add, 9, 0.0f, true, 9},
    {multiply, 3, 0.5f, true, 1},
    {multiply, 4294967295u, -2.5f, true, -10737418237},
    {multiply, 4294967295u, std::ldexp(1.0f, -149), true, 0},
    {multiply, 2, 4611686018427387904.0f, true, kOut},  // 2^63
    {multiply, 1, -9223372036854775808.0f, true, kOut},
    {multiply, 0, 1e38f, true, 0},
    {divide, 3, 2.0f, true, 1},
    {divide, 4294967295u, 0.1f, true, 42949672310},  // 0.1f is a little above 0.1
    // A quotient within half an ulp below an integer rounds up to it.
    {divide, 3347152043u, 0x1.3625ep-28f, true, 741628430980087353},
    {divide, 1811488184u, 0x1.a61a42p-21f, true, 2304026043690790},
    {divide, 7, -0.5f, true, -14},
    {divide, 0, -2.0f, true, 0},
    {divide, 1, std::ldexp(1.0f, -80), true, kOut},
    {divide, 3, 3.0f, false, 0},  // taken only when w is below v
    {divide, 3, 4.0f, false, 0},
    {divide, 3, 0.0f, false, 0},
    {divide, 3, -0.0f, false, 0},
    // NaN and the infinities.
    {add, 1, nan, true, kOut},
    {subtract, 1, -inf, true, kOut},
    {multiply, 0, inf, true, kOut},
    {divide, 3, -inf, true, 0},
    {divide, 3, inf, false, 0},
    {divide, 3, nan, false, 0},
    {7, 3, 1.0f, false, 0},  // no such operation
    // Whole results: exact ones, and those x86 puts just below.
    {add, 6, 2.0f, true, 8},
    {subtract, 0, 0.0f, true, 0},
    {subtract, 4294967295u, -4294967296.0f, true, 8589934591},
    {multiply, 6, 0.5f, true, 3},
    {multiply, 0, -0.0f, true, 0},
    {multiply, 9, 0.0f, true, 0},
    {divide, 6, 1.5f, true, 4},
    {divide, 0, -inf, true, 0},
    {divide, 4294967295u, 0x1p-30f, true, 4611686017353646080},
    {divide, 4294967295u, 0x1.fffffep-1f, true, 4294967551},
    {add, 4294967295u, 0x1p62f, true, 4611686022722355199},
    {subtract, 4294967295u, 0x1p63f, true, -9223372032559808513},
};

TEST(ColourStep, X86ResultsSpelledOut) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " v " << c.v << " w " << c.w);
        for (auto step : {colour_step, emulated_colour_step}) {
            int64_t r = 12345;
            EXPECT_EQ(step(c.op, c.v, c.w, &r), c.taken);
            if (c.taken) {
                EXPECT_EQ(r, c.result);
            }
        }
    }
}

// The quick step in doubles: where it answers, the answer is x86's.
TEST(ColourStep, QuickStepAnswersOnlyWithX86Results) {
    int answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " v " << c.v << " w " << c.w);
        int64_t r = 12345;
        const Quick q = quick_colour_step(c.op, c.v, c.w, &r);
        EXPECT_EQ(q != Quick::not_taken, c.taken);
        if (q == Quick::done) {
            EXPECT_EQ(r, c.result);
            ++answered;
        }
    }
    // (Most of these cases are hard ones, which it leaves to colour_step.)
    EXPECT_GT(answered, 15);
}

// Operands of every kind: v near 0, near powers of two and anywhere; w
// from random bits (NaN, infinities, subnormals included) and from small
// significands at every exponent, so that sums, products and quotients
// land near integers.
TEST(ColourStep, EmulationAgreesWithX86LongDouble) {
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double is not x86's extended format here";
    std::mt19937_64 random(20261220);
    auto pick_v = [&]() -> uint32_t {
        switch (random() % 4) {
            case 0:
                return static_cast<uint32_t>(random() % 8);
            case 1: {
                const uint32_t p = uint32_t{1} << (random() % 32);
                return p + static_cast<uint32_t>(random() % 3) - 1;
            }
            default:
                return static_cast<uint32_t>(random());
        }
    };
    auto pick_w = [&]() -> float {
        if (random() % 2 == 0) return std::bit_cast<float>(static_cast<uint32_t>(random()));
        const int exponent = static_cast<int>(random() % 300) - 160;
        const auto m =
            static_cast<float>(random() % 4 == 0 ? random() % 16 + 1 : (random() % (1u << 24)) | 1);
        const float w = std::ldexp(m, exponent);
        return random() % 2 == 0 ? w : -w;
    };
    int differences = 0;
    for (int i = 0; i < 400000 && differences < 10; ++i) {
        const uint32_t v = pick_v();
        const float w = pick_w();
        for (int16_t op : {add, subtract, multiply, divide}) {
            int64_t want = 0, got = 0;
            const bool taken = colour_step(op, v, w, &want);  // long double here
            const bool emulated = emulated_colour_step(op, v, w, &got);
            int64_t quick = 0;
            const Quick q = quick_colour_step(op, v, w, &quick);
            if (q != Quick::unsure && (taken != (q == Quick::done) || (taken && quick != want))) {
                ++differences;
                ADD_FAILURE() << "op " << op << " v " << v << " w " << std::hexfloat << w
                              << std::defaultfloat << ": x86 " << (taken ? want : 0) << " ("
                              << taken << "), quick " << quick << " (" << int(q) << ")";
            }
            if (taken != emulated || (taken && want != got)) {
                ++differences;
                ADD_FAILURE() << "op " << op << " v " << v << " w " << std::hexfloat << w
                              << std::defaultfloat << ": x86 " << (taken ? want : 0) << " ("
                              << taken << "), emulated " << (emulated ? got : 0) << " (" << emulated
                              << ")";
            }
        }
    }
}

}  // namespace
