#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/dialog_scale.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/display_link.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/host_wait.h"
#include "platform/sdl/host_window.h"
#include "platform/sdl/input_guard.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/monitor_group.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/scanout.h"
#include "platform/sdl/x11_monitors.h"
#include "platform/sdl/x_faults.h"
#include "platform/sdl/xshm_target.h"

namespace w16 {
namespace {

using sdl::Presenter;

// Which of `monitors` the pointer is on (the first when none).
int monitor_under_pointer(const std::vector<SDL_Rect>& monitors) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    const SDL_Point pointer{gx, gy};
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (SDL_PointInRect(&pointer, &monitors[i])) return static_cast<int>(i);
    }
    return 0;
}

// SDL's displays, as the monitors of a display server other than X.
std::vector<SDL_Rect> sdl_displays() {
    std::vector<SDL_Rect> found;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) break;
        found.push_back(bounds);
    }
    return found;
}

int refresh_us_of(int display) {
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    return 1000000 / hz;
}

class SdlBackend final : public DisplayBackend {
  public:
    // `origin`: where the emulated screen's top left corner is on the real
    // desktop, for windows of their own.
    // `dialog_scale`: how many real pixels a pixel of a window of its own takes.
    // `covers`: black over what no monitor shows (the screen owner's, on X).
    SdlBackend(sdl::DisplayLink* link, SDL_Window* screen, bool embedded, int width, int height,
               int refresh_us, SDL_Point origin, int dialog_scale,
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
            presenter_ = std::make_unique<Presenter>(screen_, refresh_us_,
                                                     link_->presents_from_any_thread());
            if (!embedded_) {
                take_focus(screen_);
                if (link_->is_x11()) guard_ = std::make_unique<sdl::InputGuard>(screen_);
            }
        }
        SDL_StartTextInput();
    }

    ~SdlBackend() override {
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

    void present(const FrameView& frame) override {
        link_->end_if_lost();
        if (presenter_) presenter_->submit(frame);
    }

    void present_now(const FrameView& frame) override {
        if (presenter_) presenter_->show_now(frame);
    }

    void pump_input() override {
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

    void grab_input(bool on) override {
        if (guard_) guard_->set_wanted(on);
    }

    void wait_input(int ms) override {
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

    void show_cursor(bool visible) override {
        if (embedded_) return;  // xscreensaver's window, xscreensaver's pointer
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void beep() override {
        if (!beeper_) beeper_ = std::make_unique<sdl::Beeper>();
        // The threads the sound system starts leave the ending signals to us.
        const sdl::EndSignalsBlocked blocked;
        beeper_->beep();
    }

    int refresh_us() const override { return refresh_us_; }

    void release_screen() override {
        sdl::tell_group_of_end();
        guard_.reset();
        if (covers_) covers_->hide();
        if (screen_ == nullptr || embedded_) return;
        if (presenter_) presenter_->wait_idle();
        if (link_->hide_at_once(screen_)) return;
        SDL_HideWindow(screen_);
        SDL_PumpEvents();  // sends what is queued for the server
    }

    void topmost_changed(HWND, bool topmost) override {
        if (screen_ != nullptr && !embedded_) {
            SDL_SetWindowAlwaysOnTop(screen_, topmost ? SDL_TRUE : SDL_FALSE);
            if (topmost) SDL_RaiseWindow(screen_);
        }
    }

    void present_surface(const SurfaceView& surface) override {
        if (surface.width <= 0 || surface.height <= 0 || surface.rgb == nullptr) return;
        auto it = own_windows_.find(surface.id);
        if (it == own_windows_.end()) {
            // Borderless: the dialog draws its own caption. Over a running
            // saver it must stay above the saver's window.
            Uint32 flags = SDL_WINDOW_BORDERLESS;
            if (screen_ != nullptr && !embedded_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            SDL_Window* window = SDL_CreateWindow(
                surface.title, origin_.x + scale_ * surface.x, origin_.y + scale_ * surface.y,
                scale_ * surface.width, scale_ * surface.height, flags);
            if (window == nullptr) return;
            it = own_windows_.emplace(surface.id, OwnWindow{}).first;
            it->second.window = window;
            SDL_GetWindowPosition(window, &it->second.at.x, &it->second.at.y);
            it->second.painter = std::make_unique<sdl::WindowPainter>(
                window, true, link_->presents_from_any_thread());
            watch(window);
            take_focus(window);
        }
        OwnWindow& own = it->second;
        own.hwnd = surface.hwnd;
        own.x = surface.x;
        own.y = surface.y;
        own.caption_rows = surface.caption_rows;
        if (own.title != surface.title) {
            own.title = surface.title;
            SDL_SetWindowTitle(own.window, surface.title);
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(own.window, &w, &h);
        if (w != scale_ * surface.width || h != scale_ * surface.height) {
            SDL_SetWindowSize(own.window, scale_ * surface.width, scale_ * surface.height);
        }
        FrameView view{};
        view.kind = DisplayKind::truecolour;
        view.width = surface.width;
        view.height = surface.height;
        view.rgb = surface.rgb;
        view.pixels_version = surface.version;
        own.pixels.take(view);
        own.painter->show(own.pixels.view(), nullptr);
    }

    void close_surface(uint32_t id) override {
        auto it = own_windows_.find(id);
        if (it == own_windows_.end()) return;
        if (drag_.window == it->second.window) drag_.window = nullptr;
        it->second.painter.reset();
        SDL_DestroyWindow(it->second.window);
        own_windows_.erase(it);
        // The keyboard goes back to the window beneath (a message box closing
        // over its dialog), as a window manager would see to; without one
        // it would go nowhere.
        if (!own_windows_.empty()) {
            take_focus(own_windows_.rbegin()->second.window);
        } else if (screen_ != nullptr && !embedded_) {
            take_focus(screen_);
        }
    }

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
    void follow_drag(const SDL_Event& event) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_MOVED) {
            if (OwnWindow* own = own_window(event.window.windowID)) {
                own->at = SDL_Point{event.window.data1, event.window.data2};
            }
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            OwnWindow* own = own_window(event.button.windowID);
            if (own == nullptr || event.button.y >= own->caption_rows * scale_) return;
            drag_.window = own->window;
            drag_.held = SDL_Point{event.button.x, event.button.y};
            drag_.asked = own->at;
        } else if (event.type == SDL_MOUSEMOTION && drag_.window != nullptr &&
                   SDL_GetWindowFromID(event.motion.windowID) == drag_.window) {
            OwnWindow* own = own_window(event.motion.windowID);
            const SDL_Point to{own->at.x + event.motion.x - drag_.held.x,
                               own->at.y + event.motion.y - drag_.held.y};
            if (to.x == drag_.asked.x && to.y == drag_.asked.y) return;
            drag_.asked = to;
            if (!link_->move_at_once(drag_.window, to.x, to.y)) {
                SDL_SetWindowPosition(drag_.window, to.x, to.y);
                own->at = to;
            }
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
            drag_.window = nullptr;
        }
    }

    // A signal to end, the saver's window destroyed under it (the end a
    // saver gets from its own window, with exit code 0), or the end of
    // another saver of its group on the other monitors.
    bool end_asked() const {
        return sdl::end_signalled() || (screen_ != nullptr && sdl::window_lost()) ||
               sdl::group_ended();
    }

    void watch(SDL_Window* window) {
        link_->watch(window);
        host_wait_.watch_socket(link_->socket());
    }

    static void take_focus(SDL_Window* window) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }

    OwnWindow* own_window(Uint32 window_id) {
        SDL_Window* window = SDL_GetWindowFromID(window_id);
        for (auto& [id, own] : own_windows_)
            if (own.window == window) return &own;
        return nullptr;
    }

    POINT screen_point(Uint32 window_id, int x, int y) {
        if (OwnWindow* own = own_window(window_id)) {
            return POINT{
                static_cast<INT>(std::clamp(own->x + x / scale_, 0, std::max(0, width_ - 1))),
                static_cast<INT>(std::clamp(own->y + y / scale_, 0, std::max(0, height_ - 1)))};
        }
        int out_w = width_, out_h = height_;
        if (screen_ != nullptr) SDL_GetWindowSize(screen_, &out_w, &out_h);
        const sdl::ScreenFit fit = sdl::fit_screen(width_, height_, out_w, out_h);
        return sdl::output_to_screen(fit, width_, height_, x, y);
    }

    void handle(const SDL_Event& event) {
        if (!embedded_) follow_drag(event);
        if (event.type == SDL_TEXTINPUT) {
            take_text(event.text.text);
            return;
        }
        flush_key();
        switch (event.type) {
            case SDL_QUIT:
                // The end a saver gets from its own window, with exit code 0
                // (the signals to end come through end_asked).
                if (!quit_posted_) {
                    quit_posted_ = true;
                    PostQuitMessage(0);
                }
                break;
            case SDL_WINDOWEVENT:
                focus_moved_ = focus_moved_ || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                               event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
                if (OwnWindow* own = own_window(event.window.windowID)) {
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                        // Closing it from the desktop cancels the dialog.
                        PostMessage(own->hwnd, WM_CLOSE, 0, 0);
                    } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED &&
                               own->pixels.filled) {
                        own->painter->show(own->pixels.view(), nullptr);
                    }
                } else if (presenter_ && SDL_GetWindowFromID(event.window.windowID) == screen_) {
                    switch (event.window.event) {
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_RESTORED:
                            presenter_->repaint();
                            break;
                        default:
                            break;
                    }
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (embedded_) break;
                const KeyInput key = sdl::key_input(event.key);
                if (key.vk == 0) break;
                if (key.down) {
                    // Held back until its text (if any) is known.
                    pending_key_ = key;
                    pending_sym_ = event.key.keysym.sym;
                    const Uint16 mod = event.key.keysym.mod;
                    pending_altgr_ = (mod & (KMOD_RALT | KMOD_MODE)) != 0 && (mod & KMOD_LALT) == 0;
                } else {
                    input_key(key);
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                if (embedded_) break;
                const POINT p = screen_point(event.motion.windowID, event.motion.x, event.motion.y);
                input_mouse_move(p.x, p.y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (embedded_) break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                UINT message = 0;
                switch (event.button.button) {
                    case SDL_BUTTON_LEFT:
                        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                        break;
                    case SDL_BUTTON_RIGHT:
                        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                        break;
                    case SDL_BUTTON_MIDDLE:
                        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                        break;
                    default:
                        break;
                }
                if (message == 0) break;
                const POINT p = screen_point(event.button.windowID, event.button.x, event.button.y);
                input_mouse_button(message, p.x, p.y);
                break;
            }
            default:
                break;
        }
    }

    void take_text(const char* utf8) {
        if (!pending_key_) {
            // Text that does not follow its key comes from an input method
            // that answers later: presses without text are then not dead keys.
            text_follows_key_ = false;
            return;
        }
        KeyInput key = *pending_key_;
        pending_key_.reset();
        key.character = sdl::typed_character(utf8);
        if (key.character != 0 && pending_altgr_) {
            // AltGr combinations type characters; they are not Alt commands.
            key.alt = false;
            key.control = false;
        }
        input_key(key);
    }

    void flush_key() {
        if (!pending_key_) return;
        KeyInput key = *pending_key_;
        pending_key_.reset();
        if (text_follows_key_) sdl::mark_untyped(&key, pending_sym_);
        input_key(key);
    }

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

bool set_in_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

void set_default_hint(const char* name, const char* value) {
    SDL_SetHintWithPriority(name, value, SDL_HINT_DEFAULT);
}

std::string sdl_error(const char* what) {
    std::string text = what;
    const char* detail = SDL_GetError();
    if (detail != nullptr && *detail != 0) text += std::string(": ") + detail;
    return text;
}

// The emulated screen's size on an output of out_w x out_h.
void choose_size(const DisplayConfig& asked, int out_w, int out_h, DisplayConfig* config) {
    config->kind = asked.kind;
    config->width = std::min(out_w, kMaxScreenSide);
    config->height = std::min(out_h, kMaxScreenSide);
    if (asked.width <= 0 || asked.height <= 0) return;
    if (asked.width <= out_w && asked.height <= out_h) {
        config->width = asked.width;
        config->height = asked.height;
        return;
    }
    std::fprintf(stderr,
                 "zephlume: the screen asked for (%dx%d) is larger than the real one (%dx%d); "
                 "using %dx%d\n",
                 asked.width, asked.height, out_w, out_h, config->width, config->height);
}

}  // namespace

SdlStart make_sdl_backend(SdlMode mode, const DisplayConfig& asked) {
    SdlStart start;
    // The native X framebuffer (shared memory) is the fastest way to get a
    // frame on the screen without a GPU context; an environment setting of
    // the same name still wins.
    set_default_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A screen saver must not vanish when something else takes the focus.
    set_default_hint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    set_default_hint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    set_default_hint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    set_default_hint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    // Borderless windows need no decorations drawn by a library of SDL's,
    // which would only complain on standard error where it is missing.
    set_default_hint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // A saver never holds off the desktop's idle timers (SDL's default
    // inhibits them while a window shows): the locker and the power
    // settings go on counting while it draws.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);

    // SDL would fall back to an invisible screen of its own; a saver without
    // a display has nothing to show on.
    const bool asked_driver = set_in_env("SDL_VIDEODRIVER");
    if (!asked_driver && !set_in_env("DISPLAY") && !set_in_env("WAYLAND_DISPLAY")) {
        start.error = "no display to show on (DISPLAY is not set)";
        return start;
    }
    // In a Wayland session its own display, natively; the X display
    // otherwise (or when the compositor cannot be reached: XWayland's).
    // Asking for a driver outright spares the other's complaints on
    // standard error.
    bool opened = false;
    if (!asked_driver && set_in_env("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        opened = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!opened) {
        if (!asked_driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The X error handlers go in before SDL opens the X display; they
        // do nothing for another driver.
        if (asked_driver || set_in_env("DISPLAY")) sdl::x11_link();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            start.error = sdl_error("cannot open the display");
            return start;
        }
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!asked_driver && (driver == "offscreen" || driver == "dummy")) {
        start.error = "cannot open the display (no X11 or Wayland display could be reached)";
        SDL_Quit();
        return start;
    }
    sdl::DisplayLink* const link = driver == "x11" ? sdl::x11_link() : sdl::wayland_link();
    if (!link->is_x11()) {
        // No native framebuffer there: the window's surface is a texture
        // SDL draws with GL (shown from the program's thread alone). On X11
        // that would replace MIT-SHM and end the saver at once.
        set_default_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }

    std::string host_error;
    const uint64_t foreign = sdl::host_window(&host_error);
    if (std::string visual_error;
        driver == "x11" && host_error.empty() && !sdl::prepare_x_visual(foreign, &visual_error)) {
        start.error = visual_error;
        SDL_Quit();
        return start;
    }
    SDL_Window* screen = nullptr;
    bool embedded = false;
    int refresh_us = 1000000 / 60;
    int out_w = 0, out_h = 0;
    SDL_Rect bounds{0, 0, 0, 0};
    int own_monitor = -1;  // of monitor_count, for the full-screen saver
    int monitor_count = 0;
    std::vector<SDL_Rect> shown;  // the monitors the full-screen saver's group draws on

    if (mode == SdlMode::saver && (foreign != 0 || !host_error.empty())) {
        if (foreign != 0) {
            screen = SDL_CreateWindowFrom(
                reinterpret_cast<const void*>(static_cast<uintptr_t>(foreign)));
            // A window gone since it was looked for: SDL takes it for one (its
            // questions about it fail with X errors it does not look at).
            if (screen != nullptr && sdl::x_window_missing(foreign)) {
                SDL_DestroyWindow(screen);
                screen = nullptr;
                char text[64];
                std::snprintf(text, sizeof text, "there is no window 0x%llx to draw into",
                              static_cast<unsigned long long>(foreign));
                host_error = text;
            }
        }
        if (screen == nullptr) {
            start.error =
                !host_error.empty()
                    ? host_error
                    : sdl_error(("cannot draw into the window " + std::to_string(foreign)).c_str());
            SDL_Quit();
            return start;
        }
        embedded = true;
        SDL_GetWindowSize(screen, &out_w, &out_h);
        const int display = std::max(0, SDL_GetWindowDisplayIndex(screen));
        refresh_us = refresh_us_of(display);
        SDL_GetWindowPosition(screen, &bounds.x, &bounds.y);
    } else {
        // A saver of a group on several monitors: the owner on the first,
        // each follower on its own (monitor_group.h). On X the monitors are
        // the server's own (x11_monitors.h), SDL's displays elsewhere.
        const bool on_x = mode == SdlMode::saver && link->is_x11();
        std::vector<SDL_Rect> monitors = on_x ? sdl::x11_monitors() : std::vector<SDL_Rect>{};
        if (monitors.empty()) monitors = sdl_displays();
        const int count = static_cast<int>(monitors.size());
        const int follower = sdl::follower_monitor();
        if (mode == SdlMode::saver && follower >= count) {
            start.error = "there is no monitor " + std::to_string(follower);
            SDL_Quit();
            return start;
        }
        if (count == 0) {
            start.error = sdl_error("cannot read the size of the screen");
            SDL_Quit();
            return start;
        }
        own_monitor = follower >= 0 ? follower
                      : mode == SdlMode::saver && sdl::leads_monitors()
                          ? 0
                          : monitor_under_pointer(monitors);
        monitor_count = count;
        bounds = monitors[static_cast<size_t>(own_monitor)];
        // A saver on its own (it leads no group) shows only its monitor.
        shown = sdl::leads_monitors() ? monitors : std::vector<SDL_Rect>{bounds};
        out_w = bounds.w;
        out_h = bounds.h;
        refresh_us = refresh_us_of(on_x ? sdl::sdl_display_at(bounds.x, bounds.y) : own_monitor);
        if (on_x) {
            // Exactly on its monitor, and nothing of a window manager's over it.
            sdl::place_windows_by_program(true);
            screen = SDL_CreateWindow("Zephlume ScreenSaver", bounds.x, bounds.y, bounds.w,
                                      bounds.h, SDL_WINDOW_BORDERLESS);
            sdl::place_windows_by_program(false);
        } else if (mode == SdlMode::saver) {
            screen =
                SDL_CreateWindow("Zephlume ScreenSaver", bounds.x, bounds.y, bounds.w, bounds.h,
                                 SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
        }
        if (mode == SdlMode::saver) {
            if (screen == nullptr) {
                start.error = sdl_error("cannot open the saver's window");
                SDL_Quit();
                return start;
            }
        }
    }
    // Dialogs on their own: on an emulated screen as much smaller than the
    // monitor as they are drawn larger.
    const int scale = mode == SdlMode::dialogs ? dialog_scale(out_w, out_h) : 1;
    choose_size(asked, out_w / scale, out_h / scale, &start.config);

    if (screen != nullptr) {
        if (link->is_x11()) sdl::watch_window(screen);
        // Black at once, before the first frame.
        if (SDL_Surface* surface = SDL_GetWindowSurface(screen)) {
            SDL_FillRect(surface, nullptr, 0);
            SDL_UpdateWindowSurface(screen);
        }
    }

    // Where the pointer is, so the first move is not taken for a jump.
    start.cursor_known = link->knows_pointer_at_start();
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    const sdl::ScreenFit fit =
        sdl::fit_screen(start.config.width, start.config.height, out_w, out_h);
    start.cursor = sdl::output_to_screen(fit, start.config.width, start.config.height,
                                         gx - bounds.x, gy - bounds.y);
    std::unique_ptr<sdl::BlackCovers> covers;
    if (screen != nullptr && !embedded && mode == SdlMode::saver) {
        if (link->is_x11()) {
            if (sdl::follower_monitor() < 0)
                covers = std::make_unique<sdl::BlackCovers>(screen, shown);
            sdl::start_followers(own_monitor, monitor_count);
        } else {
            sdl::start_followers(std::max(0, SDL_GetWindowDisplayIndex(screen)),
                                 SDL_GetNumVideoDisplays());
        }
    }

    const SDL_Point origin{bounds.x + std::max(0, (out_w - scale * start.config.width) / 2),
                           bounds.y + std::max(0, (out_h - scale * start.config.height) / 2)};
    start.backend = std::make_unique<SdlBackend>(link, screen, embedded, start.config.width,
                                                 start.config.height, refresh_us, origin, scale,
                                                 std::move(covers));
    return start;
}

bool start_sdl_display(SdlMode mode, const DisplayConfig& asked) {
    sdl::install_end_signals();
    SdlStart start = make_sdl_backend(mode, asked);
    if (!start.backend) {
        std::fprintf(stderr, "zephlume: %s\n", start.error.c_str());
        return false;
    }
    start_display(start.config, std::move(start.backend));
    if (start.cursor_known) {
        input_mouse_move(start.cursor.x, start.cursor.y);
    } else {
        cursor_position_unknown();
    }
    return true;
}

}  // namespace w16
