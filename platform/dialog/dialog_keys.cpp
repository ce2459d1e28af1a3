// A dialog's keyboard: Tab and Shift+Tab through the tab stops, Enter for
// the focused push button or the default one, Esc for Cancel, and "&"
// mnemonics (typed, or with Alt) that press a button or hand the focus to the
// control a label names; a press of the mouse let go elsewhere is dropped.
#include <algorithm>

#include "platform/dialog/open_dialog.h"
#include "platform/user/state.h"

namespace w16::dlg {

// ------------------------------------------------------------- navigation
std::vector<HWND> tab_stops(const OpenDialog& d) {
    std::vector<HWND> out;
    for (HWND h : d.controls)
        if ((GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h))
            out.push_back(h);
    return out;
}

void select_all(HWND h) {
    if (dlg::Control* c = dlg::control_of(h); c && c->kind == dlg::ControlKind::edit)
        SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

// Focus moved by the keyboard: an edit field then has all its text selected.
void focus_by_keyboard(HWND h) {
    SetFocus(h);
    select_all(h);
}

void move_focus(OpenDialog& d, bool backwards) {
    std::vector<HWND> stops = tab_stops(d);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), GetFocus());
    size_t i;
    if (it == stops.end())
        i = backwards ? stops.size() - 1 : 0;
    else if (backwards)
        i = (static_cast<size_t>(it - stops.begin()) + stops.size() - 1) % stops.size();
    else
        i = (static_cast<size_t>(it - stops.begin()) + 1) % stops.size();
    focus_by_keyboard(stops[i]);
}

HWND control_by_id(const OpenDialog& d, INT id) {
    for (HWND h : d.controls)
        if (GetDlgCtrlID(h) == id) return h;
    return 0;
}

void send_command(OpenDialog& d, INT id, HWND control) {
    SendMessage(d.hwnd, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(control, BN_CLICKED));
}

// Enter: the focused push button, else the default button.
void press_default(OpenDialog& d) {
    HWND focus = GetFocus();
    HWND target = is_push(dlg::control_of(focus)) && IsChild(d.hwnd, focus) ? focus : 0;
    if (!target) {
        LRESULT def = SendMessage(d.hwnd, DM_GETDEFID, 0, 0);
        INT id =
            HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? static_cast<INT>(LOWORD(def)) : IDOK;
        target = control_by_id(d, id);
        if (!target) {
            send_command(d, id, 0);
            return;
        }
    }
    if (!IsWindowEnabled(target) || !IsWindowVisible(target)) {
        MessageBeep(0);
        return;
    }
    send_command(d, GetDlgCtrlID(target), target);
}

// "&" letters: the next control after the focus whose text has that letter.
bool activate_mnemonic(OpenDialog& d, char ch) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch == 0) return false;
    size_t n = d.controls.size();
    auto at = std::find(d.controls.begin(), d.controls.end(), GetFocus());
    size_t start = at == d.controls.end() ? n - 1 : static_cast<size_t>(at - d.controls.begin());
    for (size_t k = 1; k <= n; ++k) {
        size_t i = (start + k) % n;
        HWND h = d.controls[i];
        dlg::Control* c = dlg::control_of(h);
        if (!c || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
        if (c->kind == dlg::ControlKind::icon || c->kind == dlg::ControlKind::edit) continue;
        if (c->kind == dlg::ControlKind::static_text && (c->style & SS_NOPREFIX)) continue;
        if (ui::mnemonic_of(dlg::window_text(h)) != ch) continue;
        switch (c->kind) {
            case dlg::ControlKind::static_text:
                // A label hands the focus to the control it names: the next
                // one that can take it.
                for (size_t j = i + 1; j < n; ++j) {
                    HWND next = d.controls[j];
                    dlg::Control* nc = dlg::control_of(next);
                    if (!nc || nc->kind == dlg::ControlKind::static_text ||
                        nc->kind == dlg::ControlKind::icon)
                        continue;
                    if (IsWindowVisible(next) && IsWindowEnabled(next)) focus_by_keyboard(next);
                    break;
                }
                return true;
            case dlg::ControlKind::check_box:
            case dlg::ControlKind::push_button:
                SetFocus(h);
                dlg::click_button(h);
                return true;
            default:
                return true;
        }
    }
    return false;
}

bool wants_chars(HWND h) {
    return h && (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) != 0;
}

// The keyboard and mouse rules of a dialog, before a message reaches its
// window: true when the message was used up here.
bool dialog_message(OpenDialog& d, const MSG& msg) {
    if (msg.hwnd != d.hwnd && !IsChild(d.hwnd, msg.hwnd)) return false;
    switch (msg.message) {
        case WM_KEYDOWN:
            switch (msg.wParam) {
                case VK_TAB:
                    move_focus(d, GetKeyState(VK_SHIFT) < 0);
                    return true;
                case VK_RETURN:
                    press_default(d);
                    return true;
                case VK_ESCAPE:
                    send_command(d, IDCANCEL, control_by_id(d, IDCANCEL));
                    return true;
                default:
                    return false;
            }
        case WM_CHAR:
            if (wants_chars(GetFocus())) return false;
            return activate_mnemonic(d, static_cast<char>(msg.wParam));
        case WM_SYSKEYDOWN: {
            WPARAM vk = msg.wParam;
            bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
            if (!letter) return false;
            activate_mnemonic(d, static_cast<char>(vk));
            return true;
        }
        case WM_SYSCHAR:
            return true;
        case WM_LBUTTONUP:
            if (d.mouse_down && d.mouse_down != msg.hwnd) {
                if (dlg::Control* c = dlg::control_of(d.mouse_down)) c->pressed = false;
            }
            if (d.mouse_down != msg.hwnd) d.mouse_down = 0;
            return false;
        default:
            return false;
    }
}

}  // namespace w16::dlg
