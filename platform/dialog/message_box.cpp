// The real message box: a small modal dialog laid out for its text, with the
// symbol its type asks for and its row of buttons. MessageBox records every
// call (platform/message_box.h) and hands it here to be shown.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/gdi/state.h"
#include "platform/user/message_box.h"

namespace w16::dlg {

namespace {

// The symbol and the text take ids of their own, apart from the button ids, because box_proc tells
// buttons from other controls by id alone.
constexpr INT kSymbolId = 0x7F00;
constexpr INT kTextId = 0x7F01;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_RETRYCANCEL = 0x0005;

struct Button {
    INT id;
    const char* text;
};

// The order is the order on screen from left to right, and the default button bits of the type
// count along it. An unknown type gets a lone OK, so the list is never empty; show_message_box
// relies on that when it takes size() - 1.
std::vector<Button> buttons_for(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

// Lives on the stack of show_message_box for as long as its dialog runs. A zero hwnd means that no
// window has claimed it yet.
struct Box {
    HWND hwnd = 0;
    UINT type = 0;
    std::vector<Button> buttons;
};
std::vector<Box*> g_boxes;  // the boxes open, innermost last

Box* box_of(HWND hwnd) {
    for (Box* b : g_boxes)
        if (b->hwnd == hwnd) return b;
    return nullptr;
}

// Serves every open box. WM_INITDIALOG ties the new window to its Box, and later messages find
// that Box again by window handle.
BOOL box_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // The template carries no pointer to its Box, so the search runs from the innermost end
        // for the one still without a window. Boxes further out already have theirs.
        for (auto it = g_boxes.rbegin(); it != g_boxes.rend(); ++it)
            if ((*it)->hwnd == 0) {
                (*it)->hwnd = dlg;
                if (Control* c = control_of(GetDlgItem(dlg, kSymbolId)))
                    c->symbol = (*it)->type & MB_ICONMASK;
                break;
            }
        return TRUE;
    }
    Box* box = box_of(dlg);
    // Messages that arrive before WM_INITDIALOG has set the handle find no box and are left to the
    // dialog manager.
    if (!box || message != WM_COMMAND) return FALSE;
    INT id = static_cast<INT>(wparam);
    bool known = std::any_of(box->buttons.begin(), box->buttons.end(),
                             [&](const Button& b) { return b.id == id; });
    // With a lone OK, IDCANCEL becomes IDOK. A Yes/No box has two buttons and no IDCANCEL, so the
    // id stays unknown and the box stays open until a button is chosen.
    if (!known && id == IDCANCEL && box->buttons.size() == 1) {
        // Escape or closing a box with one button is that button.
        id = box->buttons.front().id;
        known = true;
    }
    if (known) EndDialog(dlg, id);
    return TRUE;
}

}  // namespace

// Measures the text in pixels, converts to dialog units, builds the template and blocks until a
// button ends the dialog; the result is that button's id.
INT show_message_box(HWND owner, const char* text, const char* caption, UINT type) {
    ensure_display();
    DialogBaseUnits base = dialog_base_units();
    // Both conversions round up so that nothing measured in pixels is cut off. With base.x 8, 33
    // pixels are 16.5 units and become 17.
    auto du_x = [&](int px) { return static_cast<INT>((px * 4 + base.x - 1) / base.x); };
    auto du_y = [&](int px) { return static_cast<INT>((px * 8 + base.y - 1) / base.y); };

    Box box;
    box.type = type;
    box.buttons = buttons_for(type);
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";

    const int max_text = std::max(64 * base.x, 100);
    int text_px = 0;
    std::vector<std::string_view> lines =
        ui::wrap_text(body, std::min(max_text, g_screen.width - 100), false);
    for (std::string_view line : lines) text_px = std::max(text_px, ui::text_width(line, false));
    int text_h_px = static_cast<int>(lines.size()) * ui::dialog_font().height();

    const INT margin = 8, gap = 8, button_w = 40, button_h = 14;
    bool symbol = (type & MB_ICONMASK) != 0;
    INT symbol_w = symbol ? du_x(32) : 0, symbol_h = symbol ? du_y(32) : 0;
    INT text_x = static_cast<INT>(margin + (symbol ? symbol_w + gap : 0));
    INT text_w = static_cast<INT>(du_x(text_px) + 1), text_h = du_y(text_h_px);
    // Centres a short text beside the symbol; the max keeps a text taller than the symbol at the
    // top margin. A symbol 16 units high and a text of 8 give 8 + 4 = 12.
    INT text_y = static_cast<INT>(margin + std::max(0, (symbol_h - text_h) / 2));
    INT row_y = static_cast<INT>(margin + std::max(symbol_h, text_h) + gap);
    INT n = static_cast<INT>(box.buttons.size());
    INT row_w = static_cast<INT>(n * button_w + (n - 1) * gap);
    INT cx = static_cast<INT>(std::max<int>(text_x + text_w + margin, row_w + 2 * margin));
    INT cy = static_cast<INT>(row_y + button_h + margin - 2);

    std::vector<DialogItem> items;
    if (symbol)
        items.push_back({kStaticClass, kSymbolId, "", margin, margin, symbol_w, symbol_h, SS_ICON});
    items.push_back({kStaticClass, kTextId, body.c_str(), text_x, text_y, text_w, text_h,
                     SS_LEFT | SS_NOPREFIX});
    // The bits hold a zero-based index: 0x0100 picks the second button. An index past the end
    // falls back to the last one, so 0x0200 on Yes/No picks No.
    size_t default_index = std::min<size_t>(((type & MB_DEFMASK) >> 8), box.buttons.size() - 1);
    INT bx = static_cast<INT>((cx - row_w) / 2);
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        DWORD style = WS_TABSTOP | (i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Positions are fixed here, so the reordering below changes the tab order but not where a
        // button appears.
        items.push_back({kButtonClass, box.buttons[i].id, box.buttons[i].text,
                         static_cast<INT>(bx + static_cast<INT>(i) * (button_w + gap)), row_y,
                         button_w, button_h, style});
    }
    // The default button goes first in the tab order, so it starts with the focus.
    if (default_index > 0) {
        // Skips the text and, if present, the symbol, which were pushed before the buttons. With
        // default_index 2, Abort, Retry, Ignore become Ignore, Abort, Retry.
        size_t first = symbol ? 2 : 1;
        std::rotate(items.begin() + first, items.begin() + first + default_index,
                    items.begin() + first + default_index + 1);
    }
    DialogTemplate tmpl{
        "", WS_POPUP | DS_MODALFRAME | WS_CAPTION | DS_CENTER, 0, 0, cx, cy, title.c_str(), items};
    // Must come before the dialog is created, since WM_INITDIALOG looks for the box in this list.
    g_boxes.push_back(&box);
    INT result = DialogBoxIndirect(0, &tmpl, owner, box_proc);
    // The list holds a pointer to a local, so it has to go before this function returns.
    g_boxes.erase(std::find(g_boxes.begin(), g_boxes.end(), &box));
    return result;
}

void use_dialog_message_boxes() {
    set_message_box_show(show_message_box);
}

}  // namespace w16::dlg
