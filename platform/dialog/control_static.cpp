// Static controls: labels (whose "&" letter hands the focus to the control
// after them) and icons. Neither takes the focus or the mouse.
#include "platform/dialog/dialog.h"

namespace w16::dlg {

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = static_cast<const CREATESTRUCT*>(pointer_from_lparam(lparam));
            DWORD style = cs ? cs->style : 0;
            bool icon = (style & 0x0F) == SS_ICON;
            Control& c =
                add_control(hwnd, icon ? ControlKind::icon : ControlKind::static_text, style);
            if (icon && cs && cs->lpszName) load_icon_image(c, cs->hInstance, cs->lpszName);
            return DefWindowProc(hwnd, message, wparam, lparam);
        }
        case WM_NCDESTROY:
            remove_control(hwnd);
            return DefWindowProc(hwnd, message, wparam, lparam);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

}  // namespace w16::dlg
