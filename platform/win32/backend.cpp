// The Win32 display backend (see backend.h): the platform's side. Speaks
// platform/win16.h; the real Win32 API is behind platform/win32/host.h.
#include "platform/win32/backend.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/gdi/dialog_scale.h"
#include "platform/win32/host.h"

namespace w16 {
namespace {

namespace host = win32host;

bool leading = false;
bool group_protected = false;  // the group's owner asks for a password
std::vector<std::string> leader_arguments;
int followed_monitor = -1;
// A follower that ends in a group with a password (a fault: it passes its
// wake on) is started again, this many times in all.
constexpr int kFollowerRestarts = 5;

class Win32Backend final : public DisplayBackend {
  public:
    Win32Backend(Win32Mode mode, uint64_t window, int width, int height, host::Rect origin,
                 int scale, bool leads)
        : mode_(mode),
          window_(window),
          width_(width),
          height_(height),
          origin_(origin),
          scale_(scale),
          refresh_us_(1000000 / host::refresh_hz()),
          leads_(leads) {
        if (mode_ == Win32Mode::saver) host::screen_saver_running(true);
    }

    ~Win32Backend() override {
        if (leads_) host::end_followers();
        for (const auto& [id, hwnd] : surfaces_) host::close_surface(id);
        host::close_screen();
        if (mode_ == Win32Mode::saver) host::screen_saver_running(false);
        host::show_cursor(true);
    }

    void present(const FrameView& frame) override {
        // No screen window is opened in this mode, so there is nothing to show a frame in.
        if (mode_ == Win32Mode::dialogs) return;
        const bool pixels = frame.pixels_version != shown_pixels_;
        const bool palette = frame.palette_version != shown_palette_;
        if (palette) {
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY& e = frame.palette[i];
                // Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF.
                palette_[i] = static_cast<uint32_t>(e.peRed) |
                              (static_cast<uint32_t>(e.peGreen) << 8) |
                              (static_cast<uint32_t>(e.peBlue) << 16);
            }
        }
        const bool slots = frame.kind != DisplayKind::truecolour;
        // Exactly one pixel source is passed and the other is null. The call is made even when
        // neither version changed; the two flags tell the host what is new.
        host::show_frame(frame.width, frame.height, slots ? frame.slots : nullptr,
                         slots ? nullptr : frame.rgb, palette_, pixels, palette);
        shown_pixels_ = frame.pixels_version;
        shown_palette_ = frame.palette_version;
    }

    void pump_input() override {
        host::Event e;
        while (host::next_event(&e)) handle(e);
        // The preview's window can go without a message to us (its process
        // ended); the saver then ends with it.
        if (mode_ == Win32Mode::preview && !host::window_exists(window_)) end();
        if (mode_ == Win32Mode::saver) {
            follow_pointer();
            if (leads_) watch_followers();
        }
    }

    // In a follower of a group with a password: the owner asks for it.
    bool pass_wake_on() override { return followed_monitor > 0 && host::tell_owner_of_wake(); }

    // Where the pointer is on the desktop, as a place on this screen: on
    // another monitor, the nearest place on this one's edge.
    POINT desktop_point(int x, int y) const {
        const int w = std::max(1, origin_.width), h = std::max(1, origin_.height);
        return POINT{static_cast<INT>(std::clamp((x - origin_.x) * width_ / w, 0, width_ - 1)),
                     static_cast<INT>(std::clamp((y - origin_.y) * height_ / h, 0, height_ - 1))};
    }

    void wait_input(int ms) override {
        if (ms == 0) return;
        // A preview has no input of its own: it looks at its window at the
        // frame rate. The saver looks at the pointer at that rate, also
        // while it is on another monitor (no message comes then).
        if (mode_ != Win32Mode::dialogs && (ms < 0 || ms * 1000 > refresh_us_))
            ms = std::max(1, refresh_us_ / 1000);
        host::wait(ms);
    }

    void show_cursor(bool visible) override {
        if (mode_ != Win32Mode::preview) host::show_cursor(visible);
    }

    void beep() override { host::beep(); }

    int refresh_us() const override { return refresh_us_; }

    void topmost_changed(HWND, bool topmost) override { host::set_topmost(topmost); }

    void present_surface(const SurfaceView& surface) override {
        if (surface.width <= 0 || surface.height <= 0 || surface.rgb == nullptr) return;
        surfaces_[surface.id] = surface.hwnd;
        // Kept in emulated pixels, without origin or scale, because screen_point adds to it after
        // dividing by the scale.
        positions_[surface.id] = host::Rect{surface.x, surface.y, surface.width, surface.height};
        // Only the position is scaled here; the size goes unscaled, next to the scale. With an
        // origin of 100 and a scale of 2, x = 30 lands at 160.
        host::show_surface(surface.id, origin_.x + scale_ * surface.x,
                           origin_.y + scale_ * surface.y, surface.width, surface.height, scale_,
                           surface.rgb, surface.title, mode_ == Win32Mode::dialogs ? window_ : 0);
    }

    void close_surface(uint32_t id) override {
        host::close_surface(id);
        surfaces_.erase(id);
        positions_.erase(id);
    }

  private:
    // A follower's end is the group's end, unless the group has a password:
    // then only the password ends it, and a follower that ended (by a
    // fault) is started again, so that its monitor stays covered.
    void watch_followers() {
        const int ended = host::ended_follower();
        if (ended == 0) return;
        if (!group_protected) {
            end();
        } else if (restarts_ < kFollowerRestarts) {
            ++restarts_;
            if (!host::restart_follower(ended))
                std::fprintf(stderr, "zephlume: cannot start the saver of monitor %d again\n",
                             ended);
        }
    }

    void follow_pointer() {
        int x = 0, y = 0;
        host::cursor_position(&x, &y);
        if (x == pointer_x_ && y == pointer_y_) return;
        pointer_x_ = x;
        pointer_y_ = y;
        const POINT p = desktop_point(x, y);
        input_mouse_move(p.x, p.y);
    }

    // Several events, and each pump_input of a preview whose window is gone, can ask for the end;
    // the flag lets only the first post a quit message.
    void end() {
        if (quit_posted_) return;
        quit_posted_ = true;
        PostQuitMessage(0);
    }

    // A position in a window of ours on the emulated screen.
    POINT screen_point(const host::Event& e) const {
        // Surface 0 stands for the screen window; other ids are dialogs. For a dialog at x = 40
        // with scale 2, a click at 25 gives 40 + 12 = 52. The clamp keeps points outside the
        // window on the emulated screen.
        if (e.surface != 0) {
            auto it = positions_.find(e.surface);
            const host::Rect at = it == positions_.end() ? host::Rect{} : it->second;
            return POINT{static_cast<INT>(std::clamp(at.x + e.x / scale_, 0, width_ - 1)),
                         static_cast<INT>(std::clamp(at.y + e.y / scale_, 0, height_ - 1))};
        }
        int cw = 0, ch = 0;
        host::screen_client(&cw, &ch);
        // An empty client area would make the divisions below divide by zero.
        if (cw <= 0 || ch <= 0) return POINT{0, 0};
        // Multiplies before dividing to keep precision: on a 1920 wide client and a 640 wide
        // screen, 960 gives 320, and 1920 gives 640, clamped to 639.
        return POINT{static_cast<INT>(std::clamp(e.x * width_ / cw, 0, width_ - 1)),
                     static_cast<INT>(std::clamp(e.y * height_ / ch, 0, height_ - 1))};
    }

    void handle(const host::Event& e) {
        switch (e.kind) {
            case host::Event::Kind::key: {
                // A preview takes no input: the control panel's window has it.
                if (mode_ == Win32Mode::preview) break;
                // The keyboard is the screen owner's.
                if (followed_monitor > 0 && host::pass_key_to_owner(e)) break;
                KeyInput key;
                key.vk = static_cast<WPARAM>(e.vk);
                key.down = e.down;
                key.alt = e.alt;
                key.shift = e.shift;
                key.control = e.control;
                key.character = e.character;
                input_key(key);
                break;
            }
            case host::Event::Kind::mouse_move: {
                // The saver's pointer is the desktop's (follow_pointer): the
                // window's own positions would disagree while a window
                // manager moves the window.
                if (mode_ != Win32Mode::dialogs) break;
                const POINT p = screen_point(e);
                input_mouse_move(p.x, p.y);
                break;
            }
            case host::Event::Kind::button: {
                if (mode_ == Win32Mode::preview) break;
                static constexpr UINT down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
                static constexpr UINT up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
                const int b = std::clamp(e.button, 1, 3) - 1;
                const POINT p = screen_point(e);
                input_mouse_button(e.down ? down[b] : up[b], p.x, p.y);
                break;
            }
            case host::Event::Kind::surface_close: {
                // Closing a dialog from the desktop cancels it.
                auto it = surfaces_.find(e.surface);
                if (it != surfaces_.end()) PostMessage(it->second, WM_CLOSE, 0, 0);
                break;
            }
            case host::Event::Kind::woken_elsewhere: {
                // Another monitor's saver was woken: as a key pressed here
                // (Control wakes whatever the settings, and types nothing).
                KeyInput key;
                key.vk = VK_CONTROL;
                key.control = true;
                input_key(key);
                key.down = false;
                key.control = false;
                input_key(key);
                break;
            }
            case host::Event::Kind::close:
            case host::Event::Kind::screen_gone:
                // The end a saver gets from its own window, with exit code 0.
                end();
                break;
            case host::Event::Kind::none:
                break;
        }
    }

    const Win32Mode mode_;
    const uint64_t window_;
    const int width_;
    const int height_;
    const host::Rect origin_;
    const int scale_;
    const int refresh_us_;
    const bool leads_;  // the screen owner of a saver on every monitor
    int restarts_ = 0;  // of followers, in a group with a password
    int pointer_x_ = INT32_MIN, pointer_y_ = INT32_MIN;
    // A start value that differs from ordinary version numbers, so the first frame counts as new
    // pixels and a new palette.
    uint64_t shown_pixels_ = ~0ull;
    uint64_t shown_palette_ = ~0ull;
    uint32_t palette_[256] = {};
    std::map<uint32_t, HWND> surfaces_;
    std::map<uint32_t, host::Rect> positions_;  // on the emulated screen
    bool quit_posted_ = false;
};

}  // namespace

bool start_win32_display(Win32Mode mode, uint64_t window, const DisplayConfig& asked) {
    host::Rect area;
    int scale = 1;
    DisplayConfig config = asked;
    std::vector<host::Rect> monitors;
    switch (mode) {
        case Win32Mode::saver:
            monitors = host::monitors();
            if (followed_monitor >= 0) {
                if (static_cast<size_t>(followed_monitor) >= monitors.size()) {
                    std::fprintf(stderr, "zephlume: there is no monitor %d\n", followed_monitor);
                    return false;
                }
                area = monitors[static_cast<size_t>(followed_monitor)];
            } else if (leading && monitors.size() > 1) {
                area = monitors[0];
            } else {
                area = host::virtual_desktop();
            }
            break;
        case Win32Mode::preview:
            if (!host::client_size(window, &area.width, &area.height)) {
                std::fprintf(stderr, "zephlume: there is no window %llu to draw into\n",
                             static_cast<unsigned long long>(window));
                return false;
            }
            // The preview is drawn at the size of its window.
            config.width = 0;
            config.height = 0;
            break;
        case Win32Mode::dialogs:
            // The manifest makes the program aware of each monitor's DPI, so
            // Windows stretches none of its windows: the dialogs take the
            // scale the monitor's size gives, as on Linux, or the one its
            // DPI asks for (a small screen set to 200 %), whichever is more.
            area = host::primary_monitor();
            scale = std::max(dialog_scale(area.width, area.height), host::monitor_dpi(area) / 96);
            break;
    }
    const int out_w = std::max(1, std::min(area.width / scale, kMaxScreenSide));
    const int out_h = std::max(1, std::min(area.height / scale, kMaxScreenSide));
    if (config.width <= 0 || config.height <= 0 || config.width > out_w || config.height > out_h) {
        config.width = out_w;
        config.height = out_h;
    }
    if (mode != Win32Mode::dialogs) {
        uint32_t error = 0;
        if (!host::open_screen(
                mode == Win32Mode::saver ? host::ScreenKind::saver : host::ScreenKind::preview,
                window, area, followed_monitor < 0, &error)) {
            std::fprintf(stderr, "zephlume: cannot open the saver's window (error %u)\n",
                         static_cast<unsigned>(error));
            return false;
        }
    }
    // Dialogs on their own sit in the middle of the monitor.
    host::Rect origin = area;
    if (mode == Win32Mode::dialogs) {
        origin.x += std::max(0, (area.width - scale * config.width) / 2);
        origin.y += std::max(0, (area.height - scale * config.height) / 2);
    }
    const bool leads =
        mode == Win32Mode::saver && leading && followed_monitor < 0 && monitors.size() > 1;
    auto backend = std::make_unique<Win32Backend>(mode, window, config.width, config.height, origin,
                                                  scale, leads);
    Win32Backend* started = backend.get();
    start_display(config, std::move(backend));
    // Where the pointer is, so that its first move is not taken for a jump.
    if (mode == Win32Mode::saver) {
        int px = 0, py = 0;
        host::cursor_position(&px, &py);
        const POINT p = started->desktop_point(px, py);
        input_mouse_move(p.x, p.y);
    }
    if (leads && !host::start_followers(leader_arguments, static_cast<int>(monitors.size()) - 1))
        std::fprintf(stderr, "zephlume: cannot start the savers of the other monitors\n");
    return true;
}

void lead_monitors(const std::vector<std::string>& arguments, bool password) {
    leading = true;
    group_protected = password;
    leader_arguments = arguments;
}

void follow_monitor(int monitor) {
    followed_monitor = monitor;
}

}  // namespace w16
