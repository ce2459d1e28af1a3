// The guardian's channel: how the guardian that holds the screen (X11 or
// Wayland) and a drawing saver it starts talk. One socket pair
// (SOCK_SEQPACKET: every record arrives whole) per drawing saver; the
// drawing saver has no display connection of its own.
//
// Start: zephlume --guarded FD:WxH [the saver's own arguments]
//   FD   the drawing saver's end of the socket pair
//   WxH  its monitor's size in pixels: the size of every frame it sends
// The drawing saver takes no single-saver lock (the guardian holds it).
//
// Frames. The guardian's welcome record (first on the channel) names the
// pixel format; then the drawing saver sends a SetupRecord with one file
// descriptor (SCM_RIGHTS): a memfd of `buffers` (2 to 4) frame buffers of
// buffer_bytes() each, buffer i at byte i * buffer_bytes(), sealed against
// shrinking (F_SEAL_SHRINK; the guardian refuses any other file, as a
// shrunk one would fault its reads). The picture is the emulated screen
// scaled and centred on the monitor, black around it, in one of:
//   xrgb8888  32-bit words 0x00RRGGBB in native order (X's 24/32-bit
//             TrueColor ZPixmap, wl_shm's XRGB8888); what Wayland takes
//   indexed8  one byte a pixel, then (at stride * height) 256 words
//             0x00RRGGBB: the colour of each (an 8-bit PseudoColor X screen,
//             whose colour map the guardian sets from them: colour cycling
//             changes only those words, and a frame may damage nothing)
// The guardian maps it read-only (or hands it to the server read-only).
// A FrameRecord says buffer i holds the next frame; the damage rectangle
// is what differs from the frame before it. From then on that buffer is
// the guardian's until it gives it back (buffer_free): at once when it
// keeps a copy of the picture (the X11 guardian, which repaints from it on
// Expose), else once the next frame is shown. A drawing saver never writes
// a buffer it has sent until it is given back; with no buffer free it
// skips the frame (the next one has the damage of both).
// With the picture still, a heartbeat at least every 500 ms. Silence (no
// record at all) for 3 s gets the drawing saver killed and replaced.
//
// Password. The guardian read the stored password once, before it took the
// screen; it alone judges. The lead drawing saver's dialog (the first
// monitor's, the only one given input) sends what was typed as an
// AttemptRecord; the guardian answers with a verdict: right (then it lets go of
// the screen at once and ends the drawing savers with SIGTERM) or wrong.
// After a wrong entry the next is judged only after 1 s, then 2, 4 and 8 s
// (each wrong one doubling, up to 8 s): meanwhile the guardian forwards no
// key or button input, and an attempt is answered "wrong" unjudged.
// Nothing else lets go: a drawing saver that ends, in any way, is replaced.
//
// Guardian -> drawing saver: InputRecord, 16 bytes each.
//   welcome      first: keysym is the password field's limit in characters,
//                x, y where the pointer is on the monitor (clamped to it),
//                button the pixel format (PixelFormat)
//   key_down, key_up: keysym is the X keysym of the unshifted key
//                (XLookupKeysym index 0), character the Latin-1 character
//                the press types (0: none, a dead key or a function key),
//                state the X modifier mask. Lead only; sent keys (another
//                client's XSendEvent) are never forwarded.
//   button_down, button_up: button 1 left, 2 middle, 3 right; x, y on the
//                monitor. motion: x, y on the monitor. Lead only.
//   buffer_free  keysym is the buffer given back
//   verdict      character 1: right, 0: wrong
//
// Drawing saver -> guardian: SetupRecord (once, first, with the memfd),
// FrameRecord, NoteRecord (heartbeat, cursor shown or hidden: a dialog is
// open), AttemptRecord. A record the guardian cannot read, a bad setup or
// a closed channel ends that drawing saver (SIGKILL) and starts another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16::guard {

enum InputKind : uint8_t {
    key_down = 1,
    key_up = 2,
    button_down = 3,
    button_up = 4,
    motion = 5,
    welcome = 6,
    buffer_free = 7,
    verdict = 8,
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

enum PixelFormat : uint8_t {
    xrgb8888 = 0,
    indexed8 = 1,
};

enum SaverKind : uint8_t {
    setup = 0x10,
    frame = 0x11,
    heartbeat = 0x12,
    cursor_shown = 0x13,
    cursor_hidden = 0x14,
    attempt = 0x15,
};

struct SetupRecord {
    uint8_t kind = setup;
    uint8_t buffers = 0;
    uint8_t format = xrgb8888;  // as the welcome asked
    uint8_t unused = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;  // bytes per row, at least width times the pixel's bytes
};
static_assert(sizeof(SetupRecord) == 16, "the record's size is part of the protocol");

inline constexpr uint32_t pixel_bytes(uint8_t format) {
    return format == indexed8 ? 1 : 4;
}
inline constexpr size_t colours_bytes = 256 * 4;
inline constexpr size_t buffer_bytes(const SetupRecord& s) {
    return size_t{s.stride} * s.height + (s.format == indexed8 ? colours_bytes : 0);
}

struct FrameRecord {
    uint8_t kind = frame;
    uint8_t buffer = 0;
    uint16_t unused = 0;
    uint16_t x = 0;  // the damage
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t unused2 = 0;
};
static_assert(sizeof(FrameRecord) == 16, "the record's size is part of the protocol");

struct NoteRecord {
    uint8_t kind = heartbeat;  // or cursor_shown, cursor_hidden
    uint8_t unused[3] = {};
};
static_assert(sizeof(NoteRecord) == 4, "the record's size is part of the protocol");

// What was typed: `length` characters of `text` (the record is sent
// 4 + length bytes long).
inline constexpr int attempt_max = 256;
struct AttemptRecord {
    uint8_t kind = attempt;
    uint8_t unused = 0;
    uint16_t length = 0;
    char text[attempt_max] = {};
};

inline constexpr int buffers_min = 2;
inline constexpr int buffers_max = 4;
inline constexpr int heartbeat_ms = 500;
inline constexpr int silence_ms = 3000;

// The host word that starts a drawing saver.
inline constexpr const char* guarded_word = "--guarded";

}  // namespace w16::guard
