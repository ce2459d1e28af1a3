// The renderer's stop request on Windows: a console control handler. Ctrl+C
// and Ctrl+Break count as SIGINT, the console's close, log-off and shut-down
// as SIGTERM. The first is taken; later ones go to the default handler,
// which ends the process.
#include "tools/stop_signals.h"

#include <windows.h>

volatile std::sig_atomic_t stop_signal = 0;

namespace {

BOOL WINAPI on_console_event(DWORD event) {
    if (stop_signal != 0) return FALSE;
    stop_signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    return TRUE;
}

}  // namespace

void catch_stop_signals() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}
