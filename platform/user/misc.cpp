// The cursor and the system metrics.
#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16 {

namespace {
// Cursors are the system's only: handles 0x0030 + (id - 32512).
constexpr HCURSOR kCursorBase = 0x0030;
constexpr int kCursors = 5;  // arrow, I-beam, wait, cross, up arrow
// Zero is also a legal value here and means the cursor is hidden.
HCURSOR current_cursor = kCursorBase;
}  // namespace

void reset_user_services() {
    current_cursor = kCursorBase;
}

namespace {
[[maybe_unused]] const bool cursor_ends_with_display =
    add_display_service({nullptr, reset_user_services});
}  // namespace

// Maps a predefined cursor number to its handle: 32514 gives 0x0030 + 2 = 0x0032. String names and
// numbers outside the table give 0.
HCURSOR LoadCursor(HINSTANCE, const char* name) {
    if (!IS_INTRESOURCE(name)) return 0;
    const auto id = int{INTRESOURCE_ID(name)};
    if (id < 32512 || id >= 32512 + kCursors) return 0;
    return static_cast<HCURSOR>(kCursorBase + (id - 32512));
}

HCURSOR SetCursor(HCURSOR cursor) {
    ensure_display();
    // An unknown handle changes nothing and answers the cursor in place.
    if (cursor != 0 && (cursor < kCursorBase || cursor >= kCursorBase + kCursors))
        return current_cursor;
    const HCURSOR old = current_cursor;
    current_cursor = cursor;
    // The backend hears only of changes between hidden and shown, not of a switch from one shape
    // to another.
    if ((old != 0) != (cursor != 0)) g_backend->show_cursor(cursor != 0);
    return old;
}

HCURSOR current_cursor_handle() {
    return current_cursor;
}

// Unlisted metrics answer 0.
INT GetSystemMetrics(INT index) {
    ensure_display();
    switch (index) {
        case SM_CXSCREEN:
            return static_cast<INT>(g_screen.width);
        case SM_CYSCREEN:
            return static_cast<INT>(g_screen.height);
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}

}  // namespace w16
