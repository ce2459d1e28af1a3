// What the guardian adds between an input event and the drawing saver:
// a private Xvfb, zephlume-guardian holding it, and this program as the
// drawing saver (started as `bench_guardian --guarded FD:WINDOW`), which
// answers every record the guardian passes on with one byte on its
// standard output. A key press is made with XTest; the time is taken until
// that byte arrives, so the figure is an upper bound of the guardian's own
// delay; DirectKeyToClient times the same path with a plain client holding
// the keyboard instead, so the difference is what the guardian adds.
// Reports p50 and p99 in microseconds. Skipped without Xvfb or
// zephlume-guardian (beside this program's folder).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/guardian/protocol.h"

namespace {

// The drawing saver's stand-in: one byte out for every record in.
int answer_records(const char* word) {
    const int fd = std::atoi(word);
    if (write(1, "r", 1) != 1) return 1;
    w16::guard::InputRecord record;
    while (recv(fd, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record)) {
        if (write(1, "k", 1) != 1) return 1;
    }
    return 0;
}

std::string self_path() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// One byte from the stand-in, waiting at most a second: a press made before
// the guardian held the keyboard went elsewhere.
bool answered(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, 1000) == 1 && read(fd, &c, 1) == 1;
}

pid_t start_xvfb(std::string* display) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(ends[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string number;
    char c;
    while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(ends[0]);
    if (number.empty()) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *display = ":" + number;
    return pid;
}

// The same path without the guardian, for comparison: an X client of its
// own holds the keyboard and answers each key press with a byte.
[[noreturn]] void answer_keys(const char* display_name, int out) {
    Display* x = XOpenDisplay(display_name);
    if (x == nullptr) _exit(1);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = KeyPressMask | KeyReleaseMask;
    const Window w =
        XCreateWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(x, w);
    XSync(x, False);
    if (XGrabKeyboard(x, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess ||
        write(out, "r", 1) != 1) {
        _exit(1);
    }
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if ((event.type == KeyPress || event.type == KeyRelease) && write(out, "k", 1) != 1) {
            _exit(0);
        }
    }
}

// Presses a key and takes the time until its answer, `state`'s iterations
// long; the releases are answered too, untimed.
void time_keys(benchmark::State& state, Display* x, int in) {
    std::vector<double> us;
    const KeyCode key = XKeysymToKeycode(x, XK_a);
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(x, key, True, 0);
        XFlush(x);
        const bool pressed = answered(in);
        const auto took = std::chrono::steady_clock::now() - began;
        if (pressed) us.push_back(std::chrono::duration<double, std::micro>(took).count());
        state.PauseTiming();
        XTestFakeKeyEvent(x, key, False, 0);
        XFlush(x);
        if (pressed) answered(in);
        state.ResumeTiming();
    }
    state.counters["answered"] = static_cast<double>(us.size());
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}

void DirectKeyToClient(benchmark::State& state) {
    std::string display;
    const pid_t xvfb = start_xvfb(&display);
    if (xvfb < 0) {
        state.SkipWithError("no Xvfb");
        return;
    }
    int out[2];
    if (pipe(out) != 0) return;
    const pid_t client = fork();
    if (client == 0) {
        close(out[0]);
        answer_keys(display.c_str(), out[1]);
    }
    close(out[1]);
    Display* x = XOpenDisplay(display.c_str());
    char c = 0;
    if (x != nullptr && read(out[0], &c, 1) == 1 && c == 'r') {
        time_keys(state, x, out[0]);
    } else {
        state.SkipWithError("the client did not hold the keyboard");
    }
    if (x != nullptr) XCloseDisplay(x);
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    close(out[0]);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}
BENCHMARK(DirectKeyToClient)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void GuardianKeyToSaver(benchmark::State& state) {
    std::string display;
    const pid_t xvfb = start_xvfb(&display);
    if (xvfb < 0) {
        state.SkipWithError("no Xvfb");
        return;
    }
    setenv("DISPLAY", display.c_str(), 1);
    const std::string self = self_path();
    const std::string guardian =
        self.substr(0, self.rfind('/', self.rfind('/') - 1) + 1) + "zephlume-guardian";
    int out[2], secret[2];
    if (access(guardian.c_str(), X_OK) != 0 || pipe(out) != 0 || pipe(secret) != 0) {
        kill(xvfb, SIGKILL);
        waitpid(xvfb, nullptr, 0);
        state.SkipWithError("no zephlume-guardian");
        return;
    }
    if (write(secret[1], "pw", 2) != 2) return;
    close(secret[1]);
    const pid_t held = fork();
    if (held == 0) {
        dup2(out[1], 1);
        const int lock = open("/dev/null", O_RDONLY);
        const std::string lock_fd = std::to_string(lock), pw_fd = std::to_string(secret[0]);
        execl(guardian.c_str(), guardian.c_str(), lock_fd.c_str(), pw_fd.c_str(), self.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(secret[0]);
    char c = 0;
    Display* x = XOpenDisplay(display.c_str());
    const bool ready = read(out[0], &c, 1) == 1 && c == 'r' && x != nullptr;
    if (ready) {
        time_keys(state, x, out[0]);
    } else {
        state.SkipWithError("the guardian did not start its drawing saver");
    }
    if (x != nullptr) XCloseDisplay(x);
    kill(held, SIGTERM);
    waitpid(held, nullptr, 0);
    close(out[0]);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}
BENCHMARK(GuardianKeyToSaver)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], w16::guard::guarded_word) == 0) {
        return answer_records(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
