// The guardian's channel: how the guardian that holds the screen and the
// drawing saver it starts talk. One socket pair (SOCK_SEQPACKET, so every
// record arrives whole) per drawing saver; the drawing saver's end is the
// file descriptor named by its host word. Nothing else ever carries input to
// it: no XSendEvent, no shared memory.
//
// Start: zephlume --guarded FD:WINDOW [the saver's own arguments]
//   FD      the drawing saver's end of the socket pair
//   WINDOW  the cover window (decimal), drawn into as a host's window
// The drawing saver then takes no single-saver lock (the guardian holds it)
// and reads no input from X: the guardian holds the grabs.
//
// Guardian -> drawing saver: InputRecord, 16 bytes each, for the first
// monitor's saver only (the lead, which owns the wake-up dialog). Synthetic
// events (XSendEvent) are never forwarded.
//   kind       key_down, key_up: keysym is the X keysym of the unshifted
//              key (XLookupKeysym index 0), character the Latin-1 character
//              the press types (0: none, a dead key or a function key),
//              state the X modifier mask.
//              button_down, button_up: button 1 left, 2 middle, 3 right;
//              x, y in the cover window.
//              motion: x, y in the cover window.
//
// Drawing saver -> guardian: one byte each.
//   'R'  released: the right password was typed (or none is set, and the
//        saver ends as asked). The only message that lets the guardian go.
//   'C'  the pointer should show (a dialog is open); 'c': hidden again.
//
// Anything else ending the drawing saver (a signal, an exit code, a closed
// channel, a record it cannot read) leaves the screen covered and grabbed:
// the guardian starts a new one at once.
#pragma once

#include <cstdint>

namespace w16::guard {

enum InputKind : uint8_t {
    key_down = 1,
    key_up = 2,
    button_down = 3,
    button_up = 4,
    motion = 5,
};

struct InputRecord {
    uint8_t kind = 0;
    uint8_t button = 0;
    uint8_t character = 0;
    uint8_t unused = 0;
    uint32_t keysym = 0;
    uint16_t state = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t unused2 = 0;
};
static_assert(sizeof(InputRecord) == 16, "the record's size is part of the protocol");

inline constexpr char msg_released = 'R';
inline constexpr char msg_cursor_shown = 'C';
inline constexpr char msg_cursor_hidden = 'c';

// The host word that starts a drawing saver.
inline constexpr const char* guarded_word = "--guarded";

}  // namespace w16::guard
