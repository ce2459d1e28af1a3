// The dialog manager: DialogBox and its nested modal loop, the dialog
// window's default processing, the controls' records and the dialog
// functions of the API. Keyboard navigation is in dialog_keys.cpp; where a
// dialog goes and how its picture reaches the screen (the pixels under it
// saved and restored, the scale on a large screen) in dialog_screen.cpp.
//
// A dialog is repainted whole into its own picture after every message its
// loop handles; only pixels that differ reach the screen, so an idle dialog
// costs nothing and a cycling palette under it never shows through.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/dialog/dialog.h"
#include "platform/dialog/open_dialog.h"
#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16 {

namespace dlg {

std::vector<OpenDialog*> g_open;

OpenDialog* find_open(HWND hwnd) {
    for (OpenDialog* d : g_open)
        if (d->hwnd == hwnd) return d;
    return nullptr;
}

// The open dialog a window belongs to (the dialog itself or a control).
OpenDialog* dialog_of(HWND hwnd) {
    for (OpenDialog* d : g_open)
        if (hwnd == d->hwnd || IsChild(d->hwnd, hwnd)) return d;
    return nullptr;
}

bool is_push(const Control* c) {
    return c && c->kind == ControlKind::push_button;
}

}  // namespace dlg

using dlg::compose;
using dlg::control_by_id;
using dlg::dialog_message;
using dlg::find_open;
using dlg::g_open;
using dlg::on_screen_for;
using dlg::OpenDialog;
using dlg::place_dialog;
using dlg::restore_under;
using dlg::save_under;
using dlg::send_command;
using dlg::tab_stops;

namespace {

constexpr const char* kDialogClass = "#32770";

std::unordered_map<HWND, std::unique_ptr<dlg::Control>> g_controls;
dlg::IdleHook g_idle_hook = nullptr;

// ------------------------------------------------------- the dialog window
LRESULT dialog_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    OpenDialog* d = find_open(hwnd);
    if (d && d->proc) {
        BOOL handled = d->proc(hwnd, message, wparam, lparam);
        if (handled) return handled;
    }
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE:
            // Closing a dialog is its Cancel.
            if (d) send_command(*d, IDCANCEL, control_by_id(*d, IDCANCEL));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFOCUS:
            // The focus that comes to the dialog goes on to the control
            // that had it last, else to the first tab stop.
            if (d) {
                HWND last = d->last_focus;
                if (last && IsChild(hwnd, last) && IsWindowEnabled(last) && IsWindowVisible(last)) {
                    SetFocus(last);
                } else {
                    std::vector<HWND> stops = tab_stops(*d);
                    if (!stops.empty()) SetFocus(stops.front());
                }
            }
            return 0;
        case WM_COMMAND:
            return 0;
        case DM_GETDEFID:
            if (d && d->default_button)
                return MAKELPARAM(static_cast<WORD>(GetDlgCtrlID(d->default_button)), DC_HASDEFID);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

INT run_dialog(OpenDialog& d) {
    while (!d.ended) {
        MSG msg;
        if (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
            compose(d);
            if (g_idle_hook && g_idle_hook(d.hwnd)) continue;
        }
        if (d.ended) break;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The program is ending: close the dialog, and let the loops
            // outside see the quit message too.
            PostQuitMessage(static_cast<INT>(msg.wParam));
            d.ended = true;
            d.result = 0;
            break;
        }
        if (!dialog_message(d, msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // A dialog destroyed by its procedure instead of ended: its loop ends.
        if (!IsWindow(d.hwnd)) d.ended = true;
        compose(d);
    }
    return d.result;
}

}  // namespace

// ---------------------------------------------------------------- exports
DialogBaseUnits dialog_base_units() {
    const ui::Font& f = ui::dialog_font();
    return {static_cast<INT>(f.average_width()), static_cast<INT>(f.height())};
}

RECT dialog_units_to_pixels(INT x, INT y, INT cx, INT cy) {
    DialogBaseUnits b = dialog_base_units();
    INT left = static_cast<INT>(x * b.x / 4), top = static_cast<INT>(y * b.y / 8);
    return {left, top, static_cast<INT>(left + cx * b.x / 4), static_cast<INT>(top + cy * b.y / 8)};
}

INT DialogBox(HINSTANCE instance, const char* template_name, HWND owner, DLGPROC proc) {
    return DialogBoxIndirect(instance, find_dialog(template_name), owner, proc);
}

INT DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc) {
    if (!tmpl) return -1;
    ensure_display();
    dlg::register_classes();

    auto d = std::make_unique<OpenDialog>();
    d->tmpl = tmpl;
    d->proc = proc;
    HWND owner_top = owner ? top_level_of(owner) : 0;
    d->owner = owner_top;
    d->own_surface = !on_screen_for(owner_top);

    const POINT client = place_dialog(*d, owner_top);
    const int s = d->scale;

    // Drawn over the screen without an owner (a message box over the saver):
    // above everything, as it is seen, so that the mouse reaches it too.
    DWORD ex_style = WS_EX_DLGMODALFRAME;
    if (!owner_top && !d->own_surface) ex_style |= WS_EX_TOPMOST;
    HWND hwnd = CreateWindowEx(ex_style, kDialogClass, tmpl->caption,
                               (tmpl->style | WS_POPUP) & ~WS_VISIBLE, static_cast<INT>(d->x),
                               static_cast<INT>(d->y), static_cast<INT>(d->w),
                               static_cast<INT>(d->h), owner_top, 0, instance, 0);
    if (!hwnd) return -1;
    d->hwnd = hwnd;
    OpenDialog& dialog = *d;
    g_open.push_back(d.get());

    for (const DialogItem& item : tmpl->items) {
        RECT r = dialog_units_to_pixels(item.x, item.y, item.cx, item.cy);
        HWND c = CreateWindowEx(
            0, item.class_name, item.text, item.style | WS_CHILD | WS_VISIBLE,
            static_cast<INT>(s * (client.x + r.left)), static_cast<INT>(s * (client.y + r.top)),
            static_cast<INT>(s * (r.right - r.left)), static_cast<INT>(s * (r.bottom - r.top)),
            hwnd, static_cast<HMENU>(static_cast<WORD>(item.id)), instance, 0);
        if (!c) continue;
        dialog.controls.push_back(c);
        if (dlg::Control* ctl = dlg::control_of(c);
            ctl && ctl->kind == dlg::ControlKind::push_button &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !dialog.default_button)
            dialog.default_button = c;
    }

    HWND previous_focus = GetFocus();
    std::vector<HWND> stops = tab_stops(dialog);
    HWND first = stops.empty() ? 0 : stops.front();
    if (SendMessage(hwnd, WM_INITDIALOG, first, 0) && first && IsWindow(first)) SetFocus(first);

    INT result = 0;
    if (IsWindow(hwnd)) {
        if (owner_top) EnableWindow(owner_top, FALSE);
        if (!dialog.ended) {
            ShowWindow(hwnd, SW_SHOW);
            if (!GetFocus() || !IsChild(hwnd, GetFocus())) {
                std::vector<HWND> now = tab_stops(dialog);
                if (!now.empty()) SetFocus(now.front());
            }
            if (!dialog.own_surface) save_under(dialog);
            dialog.shown = true;
            compose(dialog);
        }
        result = run_dialog(dialog);
        if (dialog.shown && !dialog.own_surface) restore_under(dialog);
        if (dialog.shown && dialog.own_surface) hide_surface(dialog.surface_id);
        dialog.shown = false;
        if (owner_top && IsWindow(owner_top)) EnableWindow(owner_top, TRUE);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        if (owner_top && IsWindow(owner_top)) SetActiveWindow(owner_top);
        if (previous_focus && IsWindow(previous_focus))
            SetFocus(previous_focus);
        else if (owner_top && IsWindow(owner_top))
            SetFocus(owner_top);
    } else {
        result = dialog.result;
    }
    g_open.erase(std::find(g_open.begin(), g_open.end(), d.get()));
    return result;
}

BOOL EndDialog(HWND dialog, INT result) {
    OpenDialog* d = find_open(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, INT id) {
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetDlgCtrlID(h) == id) return h;
    return 0;
}

INT GetDlgItemText(HWND dialog, INT id, char* buffer, INT size) {
    HWND h = GetDlgItem(dialog, id);
    if (!h) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(h, buffer, size);
}

void SetDlgItemText(HWND dialog, INT id, const char* text) {
    if (HWND h = GetDlgItem(dialog, id)) SetWindowText(h, text);
}

void CheckDlgButton(HWND dialog, INT id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dialog, INT id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

LRESULT SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND h = GetDlgItem(dialog, id);
    return h ? SendMessage(h, message, wparam, lparam) : 0;
}

namespace dlg {

Control* control_of(HWND hwnd) {
    auto it = g_controls.find(hwnd);
    return it == g_controls.end() ? nullptr : it->second.get();
}

Control& add_control(HWND hwnd, ControlKind kind, DWORD style) {
    auto c = std::make_unique<Control>();
    c->hwnd = hwnd;
    c->kind = kind;
    c->style = style;
    Control& ref = *c;
    g_controls[hwnd] = std::move(c);
    return ref;
}

void remove_control(HWND hwnd) {
    g_controls.erase(hwnd);
}

void register_classes() {
    // Classes go with the display (stop_display forgets them, and with them
    // every window): registering anew means the controls known are gone too.
    WNDCLASS probe;
    if (GetClassInfo(0, kDialogClass, &probe)) return;
    g_controls.clear();
    struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kDialogClass, dialog_window_proc},
                   {kButtonClass, button_proc},
                   {kStaticClass, static_proc},
                   {kEditClass, edit_proc}};
    for (const auto& c : classes) {
        WNDCLASS wc{};
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        RegisterClass(&wc);
    }
}

void note_focus(HWND hwnd) {
    if (OpenDialog* d = dialog_of(hwnd); d && hwnd != d->hwnd) d->last_focus = hwnd;
}

void note_mouse_press(HWND hwnd) {
    if (OpenDialog* d = dialog_of(hwnd)) d->mouse_down = hwnd;
}

void notify_parent(HWND hwnd, UINT code) {
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                    MAKELPARAM(hwnd, static_cast<WORD>(code)));
}

void click_button(HWND hwnd) {
    Control* c = control_of(hwnd);
    if (!c) return;
    c->pressed = false;
    if (c->kind == ControlKind::check_box && (c->style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
        c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    notify_parent(hwnd, BN_CLICKED);
}

std::string window_text(HWND hwnd) {
    LRESULT n = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    INT got = GetWindowText(hwnd, s.data(), static_cast<INT>(std::min<LRESULT>(n + 1, 0x7FFF)));
    s.resize(static_cast<size_t>(std::max<INT>(got, 0)));
    return s;
}

void set_idle_hook(IdleHook hook) {
    g_idle_hook = hook;
}

std::vector<HWND> open_dialogs() {
    std::vector<HWND> out;
    for (OpenDialog* d : g_open) out.push_back(d->hwnd);
    return out;
}

const char* dialog_template_name(HWND dialog) {
    OpenDialog* d = find_open(dialog);
    return d ? d->tmpl->name : nullptr;
}

const ui::Canvas* dialog_picture(HWND dialog) {
    OpenDialog* d = find_open(dialog);
    if (!d) return nullptr;
    compose(*d);
    return &d->picture;
}

bool dialog_on_screen(HWND dialog) {
    OpenDialog* d = find_open(dialog);
    return d && !d->own_surface;
}

int pixel_scale(HWND hwnd) {
    OpenDialog* d = dialog_of(hwnd);
    return d ? d->scale : 1;
}

}  // namespace dlg
}  // namespace w16
