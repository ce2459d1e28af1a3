// The correctly rounded functions of crmath.h on several arguments at once:
// the quick phase runs on the CPU's vector lanes (4 with AVX2 and FMA, 8
// with AVX-512, 2 where they beat the scalar functions: SSE4.2 and the
// families whose file says so; chosen at run time; 2 on every CPU when
// asked for), with the same operations and the same
// rounding test as the scalar code, and every lane whose test fails (or
// whose argument lies outside the quick phase's range) is computed by the
// scalar function. Since both only ever give the correctly rounded result,
// each output is bit for bit what crmath.h gives for that argument, on every
// CPU and at every width.
//
// The width is the widest the CPU offers, or what ZEPHLUME_LANES (1, 2, 4
// or 8) asks for when the CPU has it (1 is the scalar path everywhere; 2
// is the default only where it runs faster than 1), so that the tests can
// run every path on one machine. Safe to call from any number of threads
// at once.
#pragma once

namespace crmath::lanes {

// The most arguments one vector operation takes.
inline constexpr int max_width = 8;

// The lanes in use: 1, 2, 4 or 8.
int width();
// The widest this CPU offers.
int widest();
// Uses `wanted` lanes from now on (tests and benchmarks; before any other
// thread computes), or the widest the CPU offers below it (a 2-lane block
// slower than the scalar path only when wanted is 2); returns the width in
// use.
int use(int wanted);

// The functions of one block of exactly `width` arguments (below).
struct Block;
// Uses `block` from now on, nullptr for the scalar functions: for the
// benchmarks, which time a block no width chooses on this CPU (the 2 lanes
// of the baseline ISA where a faster 2-lane block exists).
void use_block(const Block* block);
// The 2-lane block built for the family's baseline CPU (SSE2 on x86-64).
const Block* baseline_pair();

// out[i] = crmath::f(x[i]) for i < n; any n.
void exp(const double* x, double* out, int n);
void sin(const double* x, double* out, int n);
void cos(const double* x, double* out, int n);
void sincos(const double* x, double* sine, double* cosine, int n);
void sinh(const double* x, double* out, int n);
void cosh(const double* x, double* out, int n);
void sinhcosh(const double* x, double* sh, double* ch, int n);
void log(const double* x, double* out, int n);
// out[i] = crmath::atan2(y[i], x[i])
void atan2(const double* y, const double* x, double* out, int n);
// out[i] = crmath::pow(x[i], y[i])
void pow(const double* x, const double* y, double* out, int n);

// The functions of one block of exactly `width` arguments, for a width the
// CPU offers (a build's CPU-specific part provides them).
struct Block {
    int width;
    void (*exp)(const double* x, double* out);
    void (*sin)(const double* x, double* out);
    void (*cos)(const double* x, double* out);
    void (*sincos)(const double* x, double* sine, double* cosine);
    void (*sinh)(const double* x, double* out);
    void (*cosh)(const double* x, double* out);
    void (*sinhcosh)(const double* x, double* sh, double* ch);
    void (*log)(const double* x, double* out);
    void (*atan2)(const double* y, const double* x, double* out);
    void (*pow)(const double* x, const double* y, double* out);
};

// The widest block of at most `wanted` lanes this CPU runs, or nullptr
// (then the scalar functions do the work).
const Block* wide_block(int wanted);

}  // namespace crmath::lanes
