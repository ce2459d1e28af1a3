// The player: the real saver (SaveWin, its scheduling and the engine) on an
// emulated display shown through the page's canvas (platform/web).
//
//   zephlume-player KIND WIDTHxHEIGHT SEED [AFTER]
//
// The page (player.js) reads these from its address and starts the program
// with them; the saver then runs as "/s -rSEED [-tAFTER]" would on a
// desktop, on the real clock, until the page is closed. Each picture's end
// is told to the page with the generator value the picture began after (its
// prior_rand), so the page's address can name it. Only the command keys
// reach the program (the page sends no others), so the saver never ends by
// itself here.
//
// The saver tells which value began a picture only in its trace, so the
// trace is on, in a folder in memory; it holds the current picture's lines
// only, as the saver deletes it at each new picture.
#include <emscripten.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/saver_host.h"
#include "foundation/trace.h"
#include "platform/dialog/dialog.h"
#include "platform/display.h"
#include "platform/kernel/files.h"
#include "platform/user/instance_lock.h"
#include "platform/web/web_backend.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/savewin.h"

using namespace w16;

// clang-format off
EM_JS(void, zl_web_picture, (int number, int complete, int after), {
    globalThis.zephlumePage.picture(number, complete !== 0, after);
});
// clang-format on

namespace {

int pictures = 0;
// The value the first picture began after: "-t" searched for it and wrote
// no prior_rand; -1 without it.
long long first_after = -1;

// The last prior_rand of the trace, or -1 when it has none.
long long traced_prior_rand() {
    std::ifstream in(host_path(trace_file_path().c_str()));
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    const std::string mark = "prior_rand = ";
    const size_t at = lines.rfind(mark);
    if (at == std::string::npos) return -1;
    return std::strtoll(lines.c_str() + at + mark.size(), nullptr, 10);
}

void on_picture(Saver&, PictureEvent event) {
    ++pictures;
    const long long after = pictures == 1 && first_after >= 0 ? first_after : traced_prior_rand();
    zl_web_picture(pictures, event == PictureEvent::complete ? 1 : 0, static_cast<int>(after));
}

// A number as "-r" takes it (a signed or unsigned 32-bit decimal number)
// between low and high.
bool parse_number(const char* text, long long low, long long high, long long* value) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || n < low || n > high) return false;
    *value = n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    DisplayConfig config;
    long long seed = 0;
    if (argc < 4 || argc > 5 || !parse_display_kind(argv[1], &config.kind) ||
        !parse_resolution(argv[2], &config.width, &config.height) ||
        !parse_number(argv[3], -2147483648LL, 4294967295LL, &seed) ||
        (argc == 5 && !parse_number(argv[4], 0, 999999999, &first_after))) {
        std::fprintf(stderr,
                     "usage: zephlume-player vga256|truecolour|vga16 WIDTHxHEIGHT SEED [AFTER]\n");
        return 2;
    }
    mkdir("/tmp/zephlume-trace", 0700);
    setenv("TEMP", "/tmp/zephlume-trace", 1);
    // The page is the only copy on its screen.
    set_instance_locks_enabled(false);
    start_display(config, std::make_unique<web::WebBackend>());
    res::register_resources();
    dlg::use_dialog_message_boxes();
    start_up_on_display();
    picture_hook = on_picture;
    std::string command_line = "/s -l -r" + std::to_string(static_cast<int32_t>(seed));
    if (first_after >= 0) command_line += " -t" + std::to_string(first_after);
    const INT exit_code = program_entry(1, 0, command_line.c_str(), SW_SHOWNORMAL);
    picture_hook = nullptr;
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    return exit_code;
}
