// zephlume-render: the saver's pictures as files. It runs the real saver
// window, its scheduling and the engine on the headless display with the
// virtual clock and no input, and captures each picture right after its
// last row is done, before its hold phase.
//
//   zephlume-render [--seed N] [--after V] [--pictures K] [--size WxH]
//                   [--display vga256|truecolour|vga16] [--out DIR] [--raw]
//                   [--threads N]
//
// --seed reseeds the application's generator (as "-r" does) and --after
// positions it (as "-t" does), so the seed and a prior_rand value from a
// trace file remake that picture as picture 1. Picture N is written to
// DIR/picture-NNN.png and announced on standard output as "picture N: P"
// (P the saver's printout without its status line), or "picture N:
// abandoned" when the search gave up (nothing drawn, no file). --threads
// sets how many threads compute pixels (as ZEPHLUME_THREADS does); the
// pictures are the same with any number.
//
// The virtual clock stands still while pixels are computed and moves only
// in the waits, so no picture runs into the 30-minute limit and a seed gives
// the same pictures on a fast machine and a slow one.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "foundation/block_pool.h"
#include "platform/display.h"
#include "platform/kernel/clock.h"
#include "platform/user/instance_lock.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/savewin.h"
#include "tools/capture.h"

using namespace w16;

namespace {

const char usage[] =
    "usage: zephlume-render [--seed N] [--after V] [--pictures K] [--size WxH]\n"
    "                       [--display vga256|truecolour|vga16] [--out DIR] [--raw]\n"
    "                       [--threads N]\n";

struct Options {
    bool seed_given = false;
    int32_t seed = 0;
    bool after_given = false;
    int32_t after = 0;
    int pictures = 1;
    DisplayConfig display;
    std::string out = ".";
    bool raw = false;
    std::string threads;  // empty: as ZEPHLUME_THREADS or the cores say
};

bool parse_int(const char* text, long long low, long long high, long long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != 0 || value < low || value > high) return false;
    *out = value;
    return true;
}

bool parse_options(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long number = 0;
        if (name == "--raw") {
            o->raw = true;
            continue;
        }
        if (name != "--seed" && name != "--after" && name != "--pictures" && name != "--size" &&
            name != "--display" && name != "--out" && name != "--threads") {
            *error = "unknown option " + name;
            return false;
        }
        if (!value) {
            *error = name + " needs a value";
            return false;
        }
        ++i;
        if (name == "--seed" || name == "--after") {
            if (!parse_int(value, INT32_MIN, INT32_MAX, &number)) {
                *error = name + " takes a signed 32-bit number, not \"" + value + "\"";
                return false;
            }
            (name == "--seed" ? o->seed_given : o->after_given) = true;
            (name == "--seed" ? o->seed : o->after) = static_cast<int32_t>(number);
        } else if (name == "--pictures") {
            if (!parse_int(value, 0, 999, &number)) {
                *error =
                    std::string("--pictures takes a number from 0 to 999, not \"") + value + "\"";
                return false;
            }
            o->pictures = static_cast<int>(number);
        } else if (name == "--size") {
            int w = 0;
            int h = 0;
            if (!parse_resolution(value, &w, &h) || w < 1 || h < 1 || w > kMaxScreenSide ||
                h > kMaxScreenSide) {
                *error = std::string("--size takes WIDTHxHEIGHT (1 to ") +
                         std::to_string(kMaxScreenSide) + " each), not \"" + value + "\"";
                return false;
            }
            o->display.width = w;
            o->display.height = h;
        } else if (name == "--display") {
            if (!parse_display_kind(value, &o->display.kind)) {
                *error = std::string("--display takes vga256, truecolour or vga16, not \"") +
                         value + "\"";
                return false;
            }
        } else if (name == "--threads") {
            if (!parse_int(value, 1, 1024, &number)) {
                *error =
                    std::string("--threads takes a number from 1 to 1024, not \"") + value + "\"";
                return false;
            }
            o->threads = std::to_string(number);
        } else {
            o->out = value;
        }
    }
    return true;
}

// The saver's printout without the status line of its base class.
std::string picture_text(const Mandel& saver) {
    std::ostringstream text;
    saver.print_fields(text);
    return text.str();
}

class Renderer;
Renderer* renderer = nullptr;

class Renderer {
  public:
    explicit Renderer(const Options& options) : options_(options) {}

    // Picture `number` is complete: capture it before its hold phase.
    void complete(Mandel& saver) {
        captured_ = true;
        const Capture capture = capture_frame(current_frame());
        char name[32];
        std::snprintf(name, sizeof name, "picture-%03d", number_);
        const std::string base = (std::filesystem::path(options_.out) / name).string();
        bool ok = write_png(base + ".png", capture);
        if (ok && options_.raw) {
            ok = write_ppm(base + ".ppm", capture);
            if (ok && capture.indexed()) ok = write_pgm(base + ".pgm", capture);
        }
        if (!ok) {
            std::fprintf(stderr, "zephlume-render: cannot write %s: %s\n", base.c_str(),
                         std::strerror(errno));
            failed_ = true;
        } else {
            std::cout << "picture " << number_ << ": " << picture_text(saver) << std::endl;
        }
        next(saver);
    }

    // The saver finished without a picture: its search gave up (or, which
    // the virtual clock keeps from happening, its time ran out).
    void abandoned(Mandel& saver) {
        captured_ = true;
        std::cout << "picture " << number_ << ": abandoned" << std::endl;
        next(saver);
    }

    bool captured() const { return captured_; }
    void new_picture() { captured_ = false; }
    bool done() const { return number_ > options_.pictures || failed_; }
    bool failed() const { return failed_; }

    void show_progress() const {
        const int done_count = number_ - 1;
        if (isatty(2)) {
            constexpr int width = 30;
            const int filled = options_.pictures ? done_count * width / options_.pictures : width;
            std::fprintf(stderr, "\r[%.*s%.*s] %d/%d", filled, "##############################",
                         width - filled, "                              ", done_count,
                         options_.pictures);
            if (done_count >= options_.pictures) std::fputc('\n', stderr);
        } else if (done_count > 0) {
            std::fprintf(stderr, "zephlume-render: %d of %d pictures\n", done_count,
                         options_.pictures);
        }
        std::fflush(stderr);
    }

  private:
    // On to the next picture, or the end: either way a message now waits,
    // so the step under way returns at once and no hold phase follows.
    void next(Mandel& saver) {
        ++number_;
        show_progress();
        saver.finished = 1;
        PostMessage(swin->hwnd, done() ? WM_CLOSE : WM_NULL, 0, 0);
    }

    const Options& options_;
    int number_ = 1;
    bool captured_ = false;
    bool failed_ = false;
};

// The real saver window; the renderer only watches its paint cycles.
class RenderWin : public SaveWin {
  public:
    void paint(PaintSurface& surface) override {
        auto* saver = static_cast<Mandel*>(current_saver);
        if (saver && saver->finished) {
            // This paint replaces the saver; one the engine said nothing
            // about ran out of time.
            if (!renderer->captured() && !renderer->done()) renderer->abandoned(*saver);
            renderer->new_picture();
            if (renderer->done()) return;
        }
        SaveWin::paint(surface);
    }
};

// Told by the engine once per picture: its last row is done (before the
// hold phase), or its search gave up.
void on_picture(Saver& saver, PictureEvent event) {
    if (!renderer || renderer->captured()) return;
    auto& mandel = static_cast<Mandel&>(saver);
    if (event == PictureEvent::complete) {
        renderer->complete(mandel);
    } else {
        renderer->abandoned(mandel);
    }
}

// A folder of the renderer's own: its profile (the user's settings change
// no picture, and the renderer never writes the user's profile or trace)
// and its single-saver lock (a running saver and the renderer never block
// each other).
std::string make_private_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zephlume-render-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zephlume-render: %s\n%s", error.c_str(), usage);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.out, ec);
    if (!std::filesystem::is_directory(options.out)) {
        std::fprintf(stderr, "zephlume-render: cannot make the folder %s\n", options.out.c_str());
        return 1;
    }
    const std::string folder = make_private_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "zephlume-render: cannot make a temporary folder: %s\n",
                     std::strerror(errno));
        return 1;
    }
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    if (!options.threads.empty()) setenv("ZEPHLUME_THREADS", options.threads.c_str(), 1);
    // Developer mode: a fault in the renderer ends it as the fault it is,
    // not through the saver's quiet exit.
    setenv("QZ", "1", 1);
    set_instance_lock_dir(folder);

    use_virtual_clock(0);
    start_display(options.display);
    res::register_resources();
    start_up_on_display();

    std::string command_line = "/s";
    if (options.seed_given) command_line += " -r" + std::to_string(options.seed);
    if (options.after_given) command_line += " -t" + std::to_string(options.after);

    Renderer render(options);
    renderer = &render;
    picture_hook = on_picture;
    render.show_progress();
    if (options.pictures > 0) {
        ensure_block_pool();
        app.set_arguments(1, 0, command_line.c_str(), SW_SHOWNORMAL);
        run_saver_window(app, new RenderWin);
        release_block_pool();
    }
    picture_hook = nullptr;
    renderer = nullptr;
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    std::filesystem::remove_all(folder, ec);
    return render.failed() ? 1 : 0;
}
