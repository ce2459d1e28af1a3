#include "shell/entry.h"

#include <cstring>

#include "colour/palette.h"
#include "colour/screen.h"
#include "foundation/block_pool.h"
#include "platform/dialog/dialog.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/options_dialog.h"
#include "shell/password.h"
#include "shell/savewin.h"

using namespace w16;

int saver_monitor = 0;
uint64_t saver_copy = 0;

int32_t seed_for_monitor(int32_t seed, int monitor) {
    // A step by the golden ratio of 2^32: odd, so every monitor of a
    // group lands on a seed of its own.
    return static_cast<int32_t>(static_cast<uint32_t>(seed) +
                                static_cast<uint32_t>(monitor) * 0x9E3779B9u);
}

std::optional<int32_t> saver_start_seed(int32_t seed, const char* command_line, int monitor,
                                        uint64_t copy) {
    std::optional<int32_t> start;
    if (command_line != nullptr && std::strstr(command_line, "-r") != nullptr)
        start = seed_switch_value(command_line);
    if (monitor > 0) start = seed_for_monitor(start.value_or(seed), monitor);
    if (copy != 0) start = mix_into_seed(start.value_or(seed), copy);
    return start;
}

RunMode mode_of(const char* line) {
    const auto has = [line](const char* text) { return line && std::strstr(line, text); };
    if (has("/p")) return RunMode::preview;
    if (has("/a")) return RunMode::password;
    if (has("/s") || has("-s") || has("/S") || has("-S")) return RunMode::saver;
    return RunMode::options;
}

void run_saver_window(App& application, SaveWin* window) {
    application.main_window = window;
    if (window->hwnd) {
        window->set_topmost(window->stay_on_top);
        application.run();
        // The screen and the lock go first: what follows waits for the
        // workers, which a busy machine runs last.
        release_screen();
        instance_lock_let_go(saver_window_class);
    } else {
        // Without its window the saver cannot run; say so in the exit code.
        application.exit_code = 1;
    }
    application.main_window = nullptr;
    delete window;
}

void mode_dispatch(App& application) {
    if (application.prev_instance != 0 || FindWindow(saver_window_class, nullptr) != 0) return;
    switch (mode_of(application.command_line)) {
        case RunMode::preview:
            return;
        case RunMode::password:
            run_setup_password(GetActiveWindow());
            return;
        case RunMode::saver:
            // The single-saver lock is taken first and decides: of savers
            // started at the same moment exactly one gets it.
            if (!instance_lock_claim(saver_window_class, saver_window_title)) return;
            // The constructor makes itself `swin`.
            run_saver_window(application, new SaveWin);
            instance_lock_unclaim(saver_window_class);
            return;
        case RunMode::options:
            run_options_dialog(GetActiveWindow());
            return;
    }
}

INT program_entry(HINSTANCE instance, HINSTANCE prev_instance, const char* command_line,
                  INT show_command) {
    ensure_block_pool();
    app.set_arguments(instance, prev_instance, command_line, show_command);
    app.exit_code = 0;
    mode_dispatch(app);
    release_block_pool();
    return app.exit_code;
}

int run_on_display(const char* command_line) {
    res::register_resources();
    dlg::use_dialog_message_boxes();
    start_up_on_display();
    const INT exit_code = program_entry(1, 0, command_line, SW_SHOWNORMAL);
    // What the static shutdown would do, while the display still runs.
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    return exit_code;
}
