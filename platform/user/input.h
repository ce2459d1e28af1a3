// Small pieces of the input side shared by the queue and the display.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/win16.h"

namespace w16 {

// The cursor: where the last mouse input put it (screen coordinates).
extern POINT g_cursor_pos;

// The character a US keyboard gives for a virtual key (0 when none).
char us_layout_character(WPARAM vk, bool shift, bool control);

// A key-down that typed no text: a character key without Ctrl or Alt becomes
// a dead key (its character: `symbol`, the accent the key shows, when that
// is printable ASCII; a host's key symbols for ASCII are its characters).
void mark_untyped(KeyInput* key, uint32_t symbol);

}  // namespace w16
