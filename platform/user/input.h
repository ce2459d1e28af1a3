// Small pieces of the input side shared by the queue and the display.
#pragma once

#include "platform/win16.h"

namespace w16 {

// The cursor: where the last mouse input put it (screen coordinates).
extern POINT g_cursor_pos;

// The character a US keyboard gives for a virtual key (0 when none).
char us_layout_character(WPARAM vk, bool shift, bool control);

}  // namespace w16
