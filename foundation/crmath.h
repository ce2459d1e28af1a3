// Correctly rounded elementary functions: each returns the double nearest to
// the exact value of the function at its double arguments (ties to even),
// over the whole range, with C's special values (signed zeros, infinities,
// NaN). The one answer every correct implementation gives, so a seed draws
// the same picture on every machine, compiler and library version; nothing
// here calls the host's libm.
//
// Each function first evaluates in double arithmetic (then, if need be, in
// double-double) with a proven error bound and keeps the result only when
// the bound cannot reach across a rounding boundary; the rare arguments both
// phases refuse (and the ranges they do not cover) go to MPFR, which
// computes the correctly rounded result exactly.
// Safe to call from any number of threads at once.
#pragma once

#include <cstdint>

namespace crmath {

double exp(double x);
double log(double x);
double sin(double x);
double cos(double x);
double sinh(double x);
double cosh(double x);
double pow(double x, double y);
double atan2(double y, double x);
// sin x and cos x, sinh x and cosh x, each pair at once (the same results as
// the functions one by one, for less work).
void sincos(double x, double& sine, double& cosine);
void sinhcosh(double x, double& sh, double& ch);

// The same functions computed by MPFR alone: the reference the fast paths
// fall back on.
namespace exact {
double exp(double x);
double log(double x);
double sin(double x);
double cos(double x);
double sinh(double x);
double cosh(double x);
double pow(double x, double y);
double atan2(double y, double x);
}  // namespace exact

// How many calls of the calling thread went to MPFR so far, over all
// functions; for the benchmarks and the checking tool.
uint64_t fallbacks();
// How many double-double evaluations (the phase between the quick one and
// MPFR) the calling thread made so far; pow's takes two.
uint64_t second_phases();

// Makes the calling thread's MPFR working variables now rather than at its
// first fallback. Their memory is the thread's first, for which the C
// library maps an arena of the thread's own; a thread that is to run at the
// lowest priority calls this first, so that the map is made while it still
// runs at a normal one (see PixelsAhead).
void prepare_thread();
// Gives back the calling thread's MPFR working variables and MPFR's caches
// of constants for it; a thread that used the functions calls this before
// it ends (the next call makes them again).
void end_thread();

}  // namespace crmath
