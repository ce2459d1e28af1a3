// The SDL backend's object (sdl_backend.h), shared by the files of its
// jobs: sdl_start.cpp opens the display and makes it, sdl_backend.cpp
// answers the seam's calls (present, pump, wait, cursor, beep, the screen
// let go of), sdl_events.cpp turns SDL's events into platform input, and
// own_windows.cpp shows the dialogs and message boxes without an owner in
// windows of their own, dragged by their captions. Only these files
// include it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/display_link.h"
#include "platform/sdl/host_wait.h"
#include "platform/sdl/input_guard.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/scanout.h"
#include "platform/sdl/x11_monitors.h"

namespace w16::sdl {

class SdlBackend final : public DisplayBackend {
  public:
    // `origin`: where the emulated screen's top left corner is on the real
    // desktop, for windows of their own.
    // `dialog_scale`: how many real pixels a pixel of a window of its own takes.
    // `covers`: black over what no monitor shows (the screen owner's, on X).
    SdlBackend(sdl::DisplayLink* link, SDL_Window* screen, bool embedded, int width, int height,
               int refresh_us, SDL_Point origin, int dialog_scale,
               std::unique_ptr<sdl::BlackCovers> covers);

    ~SdlBackend() override;
    void present(const FrameView& frame) override;
    void present_now(const FrameView& frame) override;
    void pump_input() override;
    void grab_input(bool on) override;
    void wait_input(int ms) override;
    void show_cursor(bool visible) override;
    void beep() override;
    int refresh_us() const override;
    void release_screen() override;
    void topmost_changed(HWND, bool topmost) override;
    void present_surface(const SurfaceView& surface) override;
    void close_surface(uint32_t id) override;

  private:
    // A dialog or message box without an owner, in a window of its own.
    struct OwnWindow {
        SDL_Window* window = nullptr;
        std::unique_ptr<sdl::WindowPainter> painter;
        HWND hwnd = 0;
        int x = 0;
        int y = 0;
        int caption_rows = 0;
        // Where the window is for the events handled so far: a pointer
        // event's point is relative to the window where it was when the
        // server made the event, which is behind a move made since.
        SDL_Point at{0, 0};
        std::string title;
        sdl::FrameCopy pixels;
    };

    // A window of its own dragged by its caption (it has no frame of the
    // window manager's to be dragged by): the point of the window the
    // pointer holds.
    struct Drag {
        SDL_Window* window = nullptr;
        SDL_Point held{0, 0};
        SDL_Point asked{0, 0};  // the place last asked for
    };

    // A left button down on an own window's caption starts a drag; each
    // move then puts the window where the held point is under the pointer
    // again, the button up ends it. A program behind the pointer handles
    // moves made while the window was still where it was before the last
    // move asked for: each point is taken from where the window was then
    // (OwnWindow::at), not from where it is now.
    void follow_drag(const SDL_Event& event);

    // A signal to end, the saver's window destroyed under it (the end a
    // saver gets from its own window, with exit code 0), or the end of
    // another saver of its group on the other monitors.
    bool end_asked() const;

    void watch(SDL_Window* window);
    static void take_focus(SDL_Window* window);
    OwnWindow* own_window(Uint32 window_id);
    POINT screen_point(Uint32 window_id, int x, int y);
    void handle(const SDL_Event& event);
    void take_text(const char* utf8);
    void flush_key();

    sdl::DisplayLink* link_;
    std::unique_ptr<sdl::BlackCovers> covers_;
    SDL_Window* screen_;
    bool embedded_;
    int width_;
    int height_;
    int refresh_us_;
    SDL_Point origin_;
    int scale_;
    std::map<uint32_t, OwnWindow> own_windows_;
    Drag drag_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<sdl::Beeper> beeper_;
    std::unique_ptr<sdl::InputGuard> guard_;  // the full-screen saver's only
    bool focus_moved_ = false;
    sdl::HostWait host_wait_;
    std::optional<KeyInput> pending_key_;
    SDL_Keycode pending_sym_ = 0;
    bool pending_altgr_ = false;
    bool text_follows_key_ = true;
    bool quit_posted_ = false;
};

}  // namespace w16::sdl
