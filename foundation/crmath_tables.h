// The tables and split constants of the correctly rounded functions
// (crmath.h), shared by the scalar code (crmath.cpp) and the forms that work
// on several arguments at once (crmath_lanes.h). Internal to foundation.
#pragma once

namespace crmath::detail {

// A double-double: hi + lo with |lo| <= ulp(hi) / 2.
struct DD {
    double hi;
    double lo;
};

struct Tables {
    DD exp2_64[64];              // 2^(j/64)
    DD exp2_64_split[64];        // exp2_64[j].hi in Dekker's 26-bit halves
    double ln2_64[3];            // ln 2 / 64: 36 + 36 + 53 bits
    double inv_ln2_64;           // 64 / ln 2, rounded
    double ln2[3];               // ln 2: 42 + 53 + 53 bits
    double log_inv[96];          // 1 / (0.6875 + (j + 0.5) / 128), rounded
    DD log_minus[96];            // -log(log_inv[j])
    double log_inv_fine[384];    // 1 / (0.6875 + (j + 0.5) / 512), rounded
    DD log_minus_fine[384];      // -log(log_inv_fine[j])
    DD log_inv_fine_split[384];  // log_inv_fine[j] in Dekker's 26-bit halves
    double pi_2[4];              // pi / 2: 33 + 33 + 33 + 53 bits
    double inv_pi_2;             // 2 / pi, rounded
    DD sin_64[56];               // sin(j / 64)
    DD cos_64[56];               // cos(j / 64)
    DD atan_64[65];              // atan(j / 64)
    DD pi;
    DD pi_half;
    DD reciprocal[6];     // 1/n
    DD inv_factorial[6];  // 1/n!

    Tables();
};

// Made on first use, safe from any thread.
const Tables& tables();

}  // namespace crmath::detail
