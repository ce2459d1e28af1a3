/*
 * Turns SDL keyboard events into key records and typed text into single characters, keeping no
 * state between calls. For a key event, the virtual-key code is looked up first by what the layout
 * says the key means, and only when that finds nothing by the key's physical place. Text takes a
 * separate path, since its bytes come from another event, so a key record and its character are
 * produced independently.
 */
#include "platform/sdl/keymap.h"

namespace w16::sdl {
namespace {

// Fallback for virtual_key, reached when the layout's symbol has no code of its own. It sees only
// the physical position, so a place not listed gives 0.
WPARAM key_by_place(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<WPARAM>('A' + (scancode - SDL_SCANCODE_A));
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<WPARAM>('1' + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        // SDL numbers the 0 key after 9, not before 1, so the range above cannot cover it.
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH:
            return VK_OEM_5;
        case SDL_SCANCODE_NONUSHASH:
            return VK_OEM_5;
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return VK_OEM_102;
        default:
            return 0;
    }
}

}  // namespace

// The symbol wins over the place: on a French layout the key at the US Q position sends SDLK_a and
// becomes 'A'. Its unshifted top-row 1 key sends an ampersand, which matches nothing here, so the
// scancode makes it '1'.
WPARAM virtual_key(SDL_Keycode sym, SDL_Scancode scancode) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<WPARAM>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<WPARAM>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<WPARAM>(VK_F1 + (sym - SDLK_F1));
    // The keypad's 0 follows its 9 in SDL's order, hence the offset from 1: SDLK_KP_3 gives
    // VK_NUMPAD0 + 1 + 2. Keypad 0 has its own case below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        return static_cast<WPARAM>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    }
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_MODE:
            return VK_MENU;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        case SDLK_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDLK_SCROLLLOCK:
            return VK_SCROLL;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_CLEAR:
            return VK_CLEAR;
        case SDLK_HELP:
            return VK_HELP;
        case SDLK_KP_0:
            return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDLK_KP_PLUS:
            return VK_ADD;
        case SDLK_KP_MINUS:
            return VK_SUBTRACT;
        case SDLK_KP_PERIOD:
            return VK_DECIMAL;
        case SDLK_KP_DIVIDE:
            return VK_DIVIDE;
        default:
            return key_by_place(scancode);
    }
}

KeyInput key_input(const SDL_KeyboardEvent& event) {
    KeyInput key;
    key.vk = virtual_key(event.keysym.sym, event.keysym.scancode);
    key.down = event.type == SDL_KEYDOWN;
    const Uint16 mod = event.keysym.mod;
    // A press of Alt itself counts as Alt held, whatever the modifier state says; its release goes
    // by the modifier state alone.
    key.alt = (mod & KMOD_ALT) != 0 || (event.keysym.sym == SDLK_LALT && key.down) ||
              (event.keysym.sym == SDLK_RALT && key.down);
    key.shift = (mod & KMOD_SHIFT) != 0;
    key.control = (mod & KMOD_CTRL) != 0;
    return key;
}

// Looks at the first character only; `utf8` must be a terminated string, not null. Results from
// 0xA0 up are negative where char is signed.
char typed_character(const char* utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    if (s[0] == 0) return 0;
    if (s[0] < 0x80) return static_cast<char>(s[0]);
    // Two-byte sequences reach up to U+07FF; Latin-1 ends at U+00FF.
    if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
        // Five bits of the lead byte and six of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9, e
        // with an acute accent.
        const unsigned code = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        // The lower bound drops the control codes 0x80 to 0x9F and overlong forms such as C1 81,
        // which would decode to 0x41.
        if (code >= 0xA0 && code <= 0xFF) return static_cast<char>(code);
    }
    return 0;
}

}  // namespace w16::sdl
