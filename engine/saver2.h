// Saver: one picture, drawn step by step inside the saver window's paint
// cycles. The saver window holds the one now drawing (current_saver), calls
// step once per paint, and replaces the saver at the paint after it reports
// finished.
//
// The base class holds what every picture needs whatever it draws: its own
// generator, seeded from the context's generator (the constructor's only
// draw from it); the
// colour-cycling state, drawn at construction and changed by the window's
// "+", "-" and "n" keys; fifty random constants for the formula programs;
// the creation time and the 30-minute limit; and pace_and_cycle, which
// rotates the palette every cycle_period + 1 calls and waits `delay`
// milliseconds on the processor clock in the calls between, giving way at
// once to any message for the saver window. On the real clock a period of 0
// rotates at most once per frame shown (the fastest cycle an eye can
// follow; a faster one only strobes), and a hold phase rests through the
// calls that would only wait, up to the next rotation, in one sleep.
//
// What is drawn comes from the subclass through draw_step, which must return
// soon after no_msg() turns false.
#pragma once

#include <cstdint>
#include <ostream>

#include "colour/palette.h"
#include "colour/surface.h"
#include "engine/context.h"
#include "foundation/array.h"
#include "foundation/printable.h"
#include "foundation/random.h"

class Saver : public Printable {
  public:
    // Seeds rand from context.rand, then draws the constants and the
    // cycling state from rand. Needs context.palette. The context outlives
    // the saver.
    explicit Saver(const EngineContext& context);
    ~Saver() override = default;
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    // The status line: " s K gdi N mem N  seed N" (two spaces before "seed").
    void print(std::ostream& out) const override;
    virtual int16_t saver_kind() const { return 0; }
    // One part of the picture on `surface`; returns soon after a message
    // arrives for the saver window.
    virtual void draw_step() = 0;

    // One drawing step: nothing when the surface has no device context or
    // the saver is finished (it waits to be replaced); otherwise the palette is selected and
    // realised, draw_step runs, and the objects the drawing selected are put back.
    void step(DrawSurface& on);
    // More than 30 minutes since construction; then also sets finished.
    bool time_up();
    // One pacing and cycling step (see the file comment).
    void pace_and_cycle();
    // True when the next pace_and_cycle would only wait (delay set, and
    // the colours still or no rotation due).
    bool next_call_waits() const;
    // The calls of pace_and_cycle that would each wait one clock tick, up
    // to the next rotation, as one rest on the real clock: it ends at the
    // tick the last of them would end on, at `end_tick`, or as soon as a
    // message waits, and counts the calls that passed off the countdown.
    // For a hold phase (delay 1) on the real clock only.
    void rest_until_rotation(int32_t end_tick);

    // The window's key commands on this saver's cycling. "+": start cycling
    // (direction 1, period 400) or halve the period; "-": double the period
    // (it stops growing at 32767, the largest a 16-bit counter holds). Both
    // act only on a palette device with a palette in use, "-" only while
    // the colours cycle. "n" simply sets cycle_dir to 0.
    void cycle_faster();
    void cycle_slower();

    const EngineContext& context;
    DrawSurface* surface = nullptr;  // the surface of the step under way
    Random rand;
    int16_t cycle_dir = 0;  // 0 still, 1 entries move down, 2 entries move up
    int16_t cycle_period = 0;
    int16_t cycle_countdown = 0;
    int32_t reverse_every = 0;
    int32_t reverse_countdown = 0;
    uint16_t delay = 0;  // pacing wait in ms; set by the subclass
    IndexRange cycle_range;
    int16_t finished = 0;
    Array<float> constants;
    int32_t start_ms = 0;

  protected:
    // Waits `ms` milliseconds on the processor clock, ending early when a
    // message waits for the saver window.
    static void wait_ms(int32_t ms);

  private:
    void init_cycling();
};

// Trace statements are written only while tracing is on and the saver
// window exists; the values (some ask the queue or the system) are worked
// out only then.
bool tracing();
