/*
 * Wraps system windows in objects and turns their messages into virtual calls. A constructor
 * resets the shared window_params, derived constructors adjust it and create reads it, so another
 * window must not be constructed between those steps. After creation, create swaps in
 * framework_proc and stores the object pointer in the window's extra bytes. Messages then go
 * through framework_proc to dispatch, which picks a handler; a zero answer sends the message on to
 * old_proc.
 */
#include "shell/window.h"

#include "colour/surface.h"
#include "shell/app.h"

using namespace w16;

WindowParams window_params;

Window::Window(const char* class_name) {
    hwnd = 0;
    WindowParams& p = window_params;
    p.cls.lpszClassName = class_name ? class_name : default_window_class;
    p.cls.style = CS_HREDRAW | CS_VREDRAW;
    // The framework procedure goes in only by subclassing after creation.
    p.cls.lpfnWndProc = DefWindowProc;
    p.cls.cbClsExtra = 0;
    p.cls.cbWndExtra = 4;
    p.cls.hInstance = app.instance;
    p.cls.hIcon = 0;
    p.cls.hCursor = LoadCursor(0, IDC_ARROW);
    p.cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    p.cls.lpszMenuName = nullptr;
    p.title = nullptr;
    p.style = 0;
    p.ex_style = 0;
    // CW_USEDEFAULT in left alone tells create that no rectangle was given, so a derived
    // constructor that wants a position must set all four edges.
    p.left = p.top = p.right = p.bottom = CW_USEDEFAULT;
    p.parent = nullptr;
    p.menu = 0;
    p.param = 0;
}

void Window::destroy() {
    DestroyWindow(hwnd);
}

BOOL Window::on_activate(WPARAM, WORD) {
    return 0;
}
BOOL Window::on_close() {
    return 0;
}
BOOL Window::on_enable(WPARAM) {
    return 0;
}
BOOL Window::on_set_focus(Window*) {
    return 0;
}
BOOL Window::on_key(MessageRecord&) {
    return 0;
}
BOOL Window::on_kill_focus(Window*) {
    return 0;
}
BOOL Window::on_init_menu(HMENU) {
    return 0;
}
BOOL Window::on_menu_select(WPARAM, WORD) {
    return 0;
}
BOOL Window::on_mouse(UINT, POINT, WPARAM) {
    return 0;
}
BOOL Window::on_move(POINT) {
    return 0;
}
BOOL Window::on_paint() {
    return 0;
}
BOOL Window::can_close() {
    return 1;
}
BOOL Window::on_size(const RECT&, WPARAM) {
    return 0;
}
BOOL Window::on_timer(WPARAM) {
    return 0;
}
BOOL Window::on_other(MessageRecord&) {
    return 0;
}
BOOL Window::on_command(WPARAM, WORD) {
    return 0;
}

namespace {

// The low word is x and the high word y: 0x00300040 gives x = 64, y = 48.
POINT point_of(LPARAM lparam) {
    const auto bits = static_cast<DWORD>(lparam);
    return POINT{static_cast<INT>(LOWORD(bits)), static_cast<INT>(HIWORD(bits))};
}

}  // namespace

BOOL Window::dispatch(MessageRecord& r) {
    const auto lbits = static_cast<DWORD>(r.lParam);
    switch (r.message) {
        case WM_DESTROY:
            // Destroying a window served by this dispatch ends the message loop; the zero answer
            // still passes the message to the previous procedure.
            PostQuitMessage(0);
            return 0;
        case WM_MOVE:
            return on_move(point_of(r.lParam));
        case WM_SIZE: {
            // Only left and top are kept from the query; the message carries the new size.
            RECT client = client_rect(hwnd);
            client.right = static_cast<INT>(client.left + LOWORD(lbits));
            client.bottom = static_cast<INT>(client.top + HIWORD(lbits));
            return on_size(client, r.wParam);
        }
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
            return on_activate(r.wParam, HIWORD(lbits));
        case WM_SETFOCUS:
            return on_set_focus(of(static_cast<HWND>(r.wParam)));
        case WM_KILLFOCUS:
            return on_kill_focus(of(static_cast<HWND>(r.wParam)));
        case WM_ENABLE:
            return on_enable(r.wParam);
        case WM_PAINT:
            return on_paint();
        case WM_CLOSE:
            return on_close();
        case WM_SYSCOLORCHANGE:
        case WM_NCACTIVATE:
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_DEADCHAR:
        case WM_SYSKEYDOWN:
            return on_key(r);
        case WM_COMMAND:
            return on_command(r.wParam, HIWORD(lbits));
        case WM_SYSCOMMAND: {
            // The system uses the low four bits itself, so they are masked off before comparing:
            // 0xF063 becomes 0xF060, SC_CLOSE. Answering 1 keeps both commands from the default
            // procedure, which would start a screen saver or close the window.
            const WPARAM command = r.wParam & 0xFFF0u;
            if (command == SC_SCREENSAVE || command == SC_CLOSE) return 1;
            return on_command(r.wParam, 0);
        }
        case WM_TIMER:
            return on_timer(r.wParam);
        case WM_INITMENU:
            return on_init_menu(static_cast<HMENU>(r.wParam));
        case WM_MENUSELECT:
            return on_menu_select(r.wParam, LOWORD(lbits));
        default:
            if (r.message >= WM_MOUSEMOVE && r.message <= WM_MBUTTONDBLCLK) {
                return on_mouse(r.message, point_of(r.lParam), r.wParam);
            }
            return on_other(r);
    }
}

bool Window::create(const char* title) {
    WindowParams& p = window_params;
    if (title) p.title = title;
    WNDCLASS known{};
    // A class already registered under this name is used as it stands; the style, icon and cursor
    // in cls then have no effect.
    if (!GetClassInfo(app.instance, p.cls.lpszClassName, &known) &&
        !GetClassInfo(0, p.cls.lpszClassName, &known)) {
        RegisterClass(&p.cls);
    }
    // Without a rectangle of its own the window gets the system's.
    const bool system_places = p.left == CW_USEDEFAULT;
    // Both edges count, so left = 0 and right = 639 give a width of 640.
    const INT width = system_places ? CW_USEDEFAULT : static_cast<INT>(p.right - p.left + 1);
    const INT height = system_places ? CW_USEDEFAULT : static_cast<INT>(p.bottom - p.top + 1);
    hwnd = CreateWindowEx(p.ex_style, p.cls.lpszClassName, p.title, p.style, p.left, p.top, width,
                          height, p.parent ? p.parent->hwnd : 0, p.menu, app.instance, p.param);
    if (hwnd) {
        // The old procedure must be saved before it is replaced, or framework_proc could not pass
        // messages on. Messages sent during CreateWindowEx itself, such as WM_CREATE, go to the
        // class procedure and do not reach dispatch.
        old_proc = reinterpret_cast<WNDPROC>(GetWindowLong(hwnd, GWL_WNDPROC));
        SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::framework_proc));
        SetWindowLong(hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    }
    return hwnd != 0;
}

Window* Window::of(HWND h) {
    // Only windows running the framework procedure hold an object in their
    // first extra bytes; others (controls, dialogs) may hold anything there.
    if (!h || !IsWindow(h)) return nullptr;
    if (GetWindowLong(h, GWL_WNDPROC) != reinterpret_cast<LONG_PTR>(&Window::framework_proc)) {
        return nullptr;
    }
    return reinterpret_cast<Window*>(GetWindowLong(h, 0));
}

LRESULT Window::framework_proc(HWND h, UINT message, WPARAM wparam, LPARAM lparam) {
    MessageRecord record;
    record.message = message;
    record.wParam = wparam;
    record.lParam = lparam;
    auto* window = reinterpret_cast<Window*>(GetWindowLong(h, 0));
    // Extra bytes start as zero, so a message arriving between the two SetWindowLong calls in
    // create finds no object.
    if (!window) return 0;
    // The object may be deleted by a handler only after its window is gone,
    // so old_proc is read before the handler runs.
    const WNDPROC previous = window->old_proc;
    if (window->dispatch(record)) return record.result;
    return CallWindowProc(previous, h, message, wparam, lparam);
}

MainWindow::MainWindow(const char* class_name) : Window(class_name) {
    WindowParams& p = window_params;
    p.style = WS_OVERLAPPEDWINDOW;
    p.cls.lpszMenuName = "APP_MENU";
    p.cls.hIcon = app.load_icon("APP_ICON");
    if (!p.cls.hIcon) p.cls.hIcon = LoadIcon(0, IDI_APPLICATION);
}

// Answers 1 even when can_close refuses; a zero would pass WM_CLOSE to the default procedure,
// which destroys the window.
BOOL MainWindow::on_close() {
    if (can_close()) destroy();
    return 1;
}

BOOL MainWindow::on_paint() {
    {
        // The inner block ends the surface's life before the handler answers.
        PaintSurface surface(hwnd);
        paint(surface);
    }
    return 1;
}

BOOL MainWindow::on_command(WPARAM id, WORD) {
    if (id != 256) return 0;
    // Sending WM_CLOSE instead of calling destroy means can_close is still asked.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    return 1;
}

BOOL MainWindow::idle() {
    return 0;
}

void MainWindow::paint(PaintSurface&) {}

void show_cursor(bool visible) {
    SetCursor(visible ? LoadCursor(0, IDC_ARROW) : 0);
}

RECT client_rect(HWND h) {
    RECT r{};
    if (h) {
        GetClientRect(h, &r);
    } else {
        // A 640 by 480 screen gives right = 640, exclusive like the edges from GetClientRect.
        r = RECT{0, 0, static_cast<INT>(GetSystemMetrics(SM_CXSCREEN)),
                 static_cast<INT>(GetSystemMetrics(SM_CYSCREEN))};
    }
    return r;
}
