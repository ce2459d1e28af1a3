// What the guardian adds between an input event and the drawing saver, and
// what a frame costs it: a private Xvfb, zephlume-guardian holding it, and
// this program as the drawing saver (started as `bench_guardian --guarded
// FD:WxH MODE`).
// GuardianKeyToSaver: the stand-in answers every key record the guardian
// passes on with one byte on its standard output. A key press is made with
// XTest; the time is taken until that byte arrives, so the figure is an
// upper bound of the guardian's own delay; DirectKeyToClient times the same
// path with a plain client holding the keyboard instead, so the difference
// is what the guardian adds. Reports p50 and p99 in microseconds.
// GuardianFrame1080: the stand-in sends whole frames of 1920 x 1080 through
// the shared buffers, one at a time, and reports how long each took from
// its frame record to the buffer given back (the guardian's copy into its
// picture and the request to show it); the guardian's own processor time a
// frame comes from /proc. Skipped without Xvfb or zephlume-guardian (beside
// this program's folder).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/guardian/fd_passing.h"
#include "platform/guardian/protocol.h"

namespace {

constexpr int kFrames = 300;

// The drawing saver's stand-in for keys: one byte out for every key record
// in, a heartbeat whenever nothing came for a while.
int answer_records(int fd) {
    if (write(1, "r", 1) != 1) return 1;
    w16::guard::InputRecord record;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, w16::guard::heartbeat_ms / 2) == 0) {
            const w16::guard::NoteRecord beat;
            if (send(fd, &beat, sizeof beat, MSG_NOSIGNAL) != sizeof beat) return 0;
            continue;
        }
        if (recv(fd, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record)) return 0;
        const bool key = record.kind == w16::guard::key_down || record.kind == w16::guard::key_up;
        if (key && write(1, "k", 1) != 1) return 1;
    }
}

// The stand-in for frames: whole frames into two buffers, each timed from
// its record to its buffer given back; "r" goes out at the start, the times
// at the end, as microseconds, one a line.
int send_frames(int fd, int width, int height, int count) {
    const size_t stride = static_cast<size_t>(width) * 4, one = stride * height;
    const int memory = memfd_create("frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(2 * one)) != 0 ||
        fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        return 1;
    }
    auto* pixels = static_cast<uint32_t*>(
        mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0));
    w16::guard::SetupRecord setup;
    setup.buffers = 2;
    setup.width = static_cast<uint32_t>(width);
    setup.height = static_cast<uint32_t>(height);
    setup.stride = static_cast<uint32_t>(stride);
    if (pixels == MAP_FAILED || !w16::guard::send_with_fd(fd, &setup, sizeof setup, memory)) {
        return 1;
    }
    if (write(1, "r", 1) != 1) return 1;
    std::string report;
    for (int i = 0; i < count; ++i) {
        const int b = i % 2;
        std::fill(pixels + b * (one / 4), pixels + (b + 1) * (one / 4),
                  static_cast<uint32_t>(i * 0x010203));
        w16::guard::FrameRecord frame;
        frame.buffer = static_cast<uint8_t>(b);
        frame.width = static_cast<uint16_t>(width);
        frame.height = static_cast<uint16_t>(height);
        const auto began = std::chrono::steady_clock::now();
        if (send(fd, &frame, sizeof frame, MSG_NOSIGNAL) != sizeof frame) return 1;
        w16::guard::InputRecord record;
        do {
            if (recv(fd, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record)) {
                return 1;
            }
        } while (record.kind != w16::guard::buffer_free);
        const auto took = std::chrono::steady_clock::now() - began;
        report += std::to_string(std::chrono::duration<double, std::micro>(took).count()) + "\n";
    }
    if (write(1, report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 1;
    pause();  // until the guardian ends us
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

pid_t start_xvfb(std::string* display, const char* size = "320x240x24") {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(ends[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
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

// A private Xvfb of `size`, the guardian holding it and this program as its
// drawing saver in `mode` ("keys" or "frames"), whose standard output is `out`.
struct Held {
    pid_t xvfb = -1, guardian = -1;
    int out = -1;
    Display* x = nullptr;
    std::string error;

    Held(const char* size, const char* mode) {
        std::string display;
        xvfb = start_xvfb(&display, size);
        if (xvfb < 0) {
            error = "no Xvfb";
            return;
        }
        setenv("DISPLAY", display.c_str(), 1);
        const std::string self = self_path();
        const std::string path =
            self.substr(0, self.rfind('/', self.rfind('/') - 1) + 1) + "zephlume-guardian";
        int pipe_out[2], secret[2];
        if (access(path.c_str(), X_OK) != 0 || pipe(pipe_out) != 0 || pipe(secret) != 0) {
            error = "no zephlume-guardian";
            return;
        }
        if (write(secret[1], "pw", 2) != 2) return;
        close(secret[1]);
        guardian = fork();
        if (guardian == 0) {
            dup2(pipe_out[1], 1);
            const int lock = open("/dev/null", O_RDONLY);
            const std::string lock_fd = std::to_string(lock), pw_fd = std::to_string(secret[0]);
            execl(path.c_str(), path.c_str(), lock_fd.c_str(), pw_fd.c_str(), self.c_str(), mode,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_out[1]);
        close(secret[0]);
        out = pipe_out[0];
        x = XOpenDisplay(display.c_str());
        char c = 0;
        if (read(out, &c, 1) != 1 || c != 'r' || x == nullptr) {
            error = "the guardian did not start its drawing saver";
        }
    }
    ~Held() {
        if (x != nullptr) XCloseDisplay(x);
        if (guardian > 0) {
            kill(guardian, SIGTERM);
            waitpid(guardian, nullptr, 0);
        }
        if (out >= 0) close(out);
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    // The guardian's processor time so far, in microseconds.
    double cpu_us() const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(guardian));
        FILE* f = std::fopen(path, "r");
        if (f == nullptr) return 0;
        char text[1024] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        const char* after = std::strrchr(text, ')');
        unsigned long user = 0, system = 0;
        if (after == nullptr ||
            std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                        &system) != 2) {
            return 0;
        }
        return (user + system) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
};

void GuardianKeyToSaver(benchmark::State& state) {
    Held held("320x240x24", "keys");
    if (!held.error.empty()) {
        state.SkipWithError(held.error.c_str());
        return;
    }
    time_keys(state, held.x, held.out);
}
BENCHMARK(GuardianKeyToSaver)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Whole frames of 1920 x 1080 (a cycling palette recolours every pixel).
void GuardianFrame1080(benchmark::State& state) {
    for (auto _ : state) {
        Held held("1920x1080x24", "frames");
        if (!held.error.empty()) {
            state.SkipWithError(held.error.c_str());
            return;
        }
        const double cpu_before = held.cpu_us();
        std::string text;
        char buffer[4096];
        ssize_t n;
        int lines = 0;
        while (lines < kFrames && (n = read(held.out, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
            lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        }
        const double cpu = held.cpu_us() - cpu_before;
        std::vector<double> us;
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            us.push_back(std::atof(text.substr(at, end - at).c_str()));
        if (us.empty()) {
            state.SkipWithError("no frames");
            return;
        }
        std::sort(us.begin(), us.end());
        state.counters["frames"] = static_cast<double>(us.size());
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        state.counters["guardian_cpu_us_per_frame"] = cpu / static_cast<double>(us.size());
    }
}
BENCHMARK(GuardianFrame1080)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], w16::guard::guarded_word) == 0) {
        int fd = -1, width = 0, height = 0;
        if (std::sscanf(argv[2], "%d:%dx%d", &fd, &width, &height) != 3) return 2;
        if (argc >= 4 && std::strcmp(argv[3], "frames") == 0) {
            return send_frames(fd, width, height, kFrames);
        }
        return answer_records(fd);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
