// Mandel: the fractal saver, one escape-time picture.
//
// The road of a picture through this class:
//   constructor   the Saver draws (seed, constants, cycling), one traced
//                 draw prior_r, then the colouring: colour_op_count,
//                 operations/selectors, colour_offset;
//   draw_step     first choose_fractal, which draws whole parameter sets
//                 (kind, escape test, Julia or Mandelbrot, c, exponents,
//                 rectangle, formula program) until five sample points look
//                 interesting, at most 200 tries per call (the 201st try
//                 abandons the picture); then the pixels in raster order,
//                 one iterate each, coloured by colour_index and set with
//                 SetPixel, pace_and_cycle after each when the colours
//                 cycle; when the last row is done, the hold phase of up to
//                 a minute, over as many steps as messages come, ended
//                 early only by the window setting finished; a picture still unfinished after 30
//                 minutes is cut off and the screen cleared.
// Every loop that can run long polls no_msg() and returns as soon as a
// message waits; x and y keep the place, so the next step goes on from the
// pixel that was interrupted.
//
// With more than one thread (context.threads), workers compute the
// escape counts and colour indexes of the rows ahead of the drawing
// (engine/ahead.h) while draw_step sets the pixels in its own order; what is
// drawn, and when, is the same as on one thread.
//
// Arithmetic is fixed so that a seed gives the same picture everywhere:
// single-precision values are rounded to float where they are stored and
// computed in double otherwise; the colouring runs in long double.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/pixel.h"
#include "engine/saver2.h"
#include "foundation/complex.h"

class PixelsAhead;

class Mandel : public Saver {
  public:
    // choose_kind's private generator is seeded with a + this value, the
    // same in every run, so the kind weights never change.
    static constexpr int32_t kind_seed_offset = 489450;
    static constexpr int16_t max_program = Fractal::max_program;

    explicit Mandel(const EngineContext& context);
    // Retires the workers of a picture still drawing (engine/ahead.h).
    ~Mandel() override;

    // When chosen: kind norm_bailout bailout julia program_length q p
    // colour_op_count operations selectors program, then the status line.
    void print(std::ostream& out) const override;
    // The fields alone, without the status line (the renderer prints them).
    void print_fields(std::ostream& out) const;
    int16_t saver_kind() const override { return 1; }
    void draw_step() override;

    // The search (see the file comment). Returns at once when chosen.
    void choose_fractal();
    // The weighted choice of a kind 0 .. n - 1; one draw from `draws` (the
    // application's generator).
    static int16_t choose_kind(int16_t n, int32_t a, Random& draws);
    static int16_t sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

    // One escape-time iteration at the normalised screen position (fx, fy),
    // -1 .. +1. Leaves the last orbit value in z and, in Mandelbrot mode,
    // the point in c. Looks at the queue once per orbit step.
    IterateResult iterate(float fx, float fy, ValueStack& stack);
    // The same count without ever looking at the queue (for measurements).
    IterateResult escape_count(float fx, float fy, ValueStack& stack);
    // Runs op codes 0 .. program_length - 1 on an emptied stack with the
    // current z and c; the result is on top.
    void run_program(ValueStack& stack) const;
    // After the search's trial run left `depth` values on the stack: one
    // two-operand op code (3 to 6, a draw from rand each) appended per value
    // beyond the first, while the program has room for one more.
    void combine_leftovers(int16_t depth);
    // The palette index of an escaped pixel (before the palette wraps it).
    int16_t colour_index(uint32_t count, const Complex& last) const;
    // The members one pixel's computation reads, as one value (engine/pixel.h).
    Fractal fractal() const;
    // The acceptance test of the search: the counts at the centre and the
    // four corners, in that order, all below the palette's size (and no
    // message waiting after each), and the centre's differing from every
    // corner's.
    bool five_points_pass(ValueStack& stack);
    // The guarded power (engine/pixel.h).
    static Complex guarded_power(const Complex& b, const Complex& e) {
        return pixel::guarded_power(b, e);
    }

    Complex c{};
    Complex chosen_c{};
    Complex z{};
    int16_t program_length = 0;
    Array<int16_t> program;
    int16_t mandelbrot = 1;
    int16_t julia = 0;
    double bailout = 0.0;
    int16_t norm_bailout = 0;
    int16_t colour_op_count = 0;
    Array<int16_t> selectors;
    Array<int16_t> operations;
    float half_width = 0.0f;
    float centre_x = 0.0f;
    float half_height = 0.0f;
    float centre_y = 0.0f;
    Complex p{};
    int16_t kind = 0;
    Complex q{};
    int16_t x = 0;
    int16_t y = 0;
    int16_t colour_offset = 0;
    int16_t chosen = 0;
    // The tries the search has begun over all its steps: each draws once
    // from the application's generator, so a search ended early is remade by its count.
    uint32_t tries_begun = 0;
    // How many of this picture's pixels came from the workers, and how many
    // rows they have computed so far (0 without workers).
    uint32_t pixels_from_workers = 0;
    int32_t rows_computed_ahead() const;

    // The picture is complete and held on screen (its hold phase, up to a
    // minute); finished once the minute is over or the window ends it.
    bool holding() const { return holding_; }

  private:
    void start_hold();
    // Runs the hold until the minute is over (then finished), the window
    // ended the picture, or a message waits (the step returns, the hold
    // goes on at the next).
    void hold();
    // The drawing thread's own pixels of a kind computed in lanes
    // (pixel::row_in_lanes): the rest of row y from x on, computed at once
    // unless done by an earlier step; false when a message cut it short.
    bool compute_own_row(const Fractal& f, float fy, float sx);

    // What compute_own_row found for each pixel of row own_row: its colour
    // index, once computed, and whether it met a maths error (the drawing
    // then computes it again alone, which tells the hook).
    enum class Own : uint8_t { pending, ready, recompute };
    int16_t own_row = -1;
    std::vector<int16_t> own_index;
    std::vector<Own> own_state;

    bool holding_ = false;
    int32_t hold_t0_ = 0;        // the millisecond clock when the hold began
    int32_t hold_end_tick_ = 0;  // the first tick more than a minute on

    // Worker threads computing the rows ahead of (x, y); none on one thread,
    // and none once the last row is done.
    std::unique_ptr<PixelsAhead> ahead;
};
