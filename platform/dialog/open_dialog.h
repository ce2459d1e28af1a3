// The dialog manager's record of an open dialog, shared by its sources:
// manager.cpp (DialogBox and its modal loop, the dialog window's default
// processing), dialog_keys.cpp (keyboard navigation: Tab, Enter, Esc, "&"
// mnemonics) and dialog_screen.cpp (where a dialog goes and how large it is
// there, and its picture on the screen or on a surface of its own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/win16.h"

namespace w16::dlg {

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

// The open dialogs, innermost last.
extern std::vector<OpenDialog*> g_open;
OpenDialog* find_open(HWND hwnd);
// The open dialog a window belongs to (the dialog itself or a control).
OpenDialog* dialog_of(HWND hwnd);
bool is_push(const Control* c);

// Where a dialog goes (dialog_screen.cpp): over the screen, or (false) on a
// surface of its own.
bool on_screen_for(HWND owner);
// Sizes and places d for its template, owner and screen, and makes its
// picture; returns where the client area starts in the picture's pixels.
POINT place_dialog(OpenDialog& d, HWND owner);
// Keeps the screen pixels the dialog is about to cover, and puts them back.
void save_under(OpenDialog& d);
void restore_under(OpenDialog& d);
// Paints the dialog whole into its picture and shows what changed.
void compose(OpenDialog& d);

// Keyboard navigation (dialog_keys.cpp).
std::vector<HWND> tab_stops(const OpenDialog& d);
HWND control_by_id(const OpenDialog& d, INT id);
void send_command(OpenDialog& d, INT id, HWND control);
// The keyboard and mouse rules of a dialog, before a message reaches its
// window: true when the message was used up here.
bool dialog_message(OpenDialog& d, const MSG& msg);

}  // namespace w16::dlg
