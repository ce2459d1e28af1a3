// One pixel's computation: the escape-time iteration, the formula programs
// and the colouring, on a Fractal, the picture's parameters copied out of
// the saver as one plain value.
//
// Nothing here writes anything but its own results and the caller's value
// stack, so any number of threads may compute pixels of one picture at once:
// the drawing thread and the workers that compute ahead of it
// (engine/ahead.h). The saver's own iterate, run_program and colour_index
// are this computation on a copy of the saver's members.
//
// When an orbit looks whether to go on is the caller's choice (KeepGoing):
// the drawing thread asks the queue once per orbit step (no message may
// wait), a worker asks its stop flag, a measurement nothing at all.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/saver_host.h"
#include "foundation/complex.h"

// The value stack of the formula programs: 12 entries, the most a program
// can push; top is -1 when empty. Its contents mean nothing between runs.
struct ValueStack {
    static constexpr int16_t capacity = 12;
    Complex values[capacity];
    int16_t top = -1;
    int16_t depth() const { return static_cast<int16_t>(top + 1); }
    const Complex& top_value() const { return values[top]; }
};

struct IterateResult {
    uint32_t count = 0;        // orbit steps until escape; the palette's size: never escaped
    bool cut_short = false;    // told to stop before the end: the count is not final
    Complex z{};               // the last orbit value, which the colouring reads
    Complex c{};               // the constant of the orbit: the point itself in Mandelbrot mode
    bool maths_error = false;  // iterate_row: the orbit met a maths error (see there)
};

// Everything one pixel's computation reads.
struct Fractal {
    static constexpr int16_t max_program = 12;
    static constexpr int16_t max_colour_ops = 4;
    static constexpr int16_t constant_count = 50;

    int16_t kind = 0;
    bool julia = false;
    bool norm_bailout = false;
    double bailout = 0.0;
    Complex chosen_c{};
    Complex p{};
    Complex q{};
    float half_width = 0.0f;
    float centre_x = 0.0f;
    float half_height = 0.0f;
    float centre_y = 0.0f;
    int16_t program_length = 0;
    int16_t program[max_program] = {};
    float constants[constant_count] = {};
    uint32_t size = 0;  // the palette's size: the iteration limit, the colouring's modulus
    int16_t colour_op_count = 0;
    int16_t operations[max_colour_ops] = {};
    int16_t selectors[max_colour_ops] = {};
    int16_t colour_offset = 0;
};

namespace pixel {

// Ways for an orbit to know whether to go on, asked once per orbit step.
struct NeverStop {
    bool operator()() const { return true; }
};
struct UntilMessage {
    bool operator()() const { return no_msg(); }
};
struct UntilStopped {
    const std::atomic<bool>* stop;
    bool operator()() const { return !stop->load(std::memory_order_relaxed); }
};

// The escape-time iteration at the normalised screen position (fx, fy),
// -1 .. +1.
template <class KeepGoing>
IterateResult iterate(const Fractal& f, float fx, float fy, ValueStack& stack,
                      KeepGoing keep_going);

// Runs op codes 0 .. program_length - 1 on an emptied stack with the values
// z and c; the result is on top.
void run_program(const Fractal& f, ValueStack& stack, const Complex& z, const Complex& c);

// The palette index of an escaped pixel (before the palette wraps it): in
// (-size, size), negative only for the one wrapped value -32768.
int16_t colour_index(const Fractal& f, uint32_t count, const Complex& last);

// colour_index of n pixels at once (out[i] of counts[i] and last[i]), the
// steps of several pixels together and selector 2's atan2 on the vector
// lanes: exactly colour_index's results, at every width.
void colour_indexes(const Fractal& f, int n, const uint32_t* counts, const Complex* last,
                    int16_t* out);

// The guarded power: zero for a zero base and exponent, or an exponent with
// a part above 100 or below 0.01 in magnitude; else b^e.
Complex guarded_power(const Complex& b, const Complex& e);

// Several pixels of one row at once, each in a lane of the vector maths
// (foundation/crmath_lanes.h); an orbit that ends leaves its lane to the
// next pixel. Kind 0's orbits run one at a time there (most end within a
// few steps, and every end costs the lanes a pass), its row's finished
// pixels coloured several at once, as every kind's are. Only for the kinds
// where that pays, and only when the CPU has more than one lane.
bool row_in_lanes(const Fractal& f);

// What a row computed in lanes reports as it goes.
class RowSink {
  public:
    // Pixels from this x on are no longer wanted (read before each pixel
    // starts and once per orbit step; it may fall).
    virtual int32_t limit() = 0;
    // Pixel x is done, with its colour index (colour_index's, meaningful
    // where the orbit escaped: result.count below the palette's size);
    // pixels finish in any order, a few at a time.
    virtual void finished(int32_t x, const IterateResult& result, int16_t index) = 0;

  protected:
    ~RowSink() = default;
};

// The pixels x = first, first + 1, ... of the row at fy (sx: the step of
// fx per pixel, as the drawing computes fx), each with exactly the result
// iterate gives it. keep_going is asked once per step of the lanes' orbits
// (the drawing thread's UntilMessage, a worker's UntilStopped). False when
// it said to stop (the pixels not yet finished are then dropped). Only for
// threads that keep their maths errors (maths::keep_errors_in): an orbit
// that meets one goes on with the library's values, as it would there one
// pixel at a time, and its result says so (maths_error); the hook is never
// told here.
template <class KeepGoing>
bool iterate_row(const Fractal& f, float fy, float sx, int32_t first, RowSink& sink,
                 KeepGoing keep_going);

extern template IterateResult iterate(const Fractal&, float, float, ValueStack&, NeverStop);
extern template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilMessage);
extern template IterateResult iterate(const Fractal&, float, float, ValueStack&, UntilStopped);
extern template bool iterate_row(const Fractal&, float, float, int32_t, RowSink&, UntilMessage);
extern template bool iterate_row(const Fractal&, float, float, int32_t, RowSink&, UntilStopped);

}  // namespace pixel
