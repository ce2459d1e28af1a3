/*
 * Carries each frame to the window through three FrameCopy objects that change places: submit or
 * show_now fills pending_, show_next swaps it into working_, paints it against shown_, then swaps
 * those two. The mutex covers the flags and pending_, while busy_ keeps working_, shown_ and the
 * painter to one thread during the unlocked painting. WindowPainter::show takes one of two paths:
 * pixels shared with the X server when XShmTarget gives a target, else the SDL window surface,
 * directly or by way of staging_. Both take the palette before choosing rows, since a changed
 * palette can mean converting them all.
 */
#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/sdl/host_wait.h"

namespace w16::sdl {

// Versions are compared with what this particular copy holds, not with the frame handed in last,
// because the copies rotate: when frame 4 arrives after three shown frames, pending_ still holds
// frame 1.
void FrameCopy::take(const FrameView& frame) {
    // Equal version numbers say nothing about a buffer of another kind or size, so a change of
    // shape forces a copy.
    const bool same_shape =
        filled && kind == frame.kind && width == frame.width && height == frame.height;
    kind = frame.kind;
    width = frame.width;
    height = frame.height;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    if (!same_shape || pixels_version != frame.pixels_version) {
        if (frame.kind == DisplayKind::truecolour) {
            rgb.assign(frame.rgb, frame.rgb + count);
            // The unused buffer is emptied so that view() gives a null pointer for it.
            slots.clear();
        } else {
            slots.assign(frame.slots, frame.slots + count);
            rgb.clear();
        }
        pixels_version = frame.pixels_version;
    }
    // The palette has a version of its own, so a pure palette change copies at most 256 entries
    // and no pixels.
    if (frame.palette != nullptr && (!same_shape || palette_version != frame.palette_version)) {
        std::memcpy(palette, frame.palette,
                    sizeof(PALETTEENTRY) * static_cast<size_t>(palette_entries(frame.kind)));
        palette_version = frame.palette_version;
    }
    filled = true;
}

// The view borrows this copy's buffers and palette, so it must not be used after the next take()
// or swap.
FrameView FrameCopy::view() const {
    FrameView v{};
    v.kind = kind;
    v.width = width;
    v.height = height;
    v.slots = slots.empty() ? nullptr : slots.data();
    v.rgb = rgb.empty() ? nullptr : rgb.data();
    v.palette = palette;
    v.pixels_version = pixels_version;
    v.palette_version = palette_version;
    return v;
}

namespace {

// Succeeds for 32-bit pixels with eight full bits per colour (a loss of 0 drops no bits).
// Otherwise, as with 16-bit pixels, *layout stays as it was and show() goes through the staging
// surface.
bool direct_layout(const SDL_PixelFormat* f, PixelLayout* layout) {
    if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) return false;
    layout->red_shift = f->Rshift;
    layout->green_shift = f->Gshift;
    layout->blue_shift = f->Bshift;
    return true;
}

}  // namespace

SurfacePusher::SurfacePusher(SDL_Window* window) : window_(window) {
    try {
        thread_ = quiet_thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the caller's thread hands
        // each rectangle over itself.
    }
}

// run() ends once stop_ is set and the queue is empty, so rectangles still queued are handed over
// before join() returns. The window must exist until then.
SurfacePusher::~SurfacePusher() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SurfacePusher::push(const SDL_Rect& rect) {
    if (!thread_.joinable()) {
        // With no thread running, failed_ needs no lock, and finish() finds the queue empty and
        // returns at once.
        if (SDL_UpdateWindowSurfaceRects(window_, &rect, 1) != 0) failed_ = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(rect);
    }
    wake_.notify_one();
}

bool SurfacePusher::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: run() empties it before calling SDL, so busy_ tells whether a
    // batch is still on its way.
    done_.wait(lock, [&] { return queue_.empty() && !busy_; });
    const bool ok = !failed_;
    // Cleared on reading, so that one failed frame does not make the next finish() report failure
    // too.
    failed_ = false;
    return ok;
}

void SurfacePusher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_ && queue_.empty()) return;
        std::vector<SDL_Rect> rects;
        // Everything queued goes out in one call. busy_ is set before the lock is released, or
        // finish() could return in the gap.
        rects.swap(queue_);
        busy_ = true;
        lock.unlock();
        const bool ok = SDL_UpdateWindowSurfaceRects(window_, rects.data(),
                                                     static_cast<int>(rects.size())) == 0;
        lock.lock();
        busy_ = false;
        if (!ok) failed_ = true;
        done_.notify_all();
    }
}

WindowPainter::~WindowPainter() {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
}

namespace {

// The window shows something else than `previous` (or nothing known).
bool shows_other(const FrameView& frame, const FrameView* previous) {
    return previous == nullptr || previous->kind != frame.kind || previous->width != frame.width ||
           previous->height != frame.height;
}

// The rows of `frame` to convert: all when the window is painted whole or
// the palette of a palette display changed, else those that differ from
// `previous`.
RowSpan rows_to_convert(const FrameView& frame, const FrameView* previous, bool whole,
                        bool palette_changed) {
    // `whole` is true whenever `previous` is null (shows_other sees to that), so the lines below
    // may read `previous`.
    if (whole || (palette_changed && frame.kind != DisplayKind::truecolour))
        return RowSpan{0, frame.height};
    if (previous->pixels_version == frame.pixels_version) return RowSpan{};
    if (frame.kind == DisplayKind::truecolour) {
        return changed_rows(reinterpret_cast<const uint8_t*>(frame.rgb),
                            reinterpret_cast<const uint8_t*>(previous->rgb), frame.width * 4,
                            frame.height);
    }
    return changed_rows(frame.slots, previous->slots, frame.width, frame.height);
}

}  // namespace

bool WindowPainter::show_shared(const FrameView& frame, const FrameView* previous) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const bool fresh = w != shared_->width() || h != shared_->height();
    if (fresh) {
        if (!shared_->resize(w, h)) {
            // SDL's window surface from now on.
            shared_.reset();
            // try_shared_ is already false, so this call takes the surface path and cannot come
            // back here. What was drawn in the shared pixels is not in SDL's surface, hence
            // nullptr.
            return show(frame, nullptr);
        }
        // A new ScanOut has no palette yet, so take_palette below rebuilds its table for the new
        // layout.
        scanout_ = ScanOut(shared_->layout());
    }
    // Pixels the server has not copied yet are not overwritten.
    shared_->wait_copied();
    uint8_t* pixels = shared_->pixels();
    const int pitch = shared_->pitch();
    const ScreenFit fit = fit_screen(frame.width, frame.height, w, h);
    const bool indexed = shared_->indexed();
    // On an indexed screen a palette change goes into the colour map and no
    // pixel is redrawn; elsewhere it recolours every pixel.
    bool palette_changed = false;
    if (indexed) {
        if (colours_.take(frame)) shared_->store_colours(colours_.map());
    } else {
        palette_changed = scanout_.take_palette(frame);
    }
    const bool whole = fresh || shows_other(frame, previous);
    const RowSpan rows = rows_to_convert(frame, previous, whole, palette_changed);
    // After a mere palette change on an indexed screen the span is empty too: the colour map has
    // already altered the picture.
    if (rows.first == rows.last && !whole) return true;
    if (whole) std::memset(pixels, 0, static_cast<size_t>(pitch) * static_cast<size_t>(h));
    if (indexed) {
        ScanOut::convert_rows_indexed(frame, rows.first, rows.last, fit,
                                      IndexedColours::nearest_table(), pixels, pitch, w, h);
    } else {
        scanout_.convert_rows(frame, rows.first, rows.last, fit, pixels, pitch, w, h);
    }
    SDL_Rect rect{0, 0, w, h};
    if (!whole) {
        // Emulated rows become output rows: rows 10 up to 20 at scale 2 with fit.y 60 give y 80
        // and height 20.
        rect = SDL_Rect{fit.x, fit.y + rows.first * fit.scale, std::min(fit.width, w),
                        (rows.last - rows.first) * fit.scale};
        rect.h = std::min(rect.h, h - rect.y);
    }
    shared_->put(rect);
    return true;
}

bool WindowPainter::show(const FrameView& frame, const FrameView* previous) {
    // The shared target is tried once, on the first frame; if there is none, later frames go
    // straight to the surface path.
    if (try_shared_) {
        try_shared_ = false;
        shared_ = XShmTarget::make(window_);
    }
    if (shared_) return show_shared(frame, previous);
    SDL_Surface* window_surface = SDL_GetWindowSurface(window_);
    if (window_surface == nullptr) return false;
    // SDL replaces the window surface after a resize, and a new one may sit at the old address, so
    // the size is compared as well.
    const bool fresh = window_surface != surface_ || window_surface->w != surface_width_ ||
                       window_surface->h != surface_height_;
    PixelLayout layout;
    const bool direct = direct_layout(window_surface->format, &layout);
    if (fresh) {
        surface_ = window_surface;
        surface_width_ = window_surface->w;
        surface_height_ = window_surface->h;
        if (staging_ != nullptr) SDL_FreeSurface(staging_);
        staging_ = nullptr;
        if (!direct) {
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_width_, surface_height_, 32,
                                                      SDL_PIXELFORMAT_RGB888);
            if (staging_ == nullptr) return false;
            direct_layout(staging_->format, &layout);
        }
        scanout_ = ScanOut(layout);
    }
    SDL_Surface* target = direct ? window_surface : staging_;
    const ScreenFit fit = fit_screen(frame.width, frame.height, target->w, target->h);

    const bool palette_changed = scanout_.take_palette(frame);
    const bool whole = fresh || shows_other(frame, previous);
    const RowSpan rows = rows_to_convert(frame, previous, whole, palette_changed);
    if (rows.first == rows.last && !whole) return true;

    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    if (whole) {
        // Black around the screen.
        for (int y = 0; y < target->h; ++y) {
            std::memset(pixels + static_cast<size_t>(y) * target->pitch, 0,
                        static_cast<size_t>(target->w) * 4);
        }
    }
    // A large update goes out in stripes, each handed to the server while
    // the next is converted.
    constexpr int kStripe = 64;  // output rows
    // Scale 3 gives 21 emulated rows, or 63 output rows. Above scale 64 the division gives 0, and
    // the minimum of 1 keeps the loop below advancing.
    const int stripe_rows = std::max(1, kStripe / fit.scale);
    // A palette change recolours the whole frame: one hand-over (one round
    // trip to the server) rather than one per stripe.
    if (helper_threads_ && direct && !whole && !palette_changed && !SDL_MUSTLOCK(target) &&
        rows.last - rows.first > 2 * stripe_rows) {
        if (!pusher_) pusher_ = std::make_unique<SurfacePusher>(window_);
        for (int first = rows.first; first < rows.last; first += stripe_rows) {
            const int last = std::min(rows.last, first + stripe_rows);
            scanout_.convert_rows(frame, first, last, fit, pixels, target->pitch, target->w,
                                  target->h);
            SDL_Rect stripe{fit.x, fit.y + first * fit.scale, std::min(fit.width, target->w),
                            (last - first) * fit.scale};
            stripe.h = std::min(stripe.h, target->h - stripe.y);
            // A stripe below the window's bottom edge has no height left and is not sent.
            if (stripe.h > 0) pusher_->push(stripe);
        }
        // Waiting here keeps the next frame from being converted into pixels that are still being
        // sent.
        return pusher_->finish();
    }
    scanout_.convert_rows(frame, rows.first, rows.last, fit, pixels, target->pitch, target->w,
                          target->h);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    SDL_Rect rect{0, 0, target->w, target->h};
    if (!whole) {
        rect = SDL_Rect{fit.x, fit.y + rows.first * fit.scale, std::min(fit.width, target->w),
                        (rows.last - rows.first) * fit.scale};
        rect.h = std::min(rect.h, target->h - rect.y);
    }
    // SDL writes the clipped rectangle back into rect, so the update below sends just the part
    // that was copied.
    if (!direct) SDL_BlitSurface(staging_, &rect, window_surface, &rect);
    if (whole) return SDL_UpdateWindowSurface(window_) == 0;
    // Changed rows that all lie below the window's bottom edge leave nothing to send, which counts
    // as success.
    return rect.h <= 0 || SDL_UpdateWindowSurfaceRects(window_, &rect, 1) == 0;
}

Presenter::Presenter(SDL_Window* window, int refresh_us, bool own_thread)
    : painter_(window, true, own_thread), own_thread_(own_thread) {
    (void)refresh_us;  // the platform paces the frames it hands in
    if (!own_thread_) return;
    try {
        thread_ = quiet_thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): frames are shown on the
        // program's thread as they come.
        own_thread_ = false;
    }
}

// Unlike SurfacePusher, run() looks at stop_ first: a frame still pending is dropped, while one
// being painted is finished before join() returns.
Presenter::~Presenter() {
    if (!own_thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Presenter::submit(const FrameView& frame) {
    if (!own_thread_) {
        show_now(frame);
        return;
    }
    {
        // Frames do not queue up: a second submit before the thread wakes overwrites the first.
        // The lock is free while the thread paints, so this does not wait for the display server.
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.take(frame);
        have_pending_ = true;
    }
    wake_.notify_one();
}

void Presenter::show_now(const FrameView& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The lock is held from the end of this wait until show_next sets busy_, so the thread cannot
    // start a frame in between. A frame still pending is replaced by this one.
    idle_.wait(lock, [&] { return !busy_; });
    pending_.take(frame);
    have_pending_ = true;
    show_next(lock);
}

void Presenter::repaint() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Being a flag, several requests made before the thread wakes cost one repaint.
    repaint_ = true;
    if (!own_thread_) {
        show_next(lock);
        return;
    }
    lock.unlock();
    wake_.notify_one();
}

void Presenter::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return !busy_ && !have_pending_ && !repaint_; });
}

void Presenter::show_next(std::unique_lock<std::mutex>& lock) {
    // Both requests are cleared before the lock is released, so one that arrives during painting
    // stands for the next round.
    const bool whole = repaint_;
    repaint_ = false;
    const bool fresh = have_pending_;
    if (fresh) {
        std::swap(pending_, working_);
        have_pending_ = false;
    }
    // From here until the lock is taken again, busy_ stands in for it: neither run() nor show_now
    // starts painting while it is set.
    busy_ = true;
    lock.unlock();
    if (fresh) {
        const FrameView shown = shown_.view();
        const FrameView next = working_.view();
        // A repaint and the first frame have no known picture to compare with, so nullptr asks for
        // everything.
        painter_.show(next, whole || !shown_.filled ? nullptr : &shown);
        std::swap(working_, shown_);
    } else if (shown_.filled) {
        painter_.show(shown_.view(), nullptr);
    }
    lock.lock();
    busy_ = false;
    idle_.notify_all();
}

void Presenter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Testing busy_ keeps this thread out while show_now paints on the program's thread.
        wake_.wait(lock, [&] { return stop_ || (!busy_ && (have_pending_ || repaint_)); });
        if (stop_) return;
        show_next(lock);
    }
}

}  // namespace w16::sdl
