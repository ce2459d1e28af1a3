// Host keys as the program knows them: SDL key events become the virtual-key
// codes and KeyInput records of the platform's input queue.
//
// Letters and digits follow the layout (the key that types "a" is VK 'A');
// punctuation keys get the codes of their place on the US keyboard, as the
// keyboard drivers of the period gave them. The character a press types comes
// from the host's text input (SDL_TEXTINPUT right after the key-down), so
// every layout types what its keys show; a character key that types nothing
// without Ctrl or Alt held is a dead key waiting for its letter.
#pragma once

#include <SDL.h>

#include "platform/display.h"
#include "platform/user/input.h"

namespace w16::sdl {

// The virtual-key code of an SDL key; 0 for keys the program has no code for.
WPARAM virtual_key(SDL_Keycode sym, SDL_Scancode scancode);

// The key record of a key event, without its character (see typed_character
// and mark_untyped).
KeyInput key_input(const SDL_KeyboardEvent& event);

// The character the UTF-8 text of an SDL_TEXTINPUT event types, in the
// program's 8-bit character set (Latin-1); 0 when it has none there.
char typed_character(const char* utf8);

}  // namespace w16::sdl
