// The player: the real saver (SaveWin, its scheduling and the engine) on an
// emulated display shown through the page's canvas (platform/web).
//
//   zephlume-player KIND WIDTHxHEIGHT SEED
//
// The page (player.js) reads these from its address and starts the program
// with them; the saver then runs as "/s -rSEED" would on a desktop, on the
// real clock, until the page is closed. Each picture's end is told to the
// page, which shows it. Only the command keys reach the program (the page
// sends no others), so the saver never ends by itself here.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/saver_host.h"
#include "platform/dialog/dialog.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "platform/web/web_backend.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/savewin.h"

using namespace w16;

// clang-format off
EM_JS(void, zl_web_picture, (int number, int complete), {
    globalThis.zephlumePage.picture(number, complete !== 0);
});
// clang-format on

namespace {

int pictures = 0;

void on_picture(Saver&, PictureEvent event) {
    zl_web_picture(++pictures, event == PictureEvent::complete ? 1 : 0);
}

// A seed as "-r" takes it: a signed or unsigned 32-bit decimal number.
bool parse_seed(const char* text, long long* seed) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || n < -2147483648LL || n > 4294967295LL)
        return false;
    *seed = n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DisplayConfig config;
    long long seed = 0;
    if (argc != 4 || !parse_display_kind(argv[1], &config.kind) ||
        !parse_resolution(argv[2], &config.width, &config.height) || !parse_seed(argv[3], &seed)) {
        std::fprintf(stderr, "usage: zephlume-player vga256|truecolour|vga16 WIDTHxHEIGHT SEED\n");
        return 2;
    }
    // The page is the only copy on its screen.
    set_instance_locks_enabled(false);
    start_display(config, std::make_unique<web::WebBackend>());
    res::register_resources();
    dlg::use_dialog_message_boxes();
    start_up_on_display();
    picture_hook = on_picture;
    const std::string command_line = "/s -r" + std::to_string(static_cast<int32_t>(seed));
    const INT exit_code = program_entry(1, 0, command_line.c_str(), SW_SHOWNORMAL);
    picture_hook = nullptr;
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    return exit_code;
}
