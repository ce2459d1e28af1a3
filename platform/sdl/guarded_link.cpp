#include "platform/sdl/guarded_link.h"

#include <SDL.h>
#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/sdl/keymap.h"

namespace w16::sdl {
namespace {

struct KeyPair {
    uint32_t keysym;
    SDL_Keycode sym;
};

// The keys beyond Latin-1 and the function and keypad digit ranges.
constexpr KeyPair key_pairs[] = {
    {XK_Return, SDLK_RETURN},
    {XK_KP_Enter, SDLK_KP_ENTER},
    {XK_Escape, SDLK_ESCAPE},
    {XK_BackSpace, SDLK_BACKSPACE},
    {XK_Tab, SDLK_TAB},
    {XK_ISO_Left_Tab, SDLK_TAB},
    {XK_Shift_L, SDLK_LSHIFT},
    {XK_Shift_R, SDLK_RSHIFT},
    {XK_Control_L, SDLK_LCTRL},
    {XK_Control_R, SDLK_RCTRL},
    {XK_Alt_L, SDLK_LALT},
    {XK_Meta_L, SDLK_LALT},
    {XK_Alt_R, SDLK_RALT},
    {XK_Meta_R, SDLK_RALT},
    {XK_ISO_Level3_Shift, SDLK_MODE},
    {XK_Mode_switch, SDLK_MODE},
    {XK_Caps_Lock, SDLK_CAPSLOCK},
    {XK_Num_Lock, SDLK_NUMLOCKCLEAR},
    {XK_Scroll_Lock, SDLK_SCROLLLOCK},
    {XK_Pause, SDLK_PAUSE},
    {XK_Print, SDLK_PRINTSCREEN},
    {XK_Insert, SDLK_INSERT},
    {XK_Delete, SDLK_DELETE},
    {XK_Home, SDLK_HOME},
    {XK_End, SDLK_END},
    {XK_Prior, SDLK_PAGEUP},
    {XK_Next, SDLK_PAGEDOWN},
    {XK_Left, SDLK_LEFT},
    {XK_Right, SDLK_RIGHT},
    {XK_Up, SDLK_UP},
    {XK_Down, SDLK_DOWN},
    {XK_Clear, SDLK_CLEAR},
    {XK_Help, SDLK_HELP},
    {XK_KP_0, SDLK_KP_0},
    {XK_KP_Multiply, SDLK_KP_MULTIPLY},
    {XK_KP_Add, SDLK_KP_PLUS},
    {XK_KP_Subtract, SDLK_KP_MINUS},
    {XK_KP_Decimal, SDLK_KP_PERIOD},
    {XK_KP_Divide, SDLK_KP_DIVIDE},
};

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
    for (const KeyPair& pair : key_pairs)
        if (pair.keysym == keysym) return pair.sym;
    return SDLK_UNKNOWN;
}

}  // namespace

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
