/*
 * Checks a seeded random generator: fixed sequences for known seeds, the bounds of its draws, and
 * skewed ranges that use several draws per call. Where the number of draws matters, a second
 * generator with the same seed is advanced by the expected count and both must then agree on the
 * next value.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <vector>

namespace {

std::vector<int32_t> draws(Random& r, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next());
    return out;
}

TEST(Random, PublishedSequencesOfSeedsZeroAndOne) {
    Random zero(0), one(1);
    EXPECT_EQ(draws(zero, 5),
              (std::vector<int32_t>{533923850, 323008803, 401103978, 459259507, 390269598}));
    EXPECT_EQ(draws(one, 5),
              (std::vector<int32_t>{298227348, 715119168, 33021107, 874393600, 534194424}));
}

TEST(Random, SkewedRangeDrawsFromSeedOne) {
    Random r(1);
    std::vector<int16_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(r.range(100, 5));
    EXPECT_EQ(got, (std::vector<int16_t>{0, 3, 1, 4, 0}));
    // Five calls of five draws each: the sixth call starts at draw 26.
    Random counted(1);
    for (int i = 0; i < 25; ++i) counted.next();
    EXPECT_EQ(r.next(), counted.next());
}

TEST(Random, NegatedSeedGivesTheSameSequence) {
    // INT32_MIN is left out because its negation does not fit an int32_t; the next test covers
    // that seed alone.
    for (int32_t s : {1, 12345, 161803398, 999999999, INT32_MAX}) {
        Random a(s), b(-s);
        EXPECT_EQ(draws(a, 60), draws(b, 60)) << "seed " << s;
    }
}

TEST(Random, EveryDrawIsInRangeEvenForTheMostNegativeSeed) {
    for (int32_t s : {INT32_MIN, INT32_MAX, 0, -1, 161803398, -161803398}) {
        Random r(s);
        EXPECT_EQ(r.seed(), s);
        // Several passes over the 55-slot table.
        for (int i = 0; i < 1000; ++i) {
            int32_t d = r.next();
            ASSERT_GE(d, 0) << "seed " << s << " draw " << i;
            ASSERT_LT(d, Random::modulus) << "seed " << s << " draw " << i;
        }
    }
}

TEST(Random, RangeWithoutSkewReturnsTheTopWithoutDrawing) {
    Random r(7), fresh(7);
    // Without skew the result is simply the top, n - 1. 65534 does not fit a signed 16-bit result
    // and comes back as -2, hence the cast in the check.
    EXPECT_EQ(r.range(10, 0), 9);
    EXPECT_EQ(r.range(65535, 0), static_cast<int16_t>(65534));
    EXPECT_EQ(r.next(), fresh.next());
}

TEST(Random, RangeOfOneIsZeroAndStillConsumesItsDraws) {
    for (int16_t k : {1, -1, 2, -3, 7}) {
        Random r(42), reference(42);
        EXPECT_EQ(r.range(1, k), 0) << "k " << k;
        // The size of the skew is the number of draws, whatever its sign: -3 uses three.
        int used = k < 0 ? -k : k;
        for (int i = 0; i < used; ++i) reference.next();
        EXPECT_EQ(r.next(), reference.next()) << "k " << k;
    }
}

TEST(Random, NegativeSkewLeansTowardsTheTop) {
    // The same draws as the positive skew, reflected.
    Random up(1), down(1);
    // Results for 100 lie in 0 to 99, so reflecting means 99 - x: a draw of 3 upwards becomes 96
    // downwards.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(down.range(100, -5), 99 - up.range(100, 5));
}

TEST(Random, ReseedRestartsTheSequence) {
    Random r(99);
    // Moves the generator 17 + 3 draws on, so that state left over from the old seed would show
    // after the reseed.
    draws(r, 17);
    r.range(30, 3);
    r.reseed(5);
    Random fresh(5);
    EXPECT_EQ(r.seed(), 5);
    // 80 draws run past the 55-slot table, so the refilled values are compared too.
    EXPECT_EQ(draws(r, 80), draws(fresh, 80));
}

TEST(Random, CopiesDrawIndependently) {
    Random a(3);
    draws(a, 10);
    Random b(a);
    Random c(8);
    c = a;
    std::vector<int32_t> expected = draws(a, 20);
    EXPECT_EQ(draws(b, 20), expected);
    EXPECT_EQ(draws(c, 20), expected);
}

TEST(Random, PrintsItsSeed) {
    std::ostringstream out;
    out << Random(12345);
    EXPECT_EQ(out.str(), "seed 12345");
    std::ostringstream negative;
    negative << Random(-7);
    EXPECT_EQ(negative.str(), "seed -7");
}

TEST(Random, CopiesStartedInTheSameSecondDrawApart) {
    // Copy 0 (nothing to tell it apart) keeps the calendar seed.
    EXPECT_EQ(mix_into_seed(1766263000, 0), 1766263000);
    // Window ids as an X server hands them out (neighbours, and ids that
    // differ only above bit 31): every copy draws another first number.
    const int32_t second = 1766263000;
    std::set<int32_t> first_draws;
    std::vector<uint64_t> copies;
    for (uint64_t id = 0x200001; id <= 0x200400; ++id) copies.push_back(id);
    copies.push_back(0x100000000ull);
    for (uint64_t id : copies) {
        Random r(mix_into_seed(second, id));
        first_draws.insert(r.next());
    }
    // 0x400 neighbouring ids and the one above bit 31 make 1025 copies; a set of the same size
    // means no two first draws were equal.
    EXPECT_EQ(first_draws.size(), copies.size());
}

}  // namespace
