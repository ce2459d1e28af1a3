// Shows frames of the emulated screen in an SDL window, on a thread of its
// own while the program computes, so that converting and pushing a whole
// screen (a few milliseconds at 1920 x 1080) never holds up the drawing: the
// program's thread only copies the frame buffer (and only when a pixel
// changed) and carries on. While the program rests it shows the frame
// itself (show_now), which wakes no other thread. Where the window may only
// be drawn from the program's thread (Wayland), or no thread is to be had
// (a process limit), every frame is shown there, as it comes.
//
// The platform hands in at most one frame per refresh of the real display;
// only the rows that changed since the frame shown last are converted,
// unless the palette changed (then every pixel of a palette display changes
// colour, and the frame goes out whole).
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/sdl/scanout.h"
#include "platform/sdl/xshm_target.h"

namespace w16::sdl {

// A frame the presenter owns: the pixels and palette of one FrameView.
struct FrameCopy {
    DisplayKind kind = DisplayKind::vga256;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> slots;
    std::vector<uint32_t> rgb;
    PALETTEENTRY palette[256] = {};
    uint64_t pixels_version = 0;
    uint64_t palette_version = 0;
    bool filled = false;

    // Takes what changed in `frame` since this copy was made from it.
    void take(const FrameView& frame);
    FrameView view() const;
};

// Hands rectangles of a window's surface to the display server on a thread
// of its own, so that converting the next stripe of a frame overlaps the
// server's copy of this one (each hand-over waits for the server).
class SurfacePusher {
  public:
    explicit SurfacePusher(SDL_Window* window);
    ~SurfacePusher();
    SurfacePusher(const SurfacePusher&) = delete;
    SurfacePusher& operator=(const SurfacePusher&) = delete;

    void push(const SDL_Rect& rect);
    // Waits until every rectangle handed over is on the screen; false when
    // one could not be shown.
    bool finish();

  private:
    void run();

    SDL_Window* window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<SDL_Rect> queue_;
    bool busy_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// Converts frames into one window's surface, or, asked for `shared`, into
// pixels shared with the X server where it can (see xshm_target.h).
// `helper_threads`: large updates may be handed over from a thread of its
// own (see SurfacePusher); false: all on the calling thread.
class WindowPainter {
  public:
    explicit WindowPainter(SDL_Window* window, bool shared = false, bool helper_threads = true)
        : window_(window), try_shared_(shared), helper_threads_(helper_threads) {}
    ~WindowPainter();
    WindowPainter(const WindowPainter&) = delete;
    WindowPainter& operator=(const WindowPainter&) = delete;
    // Shows `frame`; `previous` is what the window shows now (nullptr: unknown,
    // everything is redrawn). Returns false when the window has no surface.
    bool show(const FrameView& frame, const FrameView* previous);

  private:
    bool show_shared(const FrameView& frame, const FrameView* previous);

    SDL_Window* window_;
    bool try_shared_;
    bool helper_threads_;
    std::unique_ptr<XShmTarget> shared_;
    SDL_Surface* surface_ = nullptr;  // the surface painted last; a new one is painted whole
    int surface_width_ = 0;
    int surface_height_ = 0;
    ScanOut scanout_;
    IndexedColours colours_;          // an indexed screen's colour map
    SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit
    std::unique_ptr<SurfacePusher> pusher_;
};

class Presenter {
  public:
    // `own_thread` false: no thread; every frame is shown on the caller's.
    Presenter(SDL_Window* window, int refresh_us, bool own_thread = true);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Hands a frame to the thread; returns at once.
    void submit(const FrameView& frame);
    // Shows a frame on the calling thread, once the thread is done with
    // what it shows: for a program that rests meanwhile, this saves waking
    // a second thread for every frame.
    void show_now(const FrameView& frame);
    // The window lost its contents (exposed, resized): show the last frame whole.
    void repaint();
    // Returns once the thread has shown what it was given and rests.
    void wait_idle();

  private:
    void run();
    // Shows the pending frame (or the last one again for a repaint);
    // called with the lock held and busy_ clear, returns with it held.
    void show_next(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    WindowPainter painter_;
    FrameCopy pending_;  // written by submit
    bool have_pending_ = false;
    bool repaint_ = false;
    bool busy_ = false;  // a frame is being shown (by the thread or show_now)
    bool stop_ = false;
    bool own_thread_;
    FrameCopy working_;  // being shown
    FrameCopy shown_;    // what the window shows
    std::thread thread_;
};

}  // namespace w16::sdl
