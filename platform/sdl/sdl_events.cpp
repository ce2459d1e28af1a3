// SDL's events into platform input (display.h's input_key and friends):
// keys held back until their text is known (the character a layout gives,
// dead keys, AltGr), pointer events in emulated-screen coordinates, the
// quit and window events. A saver in its host's window takes no input (the
// host owns it).
#include "platform/sdl/sdl_backend_object.h"

#include <algorithm>

#include "platform/sdl/keymap.h"

namespace w16::sdl {

POINT SdlBackend::screen_point(Uint32 window_id, int x, int y) {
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

void SdlBackend::handle(const SDL_Event& event) {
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
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && own->pixels.filled) {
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

void SdlBackend::take_text(const char* utf8) {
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

void SdlBackend::flush_key() {
    if (!pending_key_) return;
    KeyInput key = *pending_key_;
    pending_key_.reset();
    if (text_follows_key_) mark_untyped(&key, static_cast<uint32_t>(pending_sym_));
    input_key(key);
}

}  // namespace w16::sdl
