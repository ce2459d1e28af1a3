// zephlume-preview-host.exe: stands in for the Display control panel in the
// Windows tests. It opens a plain window (160 x 120 at 100, 100 on the
// screen, grey) and prints its handle in decimal on standard output. Then
// it reads lines on standard input: "child" prints the size of the child
// window a preview made in it ("child 160x120", or "child none"); any other
// line, or the end of the input, destroys the window and ends the program,
// as the control panel does to the preview's window when the user picks
// another saver. "zephlume.scr /p HANDLE" draws into it; "/c:HANDLE" makes
// it the owner of the options dialog.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HWND window = nullptr;

DWORD WINAPI wait_for_line(LPVOID) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "child", 5) == 0) {
        HWND child = GetWindow(window, GW_CHILD);
        RECT r{};
        if (child && GetClientRect(child, &r)) {
            std::printf("child %ldx%ld\n", r.right - r.left, r.bottom - r.top);
        } else {
            std::printf("child none\n");
        }
        std::fflush(stdout);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int main() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "ZephlumePreviewHost";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "Preview host",
                             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 160, 120, nullptr,
                             nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    CreateThread(nullptr, 0, wait_for_line, nullptr, 0, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
