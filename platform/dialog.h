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

#include "platform/win16.h"

namespace w16 {

// Dialog frame styles.
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_SYSMODAL = 0x00000002;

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
constexpr UINT EM_GETSEL = WM_USER + 0;  // edit controls: their own range
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_CTLCOLOR = 0x0019;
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

// The dialog font's base units in pixels (average character width, height).
struct DialogBaseUnits {
    INT x;
    INT y;
};
DialogBaseUnits dialog_base_units();
// Dialog units to pixels: x * base.x / 4, y * base.y / 8.
RECT dialog_units_to_pixels(INT x, INT y, INT cx, INT cy);

}  // namespace w16
