// Windows of their own: a dialog or message box without an owner shows in
// a borderless window of the SDL backend's, at the dialog scale, above a
// running saver, dragged by its caption (it has no frame of a window
// manager's), and given back the keyboard's focus as windows close.
#include "platform/sdl/sdl_backend_object.h"

#include <memory>

namespace w16::sdl {

void SdlBackend::present_surface(const SurfaceView& surface) {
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
        it->second.painter =
            std::make_unique<sdl::WindowPainter>(window, true, link_->presents_from_any_thread());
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

void SdlBackend::close_surface(uint32_t id) {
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

void SdlBackend::follow_drag(const SDL_Event& event) {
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

SdlBackend::OwnWindow* SdlBackend::own_window(Uint32 window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    for (auto& [id, own] : own_windows_)
        if (own.window == window) return &own;
    return nullptr;
}

}  // namespace w16::sdl
