// The SDL backend's answers to the seam's calls (display.h): frames to the
// presenter, the pump and the wait on the display's connection, the
// cursor, the beep, the screen let go of at the end; and its making and
// unmaking, which start and end the full-screen saver's input guard and
// tell the other monitors' savers of its end.
#include "platform/sdl/sdl_backend_object.h"

#include <memory>

#include "platform/sdl/end_signals.h"
#include "platform/sdl/monitor_group.h"
#include "platform/sdl/x_faults.h"

namespace w16::sdl {

SdlBackend::SdlBackend(sdl::DisplayLink* link, SDL_Window* screen, bool embedded, int width,
                       int height, int refresh_us, SDL_Point origin, int dialog_scale,
                       std::unique_ptr<sdl::BlackCovers> covers)
    : link_(link),
      covers_(std::move(covers)),
      screen_(screen),
      embedded_(embedded),
      width_(width),
      height_(height),
      refresh_us_(refresh_us),
      origin_(origin),
      scale_(dialog_scale),
      host_wait_((refresh_us + 999) / 1000) {
    watch(screen_);
    if (screen_ != nullptr) {
        presenter_ =
            std::make_unique<Presenter>(screen_, refresh_us_, link_->presents_from_any_thread());
        if (!embedded_) {
            take_focus(screen_);
            if (link_->is_x11()) guard_ = std::make_unique<sdl::InputGuard>(screen_);
        }
    }
    SDL_StartTextInput();
}

SdlBackend::~SdlBackend() {
    // The other monitors' savers end while this one does.
    sdl::tell_group_of_end();
    guard_.reset();
    presenter_.reset();
    beeper_.reset();
    for (auto& [id, own] : own_windows_) SDL_DestroyWindow(own.window);
    own_windows_.clear();
    covers_.reset();
    // A foreign window is only let go of, never destroyed, by SDL.
    if (screen_ != nullptr) SDL_DestroyWindow(screen_);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Quit();
    sdl::end_followers();
}

void SdlBackend::present(const FrameView& frame) {
    link_->end_if_lost();
    if (presenter_) presenter_->submit(frame);
}

void SdlBackend::present_now(const FrameView& frame) {
    if (presenter_) presenter_->show_now(frame);
}

void SdlBackend::pump_input() {
    // SDL reads the connection first, so that a lost one is seen
    // before any quit SDL makes of it.
    SDL_PumpEvents();
    link_->end_if_lost();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        handle(event);
    flush_key();
    if (guard_) guard_->after_pump(focus_moved_);
    focus_moved_ = false;
    if (end_asked() && !quit_posted_) {
        quit_posted_ = true;
        PostQuitMessage(0);
    }
}

void SdlBackend::grab_input(bool on) {
    if (guard_) guard_->set_wanted(on);
}

void SdlBackend::wait_input(int ms) {
    if (ms == 0) return;
    link_->end_if_lost();
    // The presenter's thread (X11) also talks to the server; the wait
    // sleeps on the connection alone.
    if (presenter_) presenter_->wait_idle();
    if (guard_) {
        // A grab another client holds is asked for again while we sleep.
        const int retry = guard_->ms_until_retry();
        if (retry >= 0 && (ms < 0 || retry < ms)) ms = retry > 0 ? retry : 1;
    }
    // A signal to end, or the saver's window destroyed, ends the sleep
    // too (neither leaves an event in SDL's queue).
    host_wait_.wait(ms, [this] { return end_asked(); });
}

void SdlBackend::show_cursor(bool visible) {
    if (embedded_) return;  // xscreensaver's window, xscreensaver's pointer
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::beep() {
    if (!beeper_) beeper_ = std::make_unique<sdl::Beeper>();
    // The threads the sound system starts leave the ending signals to us.
    const sdl::EndSignalsBlocked blocked;
    beeper_->beep();
}

int SdlBackend::refresh_us() const {
    return refresh_us_;
}

void SdlBackend::release_screen() {
    sdl::tell_group_of_end();
    guard_.reset();
    if (covers_) covers_->hide();
    if (screen_ == nullptr || embedded_) return;
    if (presenter_) presenter_->wait_idle();
    if (link_->hide_at_once(screen_)) return;
    SDL_HideWindow(screen_);
    SDL_PumpEvents();  // sends what is queued for the server
}

void SdlBackend::topmost_changed(HWND, bool topmost) {
    if (screen_ != nullptr && !embedded_) {
        SDL_SetWindowAlwaysOnTop(screen_, topmost ? SDL_TRUE : SDL_FALSE);
        if (topmost) SDL_RaiseWindow(screen_);
    }
}

bool SdlBackend::end_asked() const {
    return sdl::end_signalled() || (screen_ != nullptr && sdl::window_lost()) || sdl::group_ended();
}

void SdlBackend::watch(SDL_Window* window) {
    link_->watch(window);
    host_wait_.watch_socket(link_->socket());
}

void SdlBackend::take_focus(SDL_Window* window) {
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}

}  // namespace w16::sdl
