/*
 * Fills the generator's table from a seed and turns its draws into bounded, optionally skewed
 * numbers. The table, the two slot indices and the seed form the whole state, so a copy continues
 * with the same sequence.
 */
#include "foundation/random.h"

#include <algorithm>

#include "platform/win16.h"

Random::Random() : Random(w16::calendar_time()) {}

int32_t mix_into_seed(int32_t seed, uint64_t copy) {
    // A bijection of 32 bits (each step can be undone) that scatters
    // neighbouring window ids over the whole range, and keeps 0 at 0.
    uint32_t h = static_cast<uint32_t>(copy) ^ static_cast<uint32_t>(copy >> 32);
    h ^= h >> 16;
    // Multiplying by an odd constant can be undone modulo 2^32, which keeps distinct inputs
    // distinct.
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return static_cast<int32_t>(static_cast<uint32_t>(seed) ^ h);
}

Random::Random(int32_t seed) : table(new int32_t[56]()) {
    reseed(seed);
}

Random::Random(const Random& other)
    : Printable(other),
      next_slot(other.next_slot),
      lag_slot(other.lag_slot),
      table(new int32_t[56]),
      seed_(other.seed_) {
    std::copy(other.table.get(), other.table.get() + 56, table.get());
}

Random& Random::operator=(const Random& other) {
    if (this != &other) {
        std::copy(other.table.get(), other.table.get() + 56, table.get());
        next_slot = other.next_slot;
        lag_slot = other.lag_slot;
        seed_ = other.seed_;
    }
    return *this;
}

void Random::reseed(int32_t s) {
    seed_ = s;
    // |s| as a 32-bit two's-complement negation: -2^31 stays itself.
    uint32_t a = s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    int32_t mj = static_cast<int32_t>(static_cast<uint32_t>(seed_constant) - a);
    mj %= modulus;
    if (mj < 0) mj += modulus;
    table[0] = 0;
    table[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        // 21 and 55 share no factor, so ii visits each slot from 1 to 54 once: 21, 42, 8 and so
        // on.
        int ii = (21 * i) % 55;
        table[ii] = mk;
        mk = mj - mk;
        if (mk < 0) mk += modulus;
        mj = table[ii];
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i <= 55; ++i) {
            // Partner slots wrap inside 1 to 55: i = 1 uses slot 32, i = 25 uses slot 1.
            table[i] -= table[1 + (i + 30) % 55];
            if (table[i] < 0) table[i] += modulus;
        }
    }
    next_slot = 0;
    // The first next() therefore combines slots 1 and 32.
    lag_slot = 31;
}

int16_t Random::range(uint16_t n, int16_t k) {
    if (k == 0) return static_cast<int16_t>(n - 1);
    int32_t c = scaled_draw(next(), n);
    int draws = k < 0 ? -static_cast<int>(k) : k;
    // Each further draw picks from 0 to the previous result: with n = 10, a first result of 7
    // limits the second to 0 to 7.
    for (int i = 1; i < draws; ++i) c = scaled_draw(next(), static_cast<uint32_t>(c + 1));
    if (k < 0) return static_cast<int16_t>(n - 1 - c);
    return static_cast<int16_t>(c);
}

void Random::print(std::ostream& out) const {
    out << "seed " << seed_;
}
