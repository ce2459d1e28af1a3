// The colour index of an escaped pixel: the offset, the wrap-around of the
// 32-bit running value, the long double operations and their defined result
// for NaN, infinities and values out of the 64-bit range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/mandel2.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/case_name.h"

namespace {

struct Op {
    int16_t operation;
    int16_t selector;
};

struct ColourCase {
    const char* what;
    std::vector<Op> chain;
    int16_t offset;
    uint32_t count;
    Complex z;
    int16_t index;
};

class ColourIndexTest : public EngineFixture, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourIndexTest, GivesTheIndex) {
    const ColourCase& k = GetParam();
    start(w16::DisplayKind::vga256);
    ASSERT_EQ(palette->size, 236);
    Mandel m(context());
    m.colour_op_count = static_cast<int16_t>(k.chain.size());
    if (!k.chain.empty()) {
        m.operations.resize(static_cast<uint32_t>(k.chain.size()), 0, 1);
        m.selectors.resize(static_cast<uint32_t>(k.chain.size()), 0, 1);
    }
    for (size_t i = 0; i < k.chain.size(); ++i) {
        m.operations[static_cast<int16_t>(i)] = k.chain[i].operation;
        m.selectors[static_cast<int16_t>(i)] = k.chain[i].selector;
    }
    m.colour_offset = k.offset;
    EXPECT_EQ(m.colour_index(k.count, k.z), k.index) << k.what;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;

// Operations: 0 +, 1 -, 2 x, 3 /; selectors: 0 Re z, 1 Im z, 2 angle, 3 |z|.
INSTANTIATE_TEST_SUITE_P(
    Examples, ColourIndexTest,
    ::testing::Values(
        ColourCase{"count and offset", {}, 5, 17, {}, 22},
        ColourCase{"offset wraps at size", {}, 5, 235, {}, 4},
        ColourCase{"add Re z", {{0, 0}}, 0, 10, {2.75, 0}, 12},
        ColourCase{"subtract below zero wraps, |-2| = 2", {{1, 0}}, 0, 3, {5.5, 0}, 2},
        // With an offset the order of a subtraction shows: 3 - 5.5 = -2.5
        // truncates to -2, whose low 16 bits are -2; -2 + 10 = 8 (5.5 - 3
        // would give 2 + 10 = 12). 100 - 30.25 = 69.75: 69 + 5 = 74 (the
        // other order: -69 + 5 = -64, |-64| = 64).
        ColourCase{"subtract below zero, then the offset", {{1, 0}}, 10, 3, {5.5, 0}, 8},
        ColourCase{"subtract, then the offset", {{1, 0}}, 5, 100, {30.25, 0}, 74},
        ColourCase{"multiply by Im z", {{2, 1}}, 0, 10, {0, 2.5}, 25},
        ColourCase{"divide 10 by 4", {{3, 0}}, 0, 10, {4, 0}, 2},
        ColourCase{"divide by 0 skipped", {{3, 0}}, 0, 10, {0, 1}, 10},
        ColourCase{"divide by a larger value skipped", {{3, 0}}, 0, 10, {12, 1}, 10},
        ColourCase{"divide by an equal value skipped", {{3, 0}}, 0, 10, {10, 1}, 10},
        ColourCase{"modulus", {{0, 3}}, 0, 1, {3, 4}, 6},
        // atan2(1, 1 - 0) / 2 x 236 = 92.67: float, then 1 + 92.67 truncates to 93.
        ColourCase{"angle", {{0, 2}}, 0, 1, {1, 0}, 93},
        ColourCase{"angle of Re z = 0 is 0", {{0, 2}}, 0, 7, {0, 3}, 7},
        // Im z = pi: atan2(-1, 0) = -pi/2, times 236 / 2 = -185.35.
        ColourCase{"angle with Im z = pi", {{0, 2}}, 0, 200, {-1, pi}, 14},
        ColourCase{"selector beyond 3 gives 0", {{0, 7}}, 0, 9, {5, 5}, 9},
        ColourCase{"operation beyond 3 changes nothing", {{9, 0}}, 0, 9, {5, 5}, 9},
        ColourCase{"chain in order", {{0, 0}, {2, 1}}, 0, 2, {1, 3}, 9},
        // NaN, infinite and out-of-range results truncate to -2^63: low bits 0.
        ColourCase{"NaN", {{0, 0}}, 3, 50, {nan, 1}, 3},
        ColourCase{"infinity", {{0, 1}}, 3, 50, {1, inf}, 3},
        ColourCase{"beyond 2^63", {{2, 0}}, 3, 50, {1e30, 1}, 3},
        // Low 16 bits 0x8000 with offset 0: -32768 has no absolute value;
        // its remainder stays negative for the palette to wrap.
        ColourCase{"-32768", {{0, 0}}, 0, 0, {32768, 1}, -32768 % 236},
        ColourCase{"offset added with 16-bit wrap", {}, 32767, 2, {}, 32767 % 236}),
    test_support::NamedByWhat());

}  // namespace
