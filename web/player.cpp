// The player: the real saver (SaveWin, its scheduling and the engine) on an
// emulated display shown through the page's canvas (platform/web).
//
//   zephlume-player KIND WIDTHxHEIGHT SEED [AFTER|- [PICTURE [CUTS [NO_CYCLING]]]]
//
// The page (player.js) reads these from its address and starts the program
// with them; the saver then runs as "/s -rSEED [-tAFTER]" would on a
// desktop, on the real clock, until the page is closed. PICTURE (1 up)
// and CUTS (shell/replay.h) name a later picture of that run: the pictures
// before it are drawn again unseen, so that it shows as the run showed it,
// palette and the pixels the earlier pictures left included; NO_CYCLING
// (shell/replay.h) names those of them that began with new cycling turned
// off ("n"), which makes their fractals. The page is told when each picture
// begins (and whether new cycling was off then), when the engine reports its end, and
// where a picture was cut short (a picture replaced before it was
// complete), which is what its next links carry. Only the command keys
// reach the program (the page sends no others), so the saver never ends by
// itself here.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "foundation/block_pool.h"
#include "platform/dialog/dialog.h"
#include "platform/display.h"
#include "platform/user/instance_lock.h"
#include "platform/web/web_backend.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/replay.h"
#include "shell/savewin.h"

using namespace w16;

// clang-format off
EM_JS(void, zl_web_picture_begins, (int number, int replaying, int cycling_off), {
    globalThis.zephlumePage.pictureBegins(number, replaying !== 0, cycling_off !== 0);
});
EM_JS(void, zl_web_picture, (int number, int complete), {
    globalThis.zephlumePage.picture(number, complete !== 0);
});
EM_JS(void, zl_web_cut, (int number, int pixel, int tries), {
    globalThis.zephlumePage.cut(number, pixel, tries);
});
// clang-format on

namespace {

Replay* replay = nullptr;
web::WebBackend* backend = nullptr;
// The engine has told the end of the picture drawn now.
bool told = false;

void on_picture(Saver& saver, PictureEvent event) {
    told = true;
    const bool unseen = replay->replaying();
    replay->picture_told(saver);
    if (unseen) return;
    zl_web_picture(replay->number(), event == PictureEvent::complete ? 1 : 0);
    // The screen as the picture ended, shown now: the frame before may have
    // had all of it already, and a still picture shows no other.
    backend->present_now(current_frame());
}

// The saver window, counting its pictures for the replay and the page.
class PlayerWin : public SaveWin {
  public:
    // The window's constructor made the first saver.
    PlayerWin() {
        engine.picture_hook = on_picture;
        begins();
    }

    void next_saver() override {
        replay->next_picture();
        if (current_saver != nullptr && !told && !replay->replaying()) {
            // Replaced before the engine told its end: cut short where it
            // had reached, or in its search.
            const auto& m = *static_cast<const Mandel*>(current_saver);
            zl_web_cut(replay->number(), m.chosen ? int32_t{m.y} * screen.width + m.x : 0,
                       m.chosen ? -1 : static_cast<int>(m.tries_begun));
        }
        SaveWin::next_saver();
        begins();
    }

  private:
    // Called once the saver is made: the probe of a replay looks at it.
    static void begins() {
        told = false;
        replay->picture_begins(*swin->current_saver);
        zl_web_picture_begins(replay->number(), replay->replaying() ? 1 : 0,
                              swin->engine.cycling_allowed ? 0 : 1);
    }
};

}  // namespace

// The saver's state for the page's words, one value at a time: 0 the pause
// (0 none, 1 after this picture, 2 paused), 1 whether the search is on,
// 2 the row drawn, 3 the cycling direction (0 still), 4 its period.
extern "C" EMSCRIPTEN_KEEPALIVE int zl_player_state(int which) {
    if (swin == nullptr) return 0;
    const auto* m = static_cast<const Mandel*>(swin->current_saver);
    switch (which) {
        case 0:
            return swin->pause_state;
        case 1:
            return m != nullptr && !m->chosen && !m->finished;
        case 2:
            return m != nullptr ? m->y : 0;
        case 3:
            return m != nullptr ? m->cycle_dir : 0;
        case 4:
            return m != nullptr ? m->cycle_period : 0;
        default:
            return 0;
    }
}

namespace {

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
    long long after = -1;
    long long first_picture = 1;
    std::vector<PictureCut> cuts;
    std::vector<int32_t> no_cycling;
    if (argc < 4 || argc > 8 || !parse_display_kind(argv[1], &config.kind) ||
        !parse_resolution(argv[2], &config.width, &config.height) ||
        !parse_number(argv[3], -2147483648LL, 4294967295LL, &seed) ||
        (argc >= 5 && std::string(argv[4]) != "-" &&
         !parse_number(argv[4], 0, 999999999, &after)) ||
        (argc >= 6 && !parse_number(argv[5], 1, 100000, &first_picture)) ||
        (argc >= 7 && !parse_cuts(argv[6], &cuts)) ||
        (argc >= 8 && !parse_no_cycling(argv[7], &no_cycling))) {
        std::fprintf(stderr,
                     "usage: zephlume-player vga256|truecolour|vga16 WIDTHxHEIGHT SEED "
                     "[AFTER|- [PICTURE [CUTS [NO_CYCLING]]]]\n");
        return 2;
    }
    // The page is the only copy on its screen.
    set_instance_locks_enabled(false);
    auto web_backend = std::make_unique<web::WebBackend>();
    backend = web_backend.get();
    start_display(config, std::move(web_backend));
    res::register_resources();
    dlg::use_dialog_message_boxes();
    start_up_on_display();
    Replay run(static_cast<int32_t>(first_picture), cuts, no_cycling);
    replay = &run;
    std::string command_line = "/s -r" + std::to_string(static_cast<int32_t>(seed));
    if (after >= 0) command_line += " -t" + std::to_string(after);
    ensure_block_pool();
    app.set_arguments(1, 0, command_line.c_str(), SW_SHOWNORMAL);
    app.exit_code = 0;
    run_saver_window(app, new PlayerWin);
    release_block_pool();
    const INT exit_code = app.exit_code;
    replay = nullptr;
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    backend = nullptr;
    return exit_code;
}
