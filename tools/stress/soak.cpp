// zephlume-soak: the real saver under random input for a long run (by hand,
// not in CI).
//
//   zephlume-soak [--pictures N] [--size WxH] [--seed S]
//
// It runs the saver window, its scheduling and the engine on the headless
// display with the virtual clock and a password set, in a private profile
// and TEMP. Random input (key presses and characters of every kind, small
// mouse moves, jumps and clicks) arrives at random moments: during start-up,
// in the middle of drawing steps (at random PeekMessage calls), in the clock
// waits, and inside the password, options and password-change dialogs and
// their message boxes. After N pictures (default 10,000) it closes what
// dialogs are open and types the right password.
//
// It prints the pictures drawn, the input events given, how often the saver
// ended without the password (must be 0), the resident memory after the
// first picture and at the end, and whether the saver crashed: the run
// happens in a child process, so a fault (which the saver's handler turns
// into a quiet exit) is seen as a run that never finished.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/saver_host.h"
#include "foundation/block_pool.h"
#include "foundation/profile.h"
#include "platform/display.h"
#include "platform/testing/dialog_harness.h"
#include "platform/testing/harness.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/password.h"
#include "shell/savewin.h"
#include "shell/settings.h"

using namespace w16;

namespace {

const char usage[] = "usage: zephlume-soak [--pictures N] [--size WxH] [--seed S]\n";
const char* const the_password = "soak test";

struct Options {
    long pictures = 10000;
    int width = 32;
    int height = 24;
    unsigned seed = 1;
};

// Where input arrived.
enum Moment { start_up, mid_step, clock_wait, in_dialog, moments };
const char* const moment_names[moments] = {"at start-up", "in drawing steps", "in clock waits",
                                           "in dialogs"};

struct Figures {
    long pictures = 0;
    long events = 0;
    long by_moment[moments] = {};
    long ends_without_password = 0;
    long rss_start_kb = -1;
    long rss_end_kb = -1;
};

Options options;
Figures figures;
// Input comes every 1 to peek_spacing PeekMessage calls, and every 1 to
// tick_spacing clock ticks.
constexpr int peek_spacing = 40000;
constexpr int tick_spacing = 400;
std::mt19937 rng;
bool finishing = false;
bool password_typed = false;

long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int below(int n) {
    return static_cast<int>(rng() % static_cast<unsigned>(n));
}

// The keys a user could press: letters (the command characters among
// them), digits, the function keys, Ctrl, Alt, Esc, Enter, Tab, Space,
// arrows, Shift.
void random_key() {
    static const WPARAM others[] = {VK_F1,     VK_F5,     VK_F10, VK_CONTROL, VK_MENU,
                                    VK_ESCAPE, VK_RETURN, VK_TAB, VK_SPACE,   VK_LEFT,
                                    VK_UP,     VK_SHIFT,  VK_BACK};
    static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDPTS0123456789+-fnpPsTtD ";
    harness::Mods mods;
    const int kind = below(10);
    if (kind < 6) {
        // A character: its key carries it (capitals with Shift).
        const char c = characters[below(sizeof characters - 1)];
        harness::type(std::string(1, c));
        return;
    }
    if (kind == 6) mods.alt = true;
    if (kind == 7) mods.control = true;
    const WPARAM vk = kind == 6 && below(2) ? static_cast<WPARAM>('A' + below(26))
                                            : others[below(sizeof others / sizeof others[0])];
    harness::press(vk, mods);
}

void random_mouse() {
    POINT now{0, 0};
    GetCursorPos(&now);
    const int kind = below(4);
    if (kind == 0) {
        harness::mouse_move(static_cast<INT>(below(options.width)),
                            static_cast<INT>(below(options.height)));  // a jump, often
    } else if (kind == 1) {
        static const UINT buttons[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        harness::click(static_cast<INT>(below(options.width)),
                       static_cast<INT>(below(options.height)), buttons[below(3)]);
    } else {
        const int x =
            std::max(0, std::min(options.width - 1, static_cast<int>(now.x) + below(7) - 3));
        const int y =
            std::max(0, std::min(options.height - 1, static_cast<int>(now.y) + below(7) - 3));
        harness::mouse_move(static_cast<INT>(x), static_cast<INT>(y));
    }
}

// The end: away with every dialog but the wake-up one, then the password.
void finishing_step() {
    const HWND dialog = dialog_harness::innermost_dialog();
    if (dialog == 0) {
        harness::press(VK_CONTROL);  // wakes the saver: the password dialog
        return;
    }
    if (dialog_harness::template_name(dialog) == "PASSWORD") {
        dialog_harness::set_text(dialog, res::id_password_entry, "");
        harness::type(the_password);
        harness::press(VK_RETURN);
        password_typed = true;
        return;
    }
    if (dialog_harness::template_name(dialog).empty()) {
        harness::press(VK_RETURN);  // a message box: its one button
    } else {
        harness::press(VK_ESCAPE);  // Cancel
    }
}

void act(Moment moment) {
    if (finishing) {
        if (!password_typed) finishing_step();
        return;
    }
    ++figures.events;
    ++figures.by_moment[dialog_harness::innermost_dialog() != 0 ? in_dialog : moment];
    if (below(3) == 0)
        random_mouse();
    else
        random_key();
}

// Input keeps coming both at PeekMessage calls (the middle of steps, the
// dialogs' loops) and on the clock (the waits, and a loop that would
// otherwise wait for ever).
void schedule_by_peeks() {
    harness::after_peeks(1 + static_cast<uint64_t>(below(finishing ? 200 : peek_spacing)), [] {
        act(swin ? mid_step : start_up);
        schedule_by_peeks();
    });
}

void schedule_by_ticks() {
    harness::at_tick(harness::ticks() + 1 + below(finishing ? 2 : tick_spacing), [] {
        act(swin ? clock_wait : start_up);
        schedule_by_ticks();
    });
}

void on_picture(Saver&, PictureEvent) {
    ++figures.pictures;
    if (figures.pictures == 1) figures.rss_start_kb = resident_kb();
    if (figures.pictures >= options.pictures) finishing = true;
    if (figures.pictures % 1000 == 0) {
        std::fprintf(stderr, "zephlume-soak: %ld pictures, %ld events, %ld kB resident\n",
                     figures.pictures, figures.events, resident_kb());
    }
}

int run_soak() {
    const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zephlume-soak-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()) ? pattern : "");
    }();
    if (folder.empty()) return 1;
    for (const char* sub : {"config", "temp", "state"})
        std::filesystem::create_directories(folder / sub);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    setenv("TEMP", (folder / "temp").c_str(), 1);
    unsetenv("QZ");

    harness::Options display;
    display.width = options.width;
    display.height = options.height;
    harness::start(display);
    res::register_resources();
    dlg::use_dialog_message_boxes();
    start_up_on_display();
    rng.seed(options.seed);
    app.rand.reseed(static_cast<int32_t>(options.seed));

    ensure_block_pool();
    {
        String stored(the_password);
        stored.scramble(password_key_text);
        if (!profile_write(key_password, stored.chars())) {
            std::fprintf(stderr, "zephlume-soak: cannot store the password\n");
            return 1;
        }
    }
    schedule_by_peeks();
    schedule_by_ticks();
    // Input waiting before the saver window exists: start-up.
    for (int i = 0; i < 3; ++i) act(start_up);

    while (!password_typed || figures.pictures < options.pictures) {
        app.set_arguments(1, 0, "/s", SW_SHOWNORMAL);
        auto* window = new SaveWin;
        window->engine.picture_hook = on_picture;
        run_saver_window(app, window);
        if (!password_typed) {
            ++figures.ends_without_password;
            std::fprintf(stderr, "zephlume-soak: the saver ended without the password\n");
        }
        if (password_typed) break;
    }
    release_block_pool();
    figures.rss_end_kb = resident_kb();
    delete screen.palette;
    screen.palette = nullptr;
    harness::stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    std::printf("pictures drawn: %ld\n", figures.pictures);
    std::printf("input events: %ld (", figures.events);
    for (int m = 0; m < moments; ++m)
        std::printf("%s%ld %s", m ? ", " : "", figures.by_moment[m], moment_names[m]);
    std::printf(")\n");
    std::printf("ends without the password: %ld\n", figures.ends_without_password);
    std::printf("resident memory: %ld kB after the first picture, %ld kB at the end\n",
                figures.rss_start_kb, figures.rss_end_kb);
    std::printf("finished\n");
    std::fflush(stdout);
    return 0;
}

bool parse(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--pictures") {
            options.pictures = std::atol(value);
        } else if (name == "--seed") {
            options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (name == "--size") {
            if (!parse_resolution(value, &options.width, &options.height)) return false;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.pictures > 0 && options.width > 0 && options.height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::fputs(usage, stderr);
        return 2;
    }
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], 1);
        close(out[1]);
        _exit(run_soak());
    }
    close(out[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const bool finished = report.find("finished\n") != std::string::npos && WIFEXITED(status) &&
                          WEXITSTATUS(status) == 0;
    const std::string figures_text = report.substr(0, report.find("finished\n"));
    std::fputs(figures_text.c_str(), stdout);
    std::printf("crashes: %d\n", finished ? 0 : 1);
    if (!finished) {
        if (WIFSIGNALED(status))
            std::printf("the run ended on signal %d\n", WTERMSIG(status));
        else
            std::printf("the run ended with exit code %d before it finished\n",
                        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return finished ? 0 : 1;
}
