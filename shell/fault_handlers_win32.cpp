// Faults on Windows: an unhandled-exception filter (structured exception
// handling) for the faults a POSIX host reports as SIGSEGV and SIGFPE. It
// appends the trace line with two plain system calls and ends the process
// at once with the same exit code as there.
#include "shell/fault_handlers.h"

#include <windows.h>

#include <cstring>

#include "foundation/trace.h"

namespace fault_handlers {
namespace {

char fault_trace_path[4096];
LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
bool installed = false;

bool is_fault(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK:
            return true;
        default:
            return false;
    }
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* info) {
    if (!is_fault(info->ExceptionRecord->ExceptionCode))
        return previous ? previous(info) : EXCEPTION_CONTINUE_SEARCH;
    static const char line[] = "Error caught by signal\r\n";
    if (trace_on && fault_trace_path[0]) {
        HANDLE file = CreateFileA(fault_trace_path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (GetFileType(file) == FILE_TYPE_DISK)
                WriteFile(file, line, sizeof line - 1, &written, nullptr);
            CloseHandle(file);
        }
    }
    TerminateProcess(GetCurrentProcess(), fault_exit_code);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install(const std::string& trace_path) {
    if (trace_path.size() < sizeof fault_trace_path) {
        std::memcpy(fault_trace_path, trace_path.c_str(), trace_path.size() + 1);
    } else {
        fault_trace_path[0] = 0;
    }
    previous = SetUnhandledExceptionFilter(on_fault);
    installed = true;
}

void remove() {
    if (!installed) return;
    SetUnhandledExceptionFilter(previous);
    previous = nullptr;
    installed = false;
}

}  // namespace fault_handlers
