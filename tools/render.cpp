// zephlume-render: the saver's pictures as files. It runs the real saver
// window, its scheduling and the engine on the headless display with the
// virtual clock and no input, and captures each picture right after its
// last row is done, before its hold phase.
//
//   zephlume-render [--seed N] [--after V] [--picture N] [--cuts LIST] [--no-cycling LIST]
//                   [--pictures K] [--size WxH]
//                   [--display vga256|truecolour|vga16] [--out DIR] [--raw]
//                   [--cycle SECONDS] [--threads N]
//
// --seed reseeds the application's generator (as "-r" does) and --after
// positions it (as "-t" does), so the seed and a prior_rand value from a
// trace file remake that picture as picture 1. --picture N begins the
// output at picture N of the run as the saver showed it (shell/replay.h:
// the pictures before it drawn unseen, each ended where --cuts says the run
// ended it, those --no-cycling names begun with new cycling off), which is
// what the web player's links name. Picture N is written to
// DIR/picture-NNN.png and announced on standard output as "picture N: P"
// (P the saver's printout without its status line), or "picture N:
// abandoned" when the search gave up (nothing drawn, no file). A picture's
// files are written on a thread of their own while the next picture draws,
// and its line follows once they are whole; a file that cannot be written
// ends the run there, as if the pictures after it had never begun. With --cycle
// the hold phase then runs for SECONDS on the virtual clock and each palette
// it shows becomes a frame of DIR/picture-NNN.gif; a truecolour picture
// (which never cycles) gets its one-frame GIF only when it has at most 256
// colours, and a note on standard error when it has more. --threads sets how many
// threads compute pixels (as ZEPHLUME_THREADS does); the pictures are the
// same with any number.
//
// The virtual clock stands still while pixels are computed and moves only
// in the waits, so no picture runs into the 30-minute limit and a seed gives
// the same pictures on a fast machine and a slow one.
//
// The display's frame clock (a tenth of a second, real time) is the
// renderer's own heartbeat: at each frame it shows the progress and answers
// SIGINT and SIGTERM by closing the saver window, so the program ends the
// normal way and removes its private folder.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "colour/palette.h"
#include "colour/screen.h"
#include "engine/ahead.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "foundation/block_pool.h"
#include "platform/display.h"
#include "platform/gdi/poll.h"
#include "platform/headless/headless.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/host_env.h"
#include "platform/user/instance_lock.h"
#include "resources/resources.h"
#include "shell/app.h"
#include "shell/entry.h"
#include "shell/replay.h"
#include "shell/savewin.h"
#include "tools/background_work.h"
#include "tools/capture.h"
#include "tools/cycle_gif.h"
#include "tools/progress.h"
#include "tools/render_options.h"
#include "tools/stop_signals.h"

using namespace w16;

namespace {

// The saver's printout without the status line of its base class.
std::string picture_text(const Mandel& saver) {
    std::ostringstream text;
    saver.print_fields(text);
    return text.str();
}

std::vector<PALETTEENTRY> shown_palette() {
    return capture_frame(current_frame()).palette;
}

// A path the program holds (UTF-8) as the file system library takes it: a
// plain string would be read in the C library's locale, which on Windows is
// no UTF-8.
std::filesystem::path host_fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// What no_msg() answers without a probe: nothing waits for the saver window.
bool queue_empty() {
    if (nothing_waits()) return true;
    MSG msg;
    return !PeekMessage(&msg, saver_host.window, 0, 0, PM_NOREMOVE);
}

class Renderer;
Renderer* renderer = nullptr;
bool renderer_probe();

class Renderer {
  public:
    explicit Renderer(const RenderOptions& options)
        : options_(options),
          progress_(options.pictures, isatty(2) == 1),
          replay_(options.first_picture, options.cuts, options.no_cycling),
          number_(options.first_picture) {}

    // Picture `number` is complete: capture it before its hold phase. Its
    // files are written on a thread of their own while the next picture
    // draws; its line follows once they are whole.
    void complete(Mandel& saver) {
        captured_ = true;
        if (replay_.replaying()) {
            replay_.picture_told(saver);
            return;
        }
        // The picture before may have failed: then the run ended there.
        settle();
        if (failed_) {
            next(saver);
            return;
        }
        picture_ = std::make_shared<const Capture>(capture_frame(current_frame()));
        const std::string base = base_name();
        std::string note;
        const bool gif = options_.cycle_seconds.has_value() && fits_a_gif(*picture_);
        if (options_.cycle_seconds && !gif) {
            // A truecolour picture never cycles, and a GIF frame holds 256
            // colours: this one gets no GIF, and the run goes on.
            note = "zephlume-render: picture " + std::to_string(number_) +
                   " has more than 256 colours: no GIF of it\n";
        }
        write_in_background("picture " + std::to_string(number_) + ": " + picture_text(saver),
                            std::move(note), base,
                            [base, raw = options_.raw, picture = picture_](std::string* error) {
                                bool ok = write_png(base + ".png", *picture);
                                if (ok && raw) {
                                    ok = write_ppm(base + ".ppm", *picture);
                                    if (ok && picture->indexed())
                                        ok = write_pgm(base + ".pgm", *picture);
                                }
                                if (!ok) *error = std::strerror(errno);
                                return ok;
                            });
        if (gif) {
            // The hold phase that follows runs on; renderer_probe watches
            // its palettes until the time is up.
            recording_.emplace(picture_->palette, *options_.cycle_seconds);
            recording_start_ms_ = clock_ms();
            recorded_palette_ = current_frame().palette_version;
            saver_ = &saver;
            saver_host.probe = renderer_probe;
            return;
        }
        next(saver);
    }

    // The saver finished without a picture: its search gave up (or, which
    // the virtual clock keeps from happening, its time ran out).
    void abandoned(Mandel& saver) {
        captured_ = true;
        if (replay_.replaying()) {
            replay_.picture_told(saver);
            return;
        }
        settle();
        if (!failed_) {
            progress_.clear();
            std::cout << "picture " << number_ << ": abandoned" << std::endl;
        }
        next(saver);
    }

    // Asked instead of the queue while the hold phase is recorded.
    bool watch_hold() {
        const int32_t elapsed = clock_ms() - recording_start_ms_;
        const FrameView frame = current_frame();
        if (frame.palette_version != recorded_palette_ && picture_->indexed()) {
            recorded_palette_ = frame.palette_version;
            recording_->palette_changed(elapsed, shown_palette());
        }
        if (stop_signal != 0) {
            // Stopped: no half a recording.
            saver_host.probe = nullptr;
            recording_.reset();
        } else if (elapsed >= *options_.cycle_seconds * 1000) {
            saver_host.probe = nullptr;
            // No GIF of a picture whose files could not be written.
            settle();
            if (!failed_) {
                const std::string gif = base_name() + ".gif";
                write_in_background("", "", gif,
                                    [gif, picture = picture_,
                                     recording = std::make_shared<const CycleRecording>(
                                         std::move(*recording_))](std::string* error) {
                                        return write_cycle_gif(gif, *picture, *recording, error);
                                    });
            }
            recording_.reset();
            next(*saver_);
        }
        return queue_empty();
    }

    // The files under way are written, their line or their failure told.
    // The run's end waits here for the last picture's.
    void settle() {
        writes_.wait();
        report();
    }

    // The frame clock's beat: progress, and a stop asked for by a signal.
    void beat() {
        if (stop_signal != 0 && !stop_posted_ && swin != nullptr && swin->hwnd != 0) {
            stop_posted_ = true;
            PostMessage(swin->hwnd, WM_CLOSE, 0, 0);
        }
        // Files done while the next picture draws are told of now; a
        // failure ends the run.
        if (writes_.idle()) {
            report();
            if (failed_ && !stop_posted_ && swin != nullptr && swin->hwnd != 0) {
                stop_posted_ = true;
                PostMessage(swin->hwnd, WM_CLOSE, 0, 0);
            }
        }
        const auto* saver =
            swin != nullptr ? static_cast<const Mandel*>(swin->current_saver) : nullptr;
        if (saver != nullptr && !done()) {
            progress_.at(replay_.replaying() ? 1 : shown(), std::min<int>(saver->y, screen.height),
                         screen.height);
        }
    }

    bool captured() const { return captured_; }
    // A saver is about to be replaced: the next picture follows.
    void new_picture() {
        captured_ = false;
        if (!done()) progress_.at(shown(), 0, screen.height, true);
    }
    // The window made `saver`: during the replay one of the run's earlier
    // pictures (unseen, and its end not reported), then those written.
    void saver_made(Saver& saver) { replay_.picture_begins(saver); }
    // The window makes the next saver now.
    void next_picture() { replay_.next_picture(); }
    // A saver ended that no picture event told of: during the replay a cut
    // picture, otherwise one that ran out of time.
    bool replaying() const { return replay_.replaying(); }
    bool done() const { return shown() > options_.pictures || failed_; }
    bool failed() const { return failed_; }
    Progress& progress() { return progress_; }

  private:
    // The picture written now, counted from the first written (1 up).
    int shown() const { return number_ - options_.first_picture + 1; }
    std::string base_name() const {
        char name[32];
        std::snprintf(name, sizeof name, "picture-%03d", number_);
        const std::u8string path = (host_fs_path(options_.out) / name).u8string();
        return std::string(path.begin(), path.end());
    }

    // What a background write tells once it is done: `line` on standard
    // output and `note` on standard error when it wrote everything (an
    // empty line: nothing), else that `what` could not be written.
    struct Written {
        bool pending = false;
        std::string line, note, what, error;
        bool ok = false;
    };

    // Starts `write` (which answers whether it wrote everything, and why
    // not in its argument) on the writing thread.
    void write_in_background(std::string line, std::string note, std::string what,
                             std::function<bool(std::string*)> write) {
        written_ = Written{true, std::move(line), std::move(note), std::move(what), "", false};
        writes_.start([this, write = std::move(write)] { written_.ok = write(&written_.error); });
    }

    // Tells what the finished write did (writes_ is idle).
    void report() {
        if (!written_.pending) return;
        written_.pending = false;
        if (!written_.ok) {
            std::fprintf(stderr, "zephlume-render: cannot write %s: %s\n", written_.what.c_str(),
                         written_.error.c_str());
            failed_ = true;
            return;
        }
        if (!written_.line.empty()) {
            progress_.clear();
            std::cout << written_.line << std::endl;
        }
        if (!written_.note.empty()) std::fputs(written_.note.c_str(), stderr);
    }

    // On to the next picture, or the end: either way a message now waits,
    // so the step under way returns at once and no hold phase follows.
    void next(Mandel& saver) {
        ++number_;
        saver.finished = 1;
        PostMessage(swin->hwnd, done() ? WM_CLOSE : WM_NULL, 0, 0);
    }

    const RenderOptions& options_;
    Progress progress_;
    Replay replay_;
    int number_;  // the picture written next, counted in the run
    bool captured_ = false;
    bool failed_ = false;
    bool stop_posted_ = false;
    std::shared_ptr<const Capture> picture_;
    std::optional<CycleRecording> recording_;
    int32_t recording_start_ms_ = 0;
    uint64_t recorded_palette_ = 0;
    Mandel* saver_ = nullptr;
    Written written_;        // the files under way: touched by the writing thread only while
                             // writes_ runs
    BackgroundWork writes_;  // last: its end waits for the write under way
};

bool renderer_probe() {
    return renderer->watch_hold();
}

// The in-memory screen with a frame clock: its input pump is the beat.
class RenderBackend final : public HeadlessBackend {
  public:
    RenderBackend() : HeadlessBackend(100000) {}
    void present(const FrameView&) override {}
    void pump_input() override {
        if (renderer != nullptr) renderer->beat();
    }
};

void on_picture(Saver& saver, PictureEvent event);

// The real saver window; the renderer only watches its paint cycles and the
// savers it makes.
class RenderWin : public SaveWin {
  public:
    // The window's constructor made the first saver.
    RenderWin() {
        engine.picture_hook = on_picture;
        renderer->saver_made(*current_saver);
    }
    void next_saver() override {
        renderer->next_picture();
        SaveWin::next_saver();
        renderer->saver_made(*current_saver);
    }
    void paint(PaintSurface& surface) override {
        auto* saver = static_cast<Mandel*>(current_saver);
        if (saver && saver->finished) {
            // This paint replaces the saver; one the engine said nothing
            // about ran out of time (or was cut short in the replay).
            if (!renderer->captured() && !renderer->done() && !renderer->replaying())
                renderer->abandoned(*saver);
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
    return make_private_temp_folder("zephlume-render-");
}

// Without --out: a new folder in the current one, named after the seed as
// the trace header prints it.
std::string new_folder_for(uint32_t seed) {
    const std::string base = "zephlume-" + std::to_string(seed);
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::create_directory(host_fs_path(name), ec)) return name;
        if (ec) return "";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    const int refused = parse_render_options(argc, argv, &options);
    if (refused >= 0) return refused;
    if (std::string error; !options.threads && !threads_setting_valid(&error)) {
        std::fprintf(stderr, "zephlume-render: %s\n", error.c_str());
        return 2;
    }
    catch_stop_signals();

    const uint32_t seed = static_cast<uint32_t>(options.seed ? *options.seed : app.rand.seed());
    if (options.out.empty()) {
        options.out = new_folder_for(seed);
        if (options.out.empty()) {
            std::fprintf(stderr, "zephlume-render: cannot make a folder for seed %u here\n", seed);
            return 1;
        }
    } else {
        // No exception: a name the system refuses (too long, a file in the
        // way) is said as such.
        std::error_code made, looked;
        std::filesystem::create_directories(host_fs_path(options.out), made);
        if (!std::filesystem::is_directory(host_fs_path(options.out), looked)) {
            const std::error_code& why = made ? made : looked;
            std::fprintf(stderr, "zephlume-render: cannot make the folder %s%s%s\n",
                         options.out.c_str(), why ? ": " : "", why ? why.message().c_str() : "");
            return 1;
        }
    }
    const std::string folder = make_private_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "zephlume-render: cannot make a temporary folder: %s\n",
                     std::strerror(errno));
        return 1;
    }
    set_env(config_home_variable(), folder.c_str());
    if (options.threads) set_env("ZEPHLUME_THREADS", std::to_string(*options.threads).c_str());
    // Developer mode: a fault in the renderer ends it as the fault it is,
    // not through the saver's quiet exit.
    set_env("QZ", "1");
    set_instance_lock_dir(folder);

    use_virtual_clock(0);
    start_display(options.display, std::make_unique<RenderBackend>());
    res::register_resources();
    start_up_on_display();

    std::string command_line = "/s -r" + std::to_string(static_cast<int32_t>(seed));
    if (options.after) command_line += " -t" + std::to_string(*options.after);

    Renderer render(options);
    renderer = &render;
    if (options.pictures > 0 && stop_signal == 0) {
        render.new_picture();
        ensure_block_pool();
        app.set_arguments(1, 0, command_line.c_str(), SW_SHOWNORMAL);
        run_saver_window(app, new RenderWin);
        release_block_pool();
    }
    saver_host.probe = nullptr;
    renderer = nullptr;
    delete screen.palette;
    screen.palette = nullptr;
    stop_display();
    std::error_code ec;
    std::filesystem::remove_all(host_fs_path(folder), ec);
    // The last picture's files were written meanwhile.
    render.settle();
    render.progress().finish();
    if (stop_signal != 0) return 128 + stop_signal;
    return render.failed() ? 1 : 0;
}
