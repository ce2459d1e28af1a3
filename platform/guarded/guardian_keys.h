// The keys of the guardian's channel (protocol.h in platform/guardian) as
// the platform's input takes them. The guardian sends each key as the
// platform's own code, its X keysym (the Wayland guardian's xkb keysyms
// are the same codes), with the modifier mask and the character it types;
// this is the one table from those codes to virtual-key codes.
//
// Letters and digits are the keys that type them; punctuation gets the
// code of the US key that types it (as the SDL backend's key map gives the
// keys by their place), and any other Latin-1 character key VK_OEM_8, so
// that no key that types a character is lost.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/display.h"
#include "platform/guardian/protocol.h"

namespace w16::guarded {

// The virtual-key code of an X keysym (the unshifted symbol of the key); 0
// for keys the program has no code for.
WPARAM virtual_key_of_keysym(uint32_t keysym);

// The key a key record stands for, as the platform's input takes it;
// nothing for keys the program has no code for.
std::optional<KeyInput> key_of_record(const guard::InputRecord& record);

}  // namespace w16::guarded
