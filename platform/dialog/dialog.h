// Dialog templates and the dialog manager's own exports.
//
// A template is plain constant data (resources/ defines the program's three
// and registers them in the resource table by name): the dialog's frame,
// position and size in dialog units and caption, and its controls in tab
// order. DialogBox (win16.h) builds a real dialog window from it: a popup
// with one child window per control, run by a nested modal loop.
//
// Dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height, so a layout keeps
// its proportions whatever font the host has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dialog/resource_table.h"
#include "platform/dialog/ui_draw.h"
#include "platform/win16.h"

namespace w16 {

// Dialog frame styles.
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_CENTER = 0x00000800;  // in the middle of the screen, wherever the owner is

// Button styles (the low four bits are the button's kind).
constexpr DWORD BS_PUSHBUTTON = 0x00000000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
constexpr DWORD BS_CHECKBOX = 0x00000002;
constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
constexpr DWORD BS_LEFTTEXT = 0x00000020;
constexpr DWORD BS_TYPEMASK = 0x0000000F;

// Static control styles.
constexpr DWORD SS_LEFT = 0x00000000;
constexpr DWORD SS_CENTER = 0x00000001;
constexpr DWORD SS_ICON = 0x00000003;
constexpr DWORD SS_NOPREFIX = 0x00000080;

// Edit control styles.
constexpr DWORD ES_LEFT = 0x00000000;
constexpr DWORD ES_PASSWORD = 0x00000020;
constexpr DWORD ES_AUTOHSCROLL = 0x00000080;

// Control ids and messages the dialog manager adds.
constexpr INT IDC_STATIC = -1;  // a control nobody asks for by id
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr WORD DC_HASDEFID = 0x534B;     // high word of a DM_GETDEFID answer
constexpr UINT EM_GETSEL = WM_USER + 0;  // edit controls: their own range
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_MAXTEXT = 0x0501;
// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_BUTTON = 0x2000;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;

// The control classes a template names.
inline constexpr const char* kButtonClass = "BUTTON";
inline constexpr const char* kStaticClass = "STATIC";
inline constexpr const char* kEditClass = "EDIT";

// One control of a template. For an icon control (class STATIC, style
// SS_ICON) the text is the icon's resource name.
struct DialogItem {
    const char* class_name;
    INT id;
    const char* text;
    INT x, y, cx, cy;  // dialog units, relative to the dialog's client area
    DWORD style;       // WS_* | the class's own styles; WS_CHILD | WS_VISIBLE implied
};

struct DialogTemplate {
    const char* name;
    DWORD style;       // WS_POPUP | DS_MODALFRAME | WS_CAPTION [| WS_SYSMENU]
    INT x, y, cx, cy;  // dialog units; position relative to the owner's client area
    const char* caption;
    std::span<const DialogItem> items;  // in tab order
};

// DialogBox with a template at hand rather than a resource name.
INT DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc);

// The dialog font's base units in pixels (average character width, height).
struct DialogBaseUnits {
    INT x;
    INT y;
};
DialogBaseUnits dialog_base_units();
// Dialog units to pixels: x * base.x / 4, y * base.y / 8.
RECT dialog_units_to_pixels(INT x, INT y, INT cx, INT cy);

// ------------------------------------------------- for the platform's own code
namespace dlg {

// The kinds of control the dialog manager draws.
enum class ControlKind : uint8_t { push_button, check_box, static_text, icon, edit };

// What a control knows beyond its window (text, position, enabled, visible).
struct Control {
    HWND hwnd = 0;
    ControlKind kind = ControlKind::static_text;
    DWORD style = 0;
    // Buttons and check boxes.
    UINT check = BST_UNCHECKED;
    bool pressed = false;
    // Edit fields: the text (kept equal to the window text), its limit, the
    // mask character, the caret and the selection [sel_start, sel_end).
    std::string text;
    size_t limit = 30000;
    char password_char = 0;
    size_t caret = 0;
    size_t sel_start = 0;
    size_t sel_end = 0;
    // Icons: the image of the icon resource (null: none), or a message-box
    // symbol drawn by the platform (its MB_ICON* value, 0: none).
    const IconImage* icon = nullptr;
    UINT symbol = 0;
};

Control* control_of(HWND hwnd);
Control& add_control(HWND hwnd, ControlKind kind, DWORD style);
void remove_control(HWND hwnd);

// Finds the icon resource of that name and points the control at its image.
void load_icon_image(Control& control, HINSTANCE instance, const char* name);

// The real message box: a small modal dialog with the caption, the symbol,
// the text and the buttons the type asks for. use_dialog_message_boxes()
// makes MessageBox show it (programs call it once; tests that want to see
// boxes too).
INT show_message_box(HWND owner, const char* text, const char* caption, UINT type);
void use_dialog_message_boxes();

// Registers the dialog and control window classes once per display.
void register_classes();
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// A button's click: toggles an automatic check box, tells the dialog.
void click_button(HWND hwnd);
// Tells the control's dialog that a control got the focus, so the focus
// comes back to it when the dialog is active again.
void note_focus(HWND hwnd);
// Tells the control's dialog that a control was pressed with the mouse, so
// a release elsewhere can let it go.
void note_mouse_press(HWND hwnd);
void notify_parent(HWND hwnd, UINT code);

// Paints one control into the dialog's picture.
void paint_control(ui::Canvas& canvas, const Control& control, const RECT& r,
                   const std::string& text, bool enabled, bool focused, bool default_look);

// The window text of any window.
std::string window_text(HWND hwnd);

// Called when an open dialog has nothing left to do, so that a script of
// steps can drive dialogs. Returns true when it made something happen.
using IdleHook = bool (*)(HWND dialog);
void set_idle_hook(IdleHook hook);

// The open dialogs, innermost last, and what can be read of them.
std::vector<HWND> open_dialogs();
const char* dialog_template_name(HWND dialog);
const ui::Canvas* dialog_picture(HWND dialog);
bool dialog_on_screen(HWND dialog);
// How many screen pixels, across and down, a pixel of the picture of the
// dialog a window belongs to takes (1 for a window of no open dialog).
// Window rectangles and mouse positions are in screen pixels.
int pixel_scale(HWND hwnd);

}  // namespace dlg
}  // namespace w16
