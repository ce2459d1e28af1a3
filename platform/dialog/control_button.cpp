// Push buttons, default push buttons and check boxes. A button acts when it
// is let go: the mouse button released over it, or Space released while it
// has the focus. An automatic check box toggles itself first; either way the
// dialog hears BN_CLICKED.
#include "platform/dialog/dialog.h"

namespace w16::dlg {

// Keeps the life of a button in one Control record: WM_NCCREATE adds it, WM_NCDESTROY removes it,
// and the messages between read or change it. Mouse and Space share the pressed flag, which is set
// on the way down and must still be set on the way up for click_button to run.
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Control* c = control_of(hwnd);
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lparam));
            DWORD style = cs ? cs->style : 0;
            DWORD type = style & BS_TYPEMASK;
            bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
            // The low four bits are compared as one value, so style 0x23 (BS_LEFTTEXT with
            // BS_AUTOCHECKBOX) gives 3 and a check box. Without a CREATESTRUCT the style is 0, a
            // plain push button.
            add_control(hwnd, check ? ControlKind::check_box : ControlKind::push_button, style);
            return DefWindowProc(hwnd, message, wparam, lparam);
        }
        case WM_NCDESTROY:
            remove_control(hwnd);
            return DefWindowProc(hwnd, message, wparam, lparam);
        default:
            break;
    }
    // No record exists before WM_NCCREATE or after WM_NCDESTROY. Past this line c is not null.
    if (!c) return DefWindowProc(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_GETDLGCODE:
            if (c->kind == ControlKind::check_box) return DLGC_BUTTON;
            return DLGC_BUTTON |
                   ((c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                 : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK:
            return c->kind == ControlKind::check_box ? c->check : 0;
        case BM_SETCHECK:
            if (c->kind == ControlKind::check_box) c->check = wparam ? BST_CHECKED : BST_UNCHECKED;
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_SPACE) c->pressed = true;
            return 0;
        case WM_KEYUP:
            if (wparam == VK_SPACE && c->pressed) click_button(hwnd);
            return 0;
        case WM_CHAR:
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            // SetFocus sends messages that run other handlers before it returns, so the record is
            // looked up again in case the control went away meanwhile.
            if ((c = control_of(hwnd))) {
                c->pressed = true;
                note_mouse_press(hwnd);
            }
            return 0;
        case WM_LBUTTONUP:
            if (c->pressed) click_button(hwnd);
            return 0;
        case WM_SETFOCUS:
            note_focus(hwnd);
            return 0;
        case WM_KILLFOCUS:
            // Drops a half-made click: if the focus leaves while Space is down, a later key
            // release finds nothing to finish.
            c->pressed = false;
            return 0;
        case WM_ENABLE:
            if (!wparam) c->pressed = false;
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

}  // namespace w16::dlg
