// The services of our Windows-3.1-style platform layer, as the rest of the
// program calls them: KERNEL (profile, trace-file primitives, clocks,
// environment), USER (window classes, windows, the message queue, dialogs,
// cursor, message boxes) and GDI (device contexts, logical palettes, pixels).
//
// Everything lives in namespace w16. The names, argument orders and widths
// follow the 16-bit originals the program was written against (16-bit signed
// ints, 16-bit window handles, 32-bit LPARAM), with one change for a 64-bit
// host: values that hold pointers (GWL_WNDPROC, a window's extra bytes at
// offset 0, a creation parameter) are LONG_PTR, wide enough for a pointer.
//
// Which display the GDI functions draw on (the emulated vga256, truecolour or
// vga16 screen) and which backend shows it (headless or SDL2) is chosen at run
// time; see platform/display.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace w16 {

// ---------------------------------------------------------------- basic types
using BOOL = int16_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using INT = int16_t;
using LONG = int32_t;
using LONG_PTR = intptr_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using HFILE = int16_t;

// Handles are 16-bit numbers; 0 is "none". One type serves every kind, as
// GDI objects are passed around as HGDIOBJ anyway.
using HANDLE = uint16_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HPALETTE = HANDLE;
using HBRUSH = HANDLE;
using HFONT = HANDLE;
using HPEN = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HINSTANCE = HANDLE;
using HMENU = HANDLE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    INT x;
    INT y;
};

struct RECT {
    INT left;
    INT top;
    INT right;
    INT bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A logical palette record. The original is a variable-length record; ours
// has room for the most entries any display takes, palNumEntries says how
// many are used.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

// ------------------------------------------------------------ small helpers
constexpr WORD LOWORD(DWORD v) {
    return static_cast<WORD>(v & 0xFFFFu);
}
constexpr WORD HIWORD(DWORD v) {
    return static_cast<WORD>((v >> 16) & 0xFFFFu);
}
constexpr BYTE LOBYTE(WORD v) {
    return static_cast<BYTE>(v & 0xFFu);
}
constexpr BYTE HIBYTE(WORD v) {
    return static_cast<BYTE>((v >> 8) & 0xFFu);
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) {
    return 0x02000000u | RGB(r, g, b);
}
constexpr COLORREF PALETTEINDEX(WORD i) {
    return 0x01000000u | i;
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// Resource names given by number travel in a name pointer, as on Windows.
// Windows makes the pointer from the number itself and tells it from a text
// by its value (below 0x10000), which only works where nothing lives at low
// addresses: WebAssembly puts its static data at 1024, and a class name there
// was taken for a number. Here a number points into a block of address space
// reserved for the purpose, where no text can lie, on every host.
extern char int_resource_names[0x10000];
constexpr const char* MAKEINTRESOURCE(WORD id) {
    return int_resource_names + id;
}
inline bool IS_INTRESOURCE(const char* name) {
    // Below the block, the difference wraps round to a large number.
    return reinterpret_cast<uintptr_t>(name) - reinterpret_cast<uintptr_t>(int_resource_names) <=
           0xFFFFu;
}
// The number of a name for which IS_INTRESOURCE holds.
inline WORD INTRESOURCE_ID(const char* name) {
    return static_cast<WORD>(reinterpret_cast<uintptr_t>(name) -
                             reinterpret_cast<uintptr_t>(int_resource_names));
}

// ------------------------------------------------------------------ messages
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_USER = 0x0400;

// System commands (wParam of WM_SYSCOMMAND, low four bits masked off).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_SCREENSAVE = 0xF140;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Mouse key-state flags (wParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// ---------------------------------------------------------- virtual keys
constexpr WPARAM VK_LBUTTON = 0x01;
constexpr WPARAM VK_RBUTTON = 0x02;
constexpr WPARAM VK_CANCEL = 0x03;
constexpr WPARAM VK_MBUTTON = 0x04;
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_CLEAR = 0x0C;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;  // Alt
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_CAPITAL = 0x14;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_SELECT = 0x29;
constexpr WPARAM VK_PRINT = 0x2A;
constexpr WPARAM VK_SNAPSHOT = 0x2C;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.
constexpr WPARAM VK_NUMPAD0 = 0x60;
constexpr WPARAM VK_MULTIPLY = 0x6A;
constexpr WPARAM VK_ADD = 0x6B;
constexpr WPARAM VK_SEPARATOR = 0x6C;
constexpr WPARAM VK_SUBTRACT = 0x6D;
constexpr WPARAM VK_DECIMAL = 0x6E;
constexpr WPARAM VK_DIVIDE = 0x6F;
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F2 = 0x71;
constexpr WPARAM VK_F3 = 0x72;
constexpr WPARAM VK_F4 = 0x73;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_F6 = 0x75;
constexpr WPARAM VK_F7 = 0x76;
constexpr WPARAM VK_F8 = 0x77;
constexpr WPARAM VK_F9 = 0x78;
constexpr WPARAM VK_F10 = 0x79;
constexpr WPARAM VK_F11 = 0x7A;
constexpr WPARAM VK_F12 = 0x7B;
constexpr WPARAM VK_NUMLOCK = 0x90;
constexpr WPARAM VK_SCROLL = 0x91;
// The punctuation keys, by their place on the US keyboard.
constexpr WPARAM VK_OEM_1 = 0xBA;       // ; and :
constexpr WPARAM VK_OEM_PLUS = 0xBB;    // = and +
constexpr WPARAM VK_OEM_COMMA = 0xBC;   // , and <
constexpr WPARAM VK_OEM_MINUS = 0xBD;   // - and _
constexpr WPARAM VK_OEM_PERIOD = 0xBE;  // . and >
constexpr WPARAM VK_OEM_2 = 0xBF;       // / and ?
constexpr WPARAM VK_OEM_3 = 0xC0;       // ` and ~
constexpr WPARAM VK_OEM_4 = 0xDB;       // [ and {
constexpr WPARAM VK_OEM_5 = 0xDC;       // \ and |
constexpr WPARAM VK_OEM_6 = 0xDD;       // ] and }
constexpr WPARAM VK_OEM_7 = 0xDE;       // ' and "
constexpr WPARAM VK_OEM_8 = 0xDF;       // a character key of another layout's own
constexpr WPARAM VK_OEM_102 = 0xE2;     // the extra key beside left Shift

// ---------------------------------------------------------- window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

constexpr INT CW_USEDEFAULT = static_cast<INT>(0x8000);

// GetWindowLong / SetWindowLong indices; non-negative indices address the
// window's extra bytes.
constexpr INT GWL_WNDPROC = -4;
constexpr INT GWL_STYLE = -16;
constexpr INT GWL_EXSTYLE = -20;
constexpr INT GWL_ID = -12;
constexpr INT DWL_MSGRESULT = 0;

// ShowWindow commands.
constexpr INT SW_HIDE = 0;
constexpr INT SW_SHOWNORMAL = 1;
constexpr INT SW_SHOWMINIMIZED = 2;
constexpr INT SW_SHOWMAXIMIZED = 3;
constexpr INT SW_SHOWNOACTIVATE = 4;
constexpr INT SW_SHOW = 5;
constexpr INT SW_MINIMIZE = 6;
constexpr INT SW_SHOWNA = 8;
constexpr INT SW_RESTORE = 9;

// SetWindowPos.
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFF;    // (HWND)-1
constexpr HWND HWND_NOTOPMOST = 0xFFFE;  // (HWND)-2
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetSystemMetrics.
constexpr INT SM_CXSCREEN = 0;
constexpr INT SM_CYSCREEN = 1;
constexpr INT SM_CXICON = 11;
constexpr INT SM_CYICON = 12;

// --------------------------------------------------------------- resources
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const char* const IDI_HAND = MAKEINTRESOURCE(32513);

// ------------------------------------------------------------ message boxes
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// Dialog and message box results, and the standard control ids.
constexpr INT IDOK = 1;
constexpr INT IDCANCEL = 2;
constexpr INT IDABORT = 3;
constexpr INT IDRETRY = 4;
constexpr INT IDIGNORE = 5;
constexpr INT IDYES = 6;
constexpr INT IDNO = 7;

// Buttons and edit fields.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BN_CLICKED = 0;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;

// ------------------------------------------------------------------- GDI
// GetDeviceCaps indices.
constexpr INT BITSPIXEL = 12;
constexpr INT PLANES = 14;
constexpr INT NUMCOLORS = 24;
constexpr INT HORZRES = 8;
constexpr INT VERTRES = 10;
constexpr INT RASTERCAPS = 38;
constexpr INT SIZEPALETTE = 104;
constexpr INT NUMRESERVED = 106;
constexpr INT COLORRES = 108;
constexpr INT RC_PALETTE = 0x0100;

constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// Drawing modes of SetROP2.
constexpr INT R2_BLACK = 1;
constexpr INT R2_NOT = 6;
constexpr INT R2_XORPEN = 7;
constexpr INT R2_NOP = 11;
constexpr INT R2_COPYPEN = 13;
constexpr INT R2_WHITE = 16;

// Stock objects.
constexpr INT WHITE_BRUSH = 0;
constexpr INT LTGRAY_BRUSH = 1;
constexpr INT GRAY_BRUSH = 2;
constexpr INT DKGRAY_BRUSH = 3;
constexpr INT BLACK_BRUSH = 4;
constexpr INT NULL_BRUSH = 5;
constexpr INT WHITE_PEN = 6;
constexpr INT BLACK_PEN = 7;
constexpr INT SYSTEM_FONT = 13;
constexpr INT DEFAULT_PALETTE = 15;

// ------------------------------------------------------------------ KERNEL
constexpr HFILE HFILE_ERROR = -1;
constexpr INT OF_READ = 0x0000;
constexpr INT OF_WRITE = 0x0001;
constexpr INT OF_READWRITE = 0x0002;
constexpr INT FILE_BEGIN = 0;
constexpr INT FILE_CURRENT = 1;
constexpr INT FILE_END = 2;

// Private-profile service. The file named by a bare name ("control.ini")
// lives in $XDG_CONFIG_HOME/zephlume/ (default ~/.config/zephlume/). Every
// write replaces the file atomically; a garbled or unreadable file reads as
// missing keys and is never made worse.
INT GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, INT size, const char* file);
// value null removes the key; section, key and value all null flush the cache.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// Trace-file primitives over the host's files. Paths are DOS style
// (backslashes become "/"). Files are opened without following symbolic
// links and created owner-only; a link or a file of another user cannot be
// opened.
HFILE _lopen(const char* path, INT mode);
HFILE _lcreat(const char* path, INT attributes);
LONG _llseek(HFILE file, LONG offset, INT origin);
UINT _lwrite(HFILE file, const void* data, UINT count);
HFILE _lclose(HFILE file);

// The C run-time's file services the program uses, with the same mapping.
bool file_exists(const char* path);
bool rename_file(const char* from, const char* to);
bool remove_file(const char* path);

// Environment variables (null when unset).
const char* get_env(const char* name);

// Calendar clock: seconds since 1970 (the C library's time), and the local
// broken-down time of such a value.
int32_t calendar_time();
struct LocalTime {
    int16_t year, month, day, hour, minute, second;  // month 1..12
};
LocalTime local_time(int32_t seconds);

// Processor clock: ticks of 1/18.2 s since program start (the C library's
// clock with CLK_TCK 18.2). clock_ms is trunc(ticks * 54.945054945).
int32_t clock_ticks();
int32_t clock_ms();
// Called by loops that wait on the processor clock: the real clock lets the
// host rest a little (never past the next tick, back at once when input
// arrives); a virtual clock moves on by one tick.
void clock_idle();
// Called by loops that poll the clock without ever waiting (a finished
// picture whose colours rotate on every call): the real clock ignores it, so
// such a loop runs as fast as it can; a virtual clock moves on by one tick,
// so the loop's minute passes where no real time does.
void clock_spin();
// Rests until the clock reaches `ticks` (at most about a day ahead) or host
// input arrives, presenting frames on the way when something changed; a
// virtual clock moves on by one tick, as clock_idle.
void clock_idle_until(int32_t ticks);
// Paces palette changes to the frames shown. True when a change of the
// hardware palette made now would be seen in a frame of its own: the last
// change has been presented (on a display that never presents, the clock
// has ticked since it). Always true on the virtual clock.
bool palette_frame_free();
// Rests until palette_frame_free() turns true or host input arrives.
void wait_palette_frame();

// Formatting of the platform (at most 1024 characters are written, plus the
// terminating zero): %s takes const char*, %d and %i an int (16-bit value),
// %u an unsigned int, %ld and %li an int32_t, %lu an uint32_t, %x / %X /
// %lx / %lX hex, %c a character, %% a percent sign; flags "-", "0", width
// and precision as wvsprintf has them. Returns the number of characters.
INT wvsprintf(char* out, const char* format, va_list args);
INT wsprintf(char* out, const char* format, ...);

// Version 3.10 (low byte 3, high byte of the low word 10).
DWORD GetVersion();
// Plausible figures from the host: percent of free system resources (GFSR_*
// argument) and free memory in bytes.
constexpr UINT GFSR_SYSTEMRESOURCES = 0;
constexpr UINT GFSR_GDIRESOURCES = 1;
constexpr UINT GFSR_USERRESOURCES = 2;
UINT GetFreeSystemResources(UINT kind);
DWORD GetFreeSpace(UINT flags);

// ------------------------------------------------------------------- USER
ATOM RegisterClass(const WNDCLASS* cls);
BOOL GetClassInfo(HINSTANCE instance, const char* class_name, WNDCLASS* out);
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, INT x,
                    INT y, INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance,
                    LONG_PTR param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LONG_PTR GetWindowLong(HWND hwnd, INT index);
LONG_PTR SetWindowLong(HWND hwnd, INT index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL ShowWindow(HWND hwnd, INT command);
BOOL IsWindowVisible(HWND hwnd);
void UpdateWindow(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
// Finds a window by class (and title when one is given) among this process's
// windows and those of other Zephlume processes of this user on this machine.
HWND FindWindow(const char* class_name, const char* title);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetParent(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
void SetWindowText(HWND hwnd, const char* text);
INT GetWindowText(HWND hwnd, char* buffer, INT size);

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(INT exit_code);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

INT GetSystemMetrics(INT index);
INT LoadString(HINSTANCE instance, UINT id, char* buffer, INT size);
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);  // 0 hides the cursor
BOOL GetCursorPos(POINT* point);
void MessageBeep(UINT type);
INT MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Messages whose lParam stands for a pointer (WM_NCCREATE and WM_CREATE: the
// CREATESTRUCT; WM_SETTEXT and WM_GETTEXT: the text) carry a 32-bit token of
// it, as a 64-bit pointer does not fit an LPARAM. lparam_from_pointer makes a
// token (0 for a null pointer), pointer_from_lparam turns it back; a token
// stays good for the next 4096 tokens made, which covers any message sent.
LPARAM lparam_from_pointer(const void* pointer);
void* pointer_from_lparam(LPARAM token);

struct CREATESTRUCT {
    LONG_PTR lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    INT cy;
    INT cx;
    INT y;
    INT x;
    DWORD style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

// State of a key as of the input message last taken from the queue: bit 15
// set while it is down (VK_SHIFT, VK_CONTROL and VK_MENU follow the modifier
// state of that message).
INT GetKeyState(INT vk);

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// Walks the z-order: siblings top to bottom (GW_HWNDNEXT), the first child.
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
INT GetDlgCtrlID(HWND hwnd);
BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint);
void ClientToScreen(HWND hwnd, POINT* point);
void ScreenToClient(HWND hwnd, POINT* point);
HWND WindowFromPoint(POINT point);
constexpr INT GWL_HINSTANCE = -6;
constexpr INT GWL_HWNDPARENT = -8;

// Dialogs: templates come from the resource table (resources/).
INT DialogBox(HINSTANCE instance, const char* template_name, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, INT result);
HWND GetDlgItem(HWND dialog, INT id);
INT GetDlgItemText(HWND dialog, INT id, char* buffer, INT size);
void SetDlgItemText(HWND dialog, INT id, const char* text);
void CheckDlgButton(HWND dialog, INT id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, INT id);
LRESULT SendDlgItemMessage(HWND dialog, INT id, UINT message, WPARAM wparam, LPARAM lparam);

// -------------------------------------------------------------------- GDI
HDC GetDC(HWND hwnd);  // 0: the whole screen
INT ReleaseDC(HWND hwnd, HDC hdc);
BOOL DeleteDC(HDC hdc);
INT GetDeviceCaps(HDC hdc, INT index);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL force_background);
UINT RealizePalette(HDC hdc);
BOOL UnrealizeObject(HGDIOBJ object);
void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetPixel(HDC hdc, INT x, INT y, COLORREF colour);
COLORREF GetPixel(HDC hdc, INT x, INT y);
INT SetROP2(HDC hdc, INT mode);
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
HBRUSH CreateSolidBrush(COLORREF colour);
HGDIOBJ GetStockObject(INT index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);

}  // namespace w16
