// Faults on a POSIX host: SIGSEGV and SIGFPE handlers that only do what is
// async-signal-safe (open, fstat, write, close, _exit) with the trace file's path
// held in a fixed buffer.
#include "shell/fault_handlers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "foundation/trace.h"
#include "platform/user/instance_lock.h"

namespace fault_handlers {
namespace {

char fault_trace_path[4096];
struct sigaction previous_fpe {};
struct sigaction previous_segv {};
bool installed = false;

void on_fault_signal(int) {
    static const char line[] = "Error caught by signal\r\n";
    if (trace_on && fault_trace_path[0]) {
        const int fd =
            ::open(fault_trace_path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st {};
            // Another user's file counts as one that cannot be opened.
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && S_ISREG(st.st_mode)) {
                ssize_t written = ::write(fd, line, sizeof line - 1);
                (void)written;
            }
            ::close(fd);
        }
    }
    // Not 0: a host (or the guardian) must see that the saver did not end
    // as asked.
    static const char said[] =
        "zephlume: the saver ended on a fault (bad memory access or arithmetic)\n";
    ssize_t written = ::write(2, said, sizeof said - 1);
    (void)written;
    w16::instance_locks_close_at_exit();
    ::_exit(fault_exit_code);
}

}  // namespace

void install(const std::string& trace_path) {
    if (trace_path.size() < sizeof fault_trace_path) {
        std::memcpy(fault_trace_path, trace_path.c_str(), trace_path.size() + 1);
    } else {
        fault_trace_path[0] = 0;
    }
    struct sigaction action {};
    action.sa_handler = on_fault_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGFPE, &action, &previous_fpe);
    sigaction(SIGSEGV, &action, &previous_segv);
    installed = true;
}

void remove() {
    if (!installed) return;
    sigaction(SIGFPE, &previous_fpe, nullptr);
    sigaction(SIGSEGV, &previous_segv, nullptr);
    installed = false;
}

}  // namespace fault_handlers
