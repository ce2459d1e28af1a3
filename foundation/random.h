// Random: the one generator class of the program, Knuth's subtractive
// generator with modulus 10^9, fully defined by a 32-bit seed. app.rand, the
// savers' private generators and the short-lived ones of the palette and of
// the choice of fractal kind are all Random objects; seeding each from the one
// before it is what lets a seed remake a whole run of pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "foundation/printable.h"

class Random : public Printable {
  public:
    static constexpr int32_t modulus = 1000000000;
    static constexpr int32_t seed_constant = 161803398;

    Random();  // seeded with the calendar time in seconds
    explicit Random(int32_t seed);
    Random(const Random& other);
    Random& operator=(const Random& other);
    ~Random() override = default;

    void reseed(int32_t seed);
    int32_t seed() const { return seed_; }

    // The next value, 0 to 999,999,999.
    int32_t next() {
        if (++next_slot == 56) next_slot = 1;
        if (++lag_slot == 56) lag_slot = 1;
        int32_t mj = table[next_slot] - table[lag_slot];
        if (mj < 0) mj += modulus;
        table[next_slot] = mj;
        return mj;
    }

    // A value from 0 to n - 1, skewed towards 0 for k >= 2 and towards n - 1
    // for k <= -2; uniform for k = 1 and -1; n - 1 without a draw for k = 0.
    // Consumes exactly |k| draws.
    int16_t range(uint16_t n, int16_t k);

    void print(std::ostream& out) const override;

    int16_t next_slot = 0;
    int16_t lag_slot = 31;

  private:
    std::unique_ptr<int32_t[]> table;  // slots 1..55; slot 0 unused
    int32_t seed_ = 0;
};

// The start seed of a copy that may have started in the same second as
// others (one per monitor or per host window): `copy`, what differs between
// them (the window drawn into, the monitor), mixed into the calendar seed.
// Distinct copies below 2^32 give distinct seeds; 0 leaves the seed as it is.
// The seed is still the one the trace shows, so "-r" remakes every picture.
int32_t mix_into_seed(int32_t seed, uint64_t copy);

// trunc(m * u) for a draw d and a whole number m: exactly floor(d * m / 10^9).
inline int32_t scaled_draw(int32_t d, uint32_t m) {
    return static_cast<int32_t>((static_cast<int64_t>(d) * m) / Random::modulus);
}

// The fraction u = d * 10^-9 of a draw.
inline double fraction(int32_t d) {
    return static_cast<double>(d) * 1e-9;
}
