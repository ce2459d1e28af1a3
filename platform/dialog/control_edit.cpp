// Single-line edit fields: typing at the caret, Backspace and Delete, the
// arrow, Home and End keys, a text limit (EM_LIMITTEXT) and a mask character
// (EM_SETPASSWORDCHAR, "*" from the start with ES_PASSWORD). Focus that
// arrives by the keyboard selects the whole text, and typing replaces it.
#include <algorithm>

#include "platform/dialog/dialog.h"

namespace w16::dlg {

namespace {

// Each field's state is its text, caret and selection in a Control record, and positions count
// bytes from 0 to the text's length. Typing and deleting edit that record, then go through
// changed(), which copies the text to the window and sends EN_CHANGE. WM_SETTEXT copies the text
// too but sends no notice. Caret moves end in clear_selection, so the selection collapses onto the
// new caret.
constexpr size_t kDefaultLimit = 30000;

void store_text(HWND hwnd, Control& c) {
    // Goes straight to DefWindowProc because a WM_SETTEXT sent to the field would come back into
    // edit_proc, which calls this function again.
    DefWindowProc(hwnd, WM_SETTEXT, 0, lparam_from_pointer(c.text.c_str()));
}

bool has_selection(const Control& c) {
    return c.sel_end > c.sel_start;
}

void clear_selection(Control& c) {
    // Takes the caret as it stands, so callers move the caret first.
    c.sel_start = c.sel_end = c.caret;
}

void erase_selection(Control& c) {
    // With "abcdef" and the selection 2 to 4, "abef" remains and the caret lands at 2.
    c.text.erase(c.sel_start, c.sel_end - c.sel_start);
    c.caret = c.sel_start;
    clear_selection(c);
}

// The character position nearest to x pixels into the field.
size_t position_at(const Control& c, int x) {
    // Widths are measured on the mask characters when there is a mask, since those are what the
    // user clicks on.
    std::string shown = c.password_char ? std::string(c.text.size(), c.password_char) : c.text;
    int pen = 3;  // the field's border and margin
    for (size_t i = 0; i < shown.size(); ++i) {
        int w = ui::text_width(std::string_view(shown).substr(i, 1), false);
        // The middle of a character divides its two sides. With characters 8 wide, x = 6 is below
        // 3 + 4 and gives 0, while x = 7 gives 1.
        if (x < pen + w / 2) return i;
        pen += w;
    }
    return shown.size();
}

void changed(HWND hwnd, Control& c) {
    // The window text is stored before the notice goes out, so a dialog that reads the field on
    // EN_CHANGE gets the new text.
    store_text(hwnd, c);
    notify_parent(hwnd, EN_CHANGE);
}

}  // namespace

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lparam));
        DWORD style = cs ? cs->style : 0;
        Control& c = add_control(hwnd, ControlKind::edit, style);
        c.limit = kDefaultLimit;
        if (style & ES_PASSWORD) c.password_char = '*';
        if (cs && cs->lpszName) c.text = cs->lpszName;
        c.caret = c.sel_start = c.sel_end = c.text.size();
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        remove_control(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    Control* cp = control_of(hwnd);
    if (!cp) return DefWindowProc(hwnd, message, wparam, lparam);
    Control& c = *cp;
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL;
        case WM_SETTEXT: {
            auto* text = static_cast<const char*>(pointer_from_lparam(lparam));
            c.text = text ? text : "";
            c.caret = c.text.size();
            clear_selection(c);
            store_text(hwnd, c);
            return TRUE;
        }
        case EM_LIMITTEXT:
            // Zero brings back the default limit. Text already longer than the new limit is not
            // cut; the limit is checked only when a character is typed.
            c.limit = wparam ? wparam : kDefaultLimit;
            return 0;
        case EM_SETPASSWORDCHAR:
            c.password_char = static_cast<char>(wparam);
            return 0;
        case EM_GETSEL:
            return MAKELPARAM(static_cast<WORD>(has_selection(c) ? c.sel_start : c.caret),
                              static_cast<WORD>(has_selection(c) ? c.sel_end : c.caret));
        case EM_SETSEL: {
            // Both ends are clamped to the text, so 0 and 0xFFFF select all of a short one. Ends
            // given backwards are swapped, and the caret goes to the higher end.
            size_t from = std::min<size_t>(LOWORD(static_cast<DWORD>(lparam)), c.text.size());
            size_t to = std::min<size_t>(HIWORD(static_cast<DWORD>(lparam)), c.text.size());
            if (to < from) std::swap(from, to);
            c.sel_start = from;
            c.sel_end = to;
            c.caret = to;
            return 0;
        }
        case WM_CHAR: {
            unsigned char ch = static_cast<unsigned char>(wparam);
            if (ch == '\b') {
                if (has_selection(c)) {
                    erase_selection(c);
                } else if (c.caret > 0) {
                    c.text.erase(--c.caret, 1);
                    clear_selection(c);
                } else {
                    // Backspace at the start changes nothing, so no EN_CHANGE is sent.
                    return 0;
                }
                changed(hwnd, c);
                return 0;
            }
            if (ch < 32 || ch == 127) return 0;
            // Selected characters don't count, as typing replaces them: a full field of 8 with 3
            // selected keeps 5 and takes the new character.
            size_t kept = c.text.size() - (c.sel_end - c.sel_start);
            if (kept >= c.limit) {
                notify_parent(hwnd, EN_MAXTEXT);
                return 0;
            }
            if (has_selection(c)) erase_selection(c);
            c.text.insert(c.caret++, 1, static_cast<char>(ch));
            clear_selection(c);
            changed(hwnd, c);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wparam) {
                case VK_LEFT:
                    if (c.caret > 0) --c.caret;
                    clear_selection(c);
                    return 0;
                case VK_RIGHT:
                    if (c.caret < c.text.size()) ++c.caret;
                    clear_selection(c);
                    return 0;
                case VK_HOME:
                    c.caret = 0;
                    clear_selection(c);
                    return 0;
                case VK_END:
                    c.caret = c.text.size();
                    clear_selection(c);
                    return 0;
                case VK_DELETE:
                    if (has_selection(c))
                        erase_selection(c);
                    else if (c.caret < c.text.size())
                        c.text.erase(c.caret, 1);
                    else
                        return 0;
                    changed(hwnd, c);
                    return 0;
                default:
                    return 0;
            }
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            // Setting the focus runs other handlers, which may remove this control, so the record
            // is fetched afresh instead of using c.
            Control* now = control_of(hwnd);
            if (!now) return 0;
            // The mouse position is in screen pixels and the field is measured in picture pixels:
            // 30 at a scale of 2 becomes 15.
            now->caret = position_at(
                *now, static_cast<INT>(LOWORD(static_cast<DWORD>(lparam))) / pixel_scale(hwnd));
            clear_selection(*now);
            return 0;
        }
        case WM_SETFOCUS:
            note_focus(hwnd);
            return 0;
        case WM_KILLFOCUS:
            clear_selection(c);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

}  // namespace w16::dlg
