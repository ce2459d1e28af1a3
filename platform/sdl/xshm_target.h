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
// For X windows with a 32-bit TrueColor (or DirectColor) visual of 8 or 10
// bits a colour, or an 8-bit PseudoColor one: there the window gets a
// colour map of its own (see IndexedColours), installed while it lives,
// whose entries the program stores. A server without MIT-SHM (over the
// network) gets plain images on the visuals SDL's window surface cannot
// draw on. make() gives nothing elsewhere, and the caller uses SDL's window
// surface instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/scanout.h"

namespace w16::sdl {

// Looks at the X screen before any window is made: the visual of `host`
// (a window to draw into; 0: the default screen's). On an 8-bit screen it
// asks SDL for its PseudoColor visual (SDL would take an 8-bit DirectColor
// one, which none of our painting can fill). False, with the reason in
// `error`, when the visual is one nothing here can draw on; true without an
// X display (SDL says what is wrong).
bool prepare_x_visual(uint64_t host, std::string* error);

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
    // An indexed screen: the window's colour map from now on.
    void store_colours(const HostColour* map);
    // The pixels are 8-bit indices into the window's colour map.
    bool indexed() const { return indexed_; }

    uint8_t* pixels() const;
    int pitch() const;
    int width() const { return width_; }
    int height() const { return height_; }
    PixelLayout layout() const { return layout_; }

  private:
    struct X;
    explicit XShmTarget(std::unique_ptr<X> x);
    void release();
    bool resize_shared(int width, int height);

    std::unique_ptr<X> x_;
    bool indexed_ = false;
    int width_ = 0;
    int height_ = 0;
    PixelLayout layout_;
};

}  // namespace w16::sdl
