// A window's pixels in memory shared with the X server, handed over without
// waiting for the server to take them.
//
// SDL's window surface waits for a round trip to the server after every
// update (XSync); at one frame per refresh that doubles the times the
// program sleeps and wakes. Here an update is sent and the program goes on:
// the server reports when it has copied the pixels (an event that SDL's
// event pump reads on its way), and only an update that would overwrite
// pixels not yet copied waits for the server.
//
// For X windows of a local server with the MIT-SHM extension and a 32-bit
// TrueColor (or DirectColor) visual; make() gives nothing elsewhere, and the caller uses
// SDL's window surface instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/sdl/scanout.h"

namespace w16::sdl {

class XShmTarget {
  public:
    static std::unique_ptr<XShmTarget> make(SDL_Window* window);
    ~XShmTarget();
    XShmTarget(const XShmTarget&) = delete;
    XShmTarget& operator=(const XShmTarget&) = delete;

    // Makes the shared pixels `width` x `height` (new ones are black and
    // not on the screen yet); false when they cannot be made.
    bool resize(int width, int height);
    // Returns once the server has copied the last update, so the pixels
    // may be written.
    void wait_copied();
    // Sends the rectangle of the pixels to the window, without waiting.
    void put(const SDL_Rect& rect);

    uint8_t* pixels() const;
    int pitch() const;
    int width() const { return width_; }
    int height() const { return height_; }
    PixelLayout layout() const { return layout_; }

  private:
    struct X;
    explicit XShmTarget(std::unique_ptr<X> x);
    void release();

    std::unique_ptr<X> x_;
    int width_ = 0;
    int height_ = 0;
    PixelLayout layout_;
};

}  // namespace w16::sdl
