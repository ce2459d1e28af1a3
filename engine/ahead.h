// PixelsAhead: worker threads that compute a picture's pixels ahead of the
// drawing.
//
// The drawing thread sets pixels in raster order and calls pace_and_cycle
// after each; that order, the queue polls and the clock stay its own. The
// workers only fill in, row by row from the drawing row downwards (nearest
// first), each pixel's colour index (or "not set") in a buffer of two bytes
// a pixel. The drawing thread takes what is ready and computes anything else
// itself, so it never waits for a worker: on reaching a pixel that is not
// ready it takes the rest of that row over (the worker there stops at its
// next pixel and goes on with a later row).
//
// A maths error met by a worker is not reported there (the hook beeps,
// writes the trace and must hear of errors in drawing order): the worker
// marks the pixel, and the drawing thread computes it again itself, which
// tells the hook just as one thread would.
//
// Workers give way to any other work (worker_host: pauses as they compute
// while their processor is wanted, or the idle priority) with every
// asynchronous signal blocked, and share nothing mutable but the row
// counters and the buffer. They end by themselves when no row is left.
// A picture that ends (complete, cut off, replaced) retires its workers
// rather than waiting for them: on a busy machine a worker may not run again
// for a while, and the drawing must not wait for that. Each stops at its
// next orbit step or at once in a pause; the object and its buffer go once
// all its threads have ended (looked at whenever a picture starts or ends,
// and waited for at the end of the program).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/pixel.h"

class PixelsAhead {
  public:
    // The colour index of a pixel that is not set (its orbit never escaped).
    static constexpr int16_t unset = INT16_MIN;
    // A worker's mark on a pixel whose computation met a maths error.
    static constexpr int16_t recompute = INT16_MIN + 1;

    // Room for `workers` threads on the picture `fractal`, width x height
    // pixels, from row `first_row`; none without the memory for it (then
    // take always answers false).
    PixelsAhead(const Fractal& fractal, int16_t width, int16_t height, int16_t first_row,
                int workers);
    // Starts the workers not yet started, at least one, then more until a
    // message waits (a start takes some microseconds); the next step starts
    // the rest. Fewer run when the system refuses threads.
    void start_workers();
    // Stops the workers and waits for them.
    ~PixelsAhead();
    PixelsAhead(const PixelsAhead&) = delete;
    PixelsAhead& operator=(const PixelsAhead&) = delete;

    // The drawing thread at pixel (x, y), in raster order: true with the
    // pixel's colour index (or `unset`) when a worker has it; false when the
    // caller must compute it itself.
    bool take(int16_t x, int16_t y, int16_t* index);
    // Whether the rest of row y is the drawing thread's to compute (no
    // worker runs, or take handed the row over); a pixel a worker marked
    // for computing again leaves the rest of its row to the workers.
    bool computes_itself(int16_t y) const {
        return threads_.empty() || y == taken_over_ || y >= height_;
    }

    // Rows the workers have computed to the end so far.
    int32_t rows_done() const { return rows_done_.load(std::memory_order_acquire); }

    // Tells the workers to stop and keeps the object until they have.
    static void retire(std::unique_ptr<PixelsAhead> ahead);
    // Frees the retired objects whose threads have all ended; with `wait`,
    // waits for every one. Returns how many are left.
    static size_t reap_retired(bool wait);
    // Worker threads running now, of every picture.
    static int running();

    // Workers give way to other work. Only a measurement of what the threads
    // can do on a machine busy with other work turns this off.
    static inline bool lowest_priority = true;

  private:
    // Per row, on a cache line of its own: how many of its pixels are done
    // (published after their indexes), and how far a worker may go (lowered
    // by the drawing thread when it takes the row over).
    struct alignas(64) Row {
        std::atomic<int32_t> done{0};
        std::atomic<int32_t> limit{0};
    };

    static void* work(void* self);
    void compute_rows();
    // Tells the workers to stop, ending their pauses.
    void stop();
    // A worker, at the start of a row or after a pixel: pauses while its
    // processor is wanted by other work (worker_host::pause_ms).
    void give_way(bool row_start);
    // A worker's pause: `ms` milliseconds or until stop.
    void pause(int32_t ms);
    void finish_worker();
    // One row of a kind the vector maths computes several pixels of at
    // once; false when told to stop. `ready` has room for a row;
    // maths_error is the flag the thread's maths errors go to.
    bool compute_row_in_lanes(int32_t y, float fy, float sx, bool* ready, bool& maths_error);

    const Fractal fractal_;
    const int32_t width_;
    const int32_t height_;
    std::unique_ptr<int16_t[]> indexes_;
    std::unique_ptr<Row[]> rows_;
    std::atomic<int32_t> next_row_;
    std::atomic<bool> stop_{false};
    std::mutex pause_mutex_;
    std::condition_variable pause_end_;
    std::atomic<int32_t> rows_done_{0};
    std::vector<pthread_t> threads_;
    int wanted_ = 0;
    int32_t taken_over_ = -1;  // the row the drawing thread computes itself
};

// Threads that compute pixels, the drawing thread included: ZEPHLUME_THREADS
// when it holds a number from 1 up, otherwise the processors this process
// may run on (all online cores unless it is pinned to fewer).
int drawing_threads();
// False, with the line to show in `error`, when ZEPHLUME_THREADS is set but
// holds no whole number from 1 to 1024 (the program then refuses to start
// rather than ignore it).
bool threads_setting_valid(std::string* error);
