// Where a dialog goes and how its picture reaches the screen. A dialog is
// repainted whole into its own picture; drawn over the screen, only the
// pixels that differ from what the screen shows are written, and the pixels
// it covers are saved first and put back when it closes, exactly; else the
// picture goes to a surface of its own through the backend.
//
// On a screen much larger than 640 x 480 a dialog drawn over it is laid out
// as on a screen `dialog_scale` times smaller, and each pixel of its picture
// covers a square of that many screen pixels; its windows take the screen
// rectangles so covered, so the mouse finds its controls where they show.
#include <algorithm>

#include "platform/dialog/open_dialog.h"
#include "platform/gdi/dialog_scale.h"
#include "platform/gdi/state.h"
#include "platform/user/state.h"

namespace w16::dlg {

namespace {

uint32_t g_next_surface = 1;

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

}  // namespace

void save_under(OpenDialog& d) {
    d.under.assign(static_cast<size_t>(d.w) * d.h, 0);
    for_visible_rows(d,
                     [&](INT x, INT y, int n, size_t i) { screen_read_row(x, y, n, &d.under[i]); });
}

void restore_under(OpenDialog& d) {
    put_on_screen(d, d.under);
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

POINT place_dialog(OpenDialog& d, HWND owner_top) {
    // Size and place: dialog units of the template, the frame around them,
    // relative to the owner, kept on the screen. All of it in the picture's
    // pixels, on a screen `scale` times smaller than the one it is drawn on.
    const int s = d.own_surface ? 1 : dialog_scale(g_screen.width, g_screen.height);
    const int screen_w = g_screen.width / s, screen_h = g_screen.height / s;
    RECT client = dialog_units_to_pixels(d.tmpl->x, d.tmpl->y, d.tmpl->cx, d.tmpl->cy);
    int border = ui::dialog_border();
    bool caption = (d.tmpl->style & WS_CAPTION) == WS_CAPTION;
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
    if (d.tmpl->style & DS_CENTER) {
        x = (screen_w - w) / 2;
        y = (screen_h - h) / 2;
    }
    d.scale = s;
    d.x = s * std::max(0, std::min(x, screen_w - w));
    d.y = s * std::max(0, std::min(y, screen_h - h));
    d.w = s * w;
    d.h = s * h;
    d.picture = ui::Canvas(w, h);
    if (d.own_surface) d.surface_id = g_next_surface++;
    return POINT{static_cast<INT>(border), static_cast<INT>(top)};
}

// --------------------------------------------------------------- painting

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

}  // namespace w16::dlg
