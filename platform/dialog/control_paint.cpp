// How each kind of control looks: the dialog manager calls paint_control for
// every visible control when it repaints a dialog.
#include "platform/dialog/dialog.h"

namespace w16::dlg {

namespace {

// The symbols of message boxes, drawn rather than stored: a disc of colour
// with a sign on it.
void paint_symbol(ui::Canvas& canvas, int x, int y, UINT symbol) {
    const int size = 32;
    ui::Colour disc = ui::kWhite, ink = ui::kBlue;
    const char* sign = "i";
    // Only the symbol bits of the message box type count here, so button choices in the lower bits
    // don't matter. Values without a case keep the white disc with a blue "i".
    switch (symbol & 0x00F0) {
        case MB_ICONHAND:
            disc = ui::kRed;
            ink = ui::kWhite;
            sign = nullptr;
            break;
        case MB_ICONQUESTION:
            sign = "?";
            break;
        case MB_ICONEXCLAMATION:
            disc = ui::kYellow;
            ink = ui::kBlack;
            sign = "!";
            break;
        default:
            break;
    }
    const int r = size / 2 - 1;
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx) {
            // The centre of a 32-pixel square lies between pixels 15 and 16, so offsets are
            // doubled to stay whole and the squared radius is multiplied by 4. With r = 15 the
            // bound is 900: column 0 gives 31 * 31 = 961 and stays unpainted, while column 1 in a
            // middle row gives 29 * 29 + 1 = 842, above 784, and is rim.
            int ex = 2 * dx - (size - 1), ey = 2 * dy - (size - 1);
            int d2 = ex * ex + ey * ey;
            if (d2 <= 4 * r * r) {
                bool rim = d2 > 4 * (r - 1) * (r - 1);
                canvas.pixel(x + dx, y + dy, rim ? ui::kBlack : disc);
            }
        }
    if (!sign) {
        // A white cross on the red disc: stop.
        for (int i = 9; i < size - 9; ++i)
            for (int t = -1; t <= 1; ++t) {
                // Each stroke is three pixels wide, and the second mirrors the first: at i = 9
                // they are centred on columns 9 and 22.
                canvas.pixel(x + i + t, y + i, ink);
                canvas.pixel(x + size - 1 - i + t, y + i, ink);
            }
        return;
    }
    const ui::Font& font = ui::dialog_font();
    int tw = ui::text_width(sign, false);
    // Bold by drawing twice, one pixel apart.
    int tx = x + (size - tw) / 2 - 1, ty = y + (size - font.height()) / 2;
    canvas.text(tx, ty, sign, ink);
    canvas.text(tx + 1, ty, sign, ink);
}

}  // namespace

// Copies the control's state into a look for the matching ui painter. Text, enabled and focused
// come from the caller, as the record doesn't hold them for every kind.
void paint_control(ui::Canvas& canvas, const Control& c, const RECT& r, const std::string& text,
                   bool enabled, bool focused, bool default_look) {
    switch (c.kind) {
        case ControlKind::push_button: {
            ui::ButtonLook look;
            look.pressed = c.pressed;
            look.is_default = default_look;
            look.focused = focused;
            look.enabled = enabled;
            ui::paint_push_button(canvas, r, text, look);
            break;
        }
        case ControlKind::check_box: {
            ui::CheckLook look;
            look.checked = c.check == BST_CHECKED;
            look.focused = focused;
            look.enabled = enabled;
            look.pressed = c.pressed;
            look.text_left = (c.style & BS_LEFTTEXT) != 0;
            ui::paint_check_box(canvas, r, text, look);
            break;
        }
        case ControlKind::static_text:
            // SS_CENTER is one value of the low four bits, not a flag: SS_ICON (3) contains the
            // same bit, hence the comparison. Prefix handling of "&" is on unless SS_NOPREFIX is
            // set.
            ui::paint_static_text(canvas, r, text, enabled, !(c.style & SS_NOPREFIX),
                                  (c.style & 0x0F) == SS_CENTER);
            break;
        // A loaded image wins over a message box symbol, and a control with neither paints
        // nothing.
        case ControlKind::icon:
            // An icon shows at its own size from the control's corner.
            if (c.icon)
                ui::paint_icon(canvas, r.left, r.top, c.icon->width, c.icon->height, c.icon->pixels,
                               c.icon->mask);
            else if (c.symbol)
                paint_symbol(canvas, r.left, r.top, c.symbol);
            break;
        case ControlKind::edit: {
            ui::EditLook look;
            look.focused = focused;
            look.enabled = enabled;
            look.password_char = c.password_char;
            // Caret and selection index the record's text, so the text passed in must equal it.
            look.caret = c.caret;
            look.sel_start = c.sel_start;
            look.sel_end = c.sel_end;
            ui::paint_edit(canvas, r, text, look);
            break;
        }
    }
}

void load_icon_image(Control& control, HINSTANCE instance, const char* name) {
    // Only a pointer is kept, so the image has to outlive the control.
    control.icon = icon_image(LoadIcon(instance, name));
}

}  // namespace w16::dlg
