#include "platform/sdl/guarded_link.h"

#include <SDL.h>
#include <X11/X.h>
#include <X11/keysym.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/sdl/keymap.h"

namespace w16::sdl {
namespace {

int channel = -1;

// The SDL key of an X keysym (the unshifted symbol of the key), so that
// the keys the guardian passes on go through the same key map as the keys
// SDL reports itself.
SDL_Keycode keycode_of(uint32_t keysym) {
    if (keysym >= 0x20 && keysym < 0x7f) {
        // Latin-1 keysyms are their characters; SDL's letter keys are lower case.
        if (keysym >= 'A' && keysym <= 'Z') return static_cast<SDL_Keycode>(keysym - 'A' + 'a');
        return static_cast<SDL_Keycode>(keysym);
    }
    if (keysym >= XK_F1 && keysym <= XK_F12) {
        return static_cast<SDL_Keycode>(SDLK_F1 + static_cast<int>(keysym - XK_F1));
    }
    if (keysym >= XK_KP_1 && keysym <= XK_KP_9) {
        return static_cast<SDL_Keycode>(SDLK_KP_1 + static_cast<int>(keysym - XK_KP_1));
    }
    switch (keysym) {
        case XK_Return: return SDLK_RETURN;
        case XK_KP_Enter: return SDLK_KP_ENTER;
        case XK_Escape: return SDLK_ESCAPE;
        case XK_BackSpace: return SDLK_BACKSPACE;
        case XK_Tab:
        case XK_ISO_Left_Tab: return SDLK_TAB;
        case XK_Shift_L: return SDLK_LSHIFT;
        case XK_Shift_R: return SDLK_RSHIFT;
        case XK_Control_L: return SDLK_LCTRL;
        case XK_Control_R: return SDLK_RCTRL;
        case XK_Alt_L:
        case XK_Meta_L: return SDLK_LALT;
        case XK_Alt_R:
        case XK_Meta_R: return SDLK_RALT;
        case XK_ISO_Level3_Shift:
        case XK_Mode_switch: return SDLK_MODE;
        case XK_Caps_Lock: return SDLK_CAPSLOCK;
        case XK_Num_Lock: return SDLK_NUMLOCKCLEAR;
        case XK_Scroll_Lock: return SDLK_SCROLLLOCK;
        case XK_Pause: return SDLK_PAUSE;
        case XK_Print: return SDLK_PRINTSCREEN;
        case XK_Insert: return SDLK_INSERT;
        case XK_Delete: return SDLK_DELETE;
        case XK_Home: return SDLK_HOME;
        case XK_End: return SDLK_END;
        case XK_Prior: return SDLK_PAGEUP;
        case XK_Next: return SDLK_PAGEDOWN;
        case XK_Left: return SDLK_LEFT;
        case XK_Right: return SDLK_RIGHT;
        case XK_Up: return SDLK_UP;
        case XK_Down: return SDLK_DOWN;
        case XK_Clear: return SDLK_CLEAR;
        case XK_Help: return SDLK_HELP;
        case XK_KP_0: return SDLK_KP_0;
        case XK_KP_Multiply: return SDLK_KP_MULTIPLY;
        case XK_KP_Add: return SDLK_KP_PLUS;
        case XK_KP_Subtract: return SDLK_KP_MINUS;
        case XK_KP_Decimal: return SDLK_KP_PERIOD;
        case XK_KP_Divide: return SDLK_KP_DIVIDE;
        default: return SDLK_UNKNOWN;
    }
}

}  // namespace

void set_guardian_channel(int fd) {
    channel = fd;
}

int guardian_channel() {
    return channel;
}

void tell_guardian(char message) {
    if (channel < 0) return;
    ssize_t sent;
    do {
        sent = send(channel, &message, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
}

bool next_guardian_record(guard::InputRecord* record, bool* gone) {
    if (channel < 0) return false;
    const ssize_t n = recv(channel, record, sizeof *record, MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(sizeof *record)) return true;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) *gone = true;
    return false;
}

std::optional<KeyInput> key_of_record(const guard::InputRecord& record) {
    const SDL_Keycode sym = keycode_of(record.keysym);
    if (sym == SDLK_UNKNOWN) return std::nullopt;
    SDL_KeyboardEvent event{};
    event.type = record.kind == guard::key_down ? SDL_KEYDOWN : SDL_KEYUP;
    event.keysym.sym = sym;
    event.keysym.scancode = SDL_GetScancodeFromKey(sym);
    Uint16 mod = 0;
    if (record.state & ShiftMask) mod |= KMOD_LSHIFT;
    if (record.state & ControlMask) mod |= KMOD_LCTRL;
    if (record.state & Mod1Mask) mod |= KMOD_LALT;
    if (record.state & Mod5Mask) mod |= KMOD_MODE;
    event.keysym.mod = mod;
    KeyInput key = key_input(event);
    if (key.vk == 0) return std::nullopt;
    if (!key.down) return key;
    // Control characters are not typed text (SDL reports none for them).
    const unsigned char typed = record.character;
    key.character = typed >= 32 && typed != 127 ? static_cast<char>(typed) : 0;
    if (key.character == 0) {
        mark_untyped(&key, sym);
    } else if ((mod & KMOD_MODE) != 0 && (mod & KMOD_LALT) == 0) {
        // AltGr combinations type characters; they are not Alt commands.
        key.alt = false;
        key.control = false;
    }
    return key;
}

}  // namespace w16::sdl
