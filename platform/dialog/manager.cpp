// The dialog manager: DialogBox and its nested modal loop, the dialog
// window's default processing, keyboard navigation (Tab, Enter, Esc, "&"
// mnemonics), and putting each dialog's picture on the screen (saving and
// restoring exactly the pixels under it) or on a surface of its own.
//
// On a screen much larger than 640 x 480 a dialog drawn over it is laid out
// as on a screen `dialog_scale` times smaller, and each pixel of its picture
// covers a square of that many screen pixels; its windows take the screen
// rectangles so covered, so the mouse finds its controls where they show.
//
// A dialog is repainted whole into its own picture after every message its
// loop handles; only pixels that differ reach the screen, so an idle dialog
// costs nothing and a cycling palette under it never shows through.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/dialog/dialog.h"
#include "platform/gdi/dialog_scale.h"
#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16 {

namespace {

constexpr const char* kDialogClass = "#32770";

struct OpenDialog {
    HWND hwnd = 0;
    const DialogTemplate* tmpl = nullptr;
    DLGPROC proc = nullptr;
    HWND owner = 0;
    bool ended = false;
    INT result = 0;
    bool own_surface = false;
    bool shown = false;
    int x = 0, y = 0, w = 0, h = 0;  // window rectangle on the emulated screen
    int scale = 1;                   // screen pixels a picture pixel takes, each way
    ui::Canvas picture;              // w / scale by h / scale
    std::vector<uint32_t> enlarged;  // the picture at the scale, when it is above 1
    std::vector<uint32_t> under;     // screen pixels the dialog covers
    std::vector<uint32_t> written;   // what it last put on the screen
    uint64_t version_after_write = 0;
    std::vector<HWND> controls;  // template order
    HWND default_button = 0;
    HWND mouse_down = 0;
    HWND last_focus = 0;  // the control that had the focus last
    // A surface of its own: its id, the RGB it shows, its caption.
    uint32_t surface_id = 0;
    uint64_t surface_version = 0;
    std::vector<uint32_t> surface_rgb;
    std::string title;
};

uint32_t g_next_surface = 1;

std::vector<OpenDialog*> g_open;  // innermost last
std::unordered_map<HWND, std::unique_ptr<dlg::Control>> g_controls;
dlg::IdleHook g_idle_hook = nullptr;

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

// ------------------------------------------------------------ screen pixels
// The part of the dialog's rectangle that is on the screen, row by row:
// f(screen x, screen y, count, index of the first pixel in the picture).
template <class F>
void for_visible_rows(const OpenDialog& d, F f) {
    int x0 = std::max(d.x, 0), x1 = std::min(d.x + d.w, g_screen.width);
    int y0 = std::max(d.y, 0), y1 = std::min(d.y + d.h, g_screen.height);
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y)
        f(static_cast<INT>(x0), static_cast<INT>(y), x1 - x0,
          static_cast<size_t>(y - d.y) * d.w + (x0 - d.x));
}

void save_under(OpenDialog& d) {
    d.under.assign(static_cast<size_t>(d.w) * d.h, 0);
    for_visible_rows(d,
                     [&](INT x, INT y, int n, size_t i) { screen_read_row(x, y, n, &d.under[i]); });
}

// Writes pixels onto the screen where they differ from what it shows, so an
// unchanged dialog leaves the frame's version alone. While nothing else has
// drawn since the dialog's last write, what the screen shows is known
// without reading it back.
void put_on_screen(OpenDialog& d, const std::vector<uint32_t>& pixels) {
    bool known = d.written.size() == pixels.size() &&
                 current_frame().pixels_version == d.version_after_write;
    std::vector<uint32_t> row;
    for_visible_rows(d, [&](INT x, INT y, int n, size_t i) {
        auto first = pixels.begin() + static_cast<ptrdiff_t>(i);
        if (known) {
            if (std::equal(first, first + n, d.written.begin() + static_cast<ptrdiff_t>(i))) return;
        } else {
            row.resize(static_cast<size_t>(n));
            screen_read_row(x, y, n, row.data());
            if (std::equal(row.begin(), row.end(), first)) return;
        }
        screen_write_row(x, y, n, &pixels[i]);
    });
    d.written = pixels;
    d.version_after_write = current_frame().pixels_version;
}

void restore_under(OpenDialog& d) {
    put_on_screen(d, d.under);
}

// The picture as the screen shows it: each pixel repeated `scale` times
// across and down.
const std::vector<uint32_t>& screen_pixels(OpenDialog& d) {
    const std::vector<uint32_t>& px = d.picture.pixels();
    if (d.scale == 1) return px;
    const int pw = d.picture.width(), s = d.scale;
    d.enlarged.resize(static_cast<size_t>(d.w) * d.h);
    for (int y = 0; y < d.picture.height(); ++y) {
        auto out = d.enlarged.begin() + static_cast<ptrdiff_t>(y) * s * d.w;
        for (int x = 0; x < pw; ++x)
            std::fill_n(out + static_cast<ptrdiff_t>(x) * s, s,
                        px[static_cast<size_t>(y) * pw + x]);
        for (int k = 1; k < s; ++k) std::copy_n(out, d.w, out + static_cast<ptrdiff_t>(k) * d.w);
    }
    return d.enlarged;
}

// A dialog of its own shows its picture through the backend.
void present_own(OpenDialog& d) {
    const auto& px = d.picture.pixels();
    std::vector<uint32_t> rgb(px);
    if (current_frame().kind != DisplayKind::truecolour) {
        // Palette displays hold colour numbers below 256.
        COLORREF table[256];
        for (uint32_t v = 0; v < 256; ++v) table[v] = raw_colour(v);
        for (uint32_t& v : rgb) v = table[v & 0xFF];
    }
    if (rgb == d.surface_rgb && d.surface_version != 0) return;
    d.surface_rgb = std::move(rgb);
    d.title = dlg::window_text(d.hwnd);
    SurfaceView view;
    view.id = d.surface_id;
    view.hwnd = d.hwnd;
    view.x = d.x;
    view.y = d.y;
    view.width = d.w;
    view.height = d.h;
    view.rgb = d.surface_rgb.data();
    view.version = ++d.surface_version;
    view.title = d.title.c_str();
    // Its frame's top edge and caption: dragged, they move the window.
    if ((d.tmpl->style & WS_CAPTION) == WS_CAPTION)
        view.caption_rows = (ui::dialog_border() + ui::caption_height() + 1) * d.scale;
    show_surface(view);
}

// --------------------------------------------------------------- painting
bool is_push(const dlg::Control* c) {
    return c && c->kind == dlg::ControlKind::push_button;
}

void compose(OpenDialog& d) {
    if (!d.shown || d.ended || !IsWindow(d.hwnd)) return;
    ui::FrameLook look;
    look.caption = (d.tmpl->style & WS_CAPTION) == WS_CAPTION;
    look.system_menu = (d.tmpl->style & WS_SYSMENU) != 0;
    ui::paint_dialog_frame(d.picture, dlg::window_text(d.hwnd), look);
    HWND focus = GetFocus();
    // The heavy border follows the focus among push buttons, else it marks
    // the dialog's default button.
    HWND heavy =
        is_push(dlg::control_of(focus)) && IsChild(d.hwnd, focus) ? focus : d.default_button;
    RECT dr;
    GetWindowRect(d.hwnd, &dr);
    for (HWND h : d.controls) {
        dlg::Control* c = dlg::control_of(h);
        if (!c || !IsWindowVisible(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        const int s = d.scale;
        RECT local{static_cast<INT>((r.left - dr.left) / s), static_cast<INT>((r.top - dr.top) / s),
                   static_cast<INT>((r.right - dr.left) / s),
                   static_cast<INT>((r.bottom - dr.top) / s)};
        std::string text = c->kind == dlg::ControlKind::edit ? c->text : dlg::window_text(h);
        dlg::paint_control(d.picture, *c, local, text, IsWindowEnabled(h) != 0, focus == h,
                           h == heavy);
    }
    if (d.own_surface)
        present_own(d);
    else
        put_on_screen(d, screen_pixels(d));
}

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

// Where a dialog goes: owned by a window on the screen, it is drawn over
// it; owned by a dialog, it goes where that one is. Without an owner it is
// drawn on the screen while something shows there (a message box over the
// running saver), else (configuration, the password change alone) it gets
// a surface of its own.
bool on_screen_for(HWND owner) {
    if (owner && IsWindow(owner)) {
        if (OpenDialog* od = find_open(top_level_of(owner))) return !od->own_surface;
        return true;
    }
    for (HWND h : g_toplevel) {
        if (!IsWindowVisible(h)) continue;
        OpenDialog* od = find_open(h);
        if (!od || !od->own_surface) return true;
    }
    return false;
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

    // Size and place: dialog units of the template, the frame around them,
    // relative to the owner, kept on the screen. All of it in the picture's
    // pixels, on a screen `scale` times smaller than the one it is drawn on.
    const int s = d->own_surface ? 1 : dialog_scale(g_screen.width, g_screen.height);
    const int screen_w = g_screen.width / s, screen_h = g_screen.height / s;
    RECT client = dialog_units_to_pixels(tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    int border = ui::dialog_border();
    bool caption = (tmpl->style & WS_CAPTION) == WS_CAPTION;
    int top = border + (caption ? ui::caption_height() + 1 : 0);
    int w = (client.right - client.left) + 2 * border;
    int h = (client.bottom - client.top) + top + border;
    int ox = 0, oy = 0;
    if (owner_top) {
        RECT orc;
        GetWindowRect(owner_top, &orc);
        ox = orc.left / s;
        oy = orc.top / s;
    }
    int x = ox + client.left, y = oy + client.top;
    if (tmpl->style & DS_CENTER) {
        x = (screen_w - w) / 2;
        y = (screen_h - h) / 2;
    }
    d->scale = s;
    d->x = s * std::max(0, std::min(x, screen_w - w));
    d->y = s * std::max(0, std::min(y, screen_h - h));
    d->w = s * w;
    d->h = s * h;
    d->picture = ui::Canvas(w, h);
    if (d->own_surface) d->surface_id = g_next_surface++;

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
            static_cast<INT>(s * (border + r.left)), static_cast<INT>(s * (top + r.top)),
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
