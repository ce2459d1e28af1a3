// Scheduling of pictures: drawing rides on the saver window's paint cycles,
// one bounded step of the current saver per paint, each paint invalidating
// the window again so that the next follows as soon as the queue is
// otherwise empty; input therefore always comes first. A finished saver is
// replaced at the next paint by a new one, under a new palette.
#include <cstdint>
#include <ostream>

#include "colour/palette.h"
#include "colour/screen.h"
#include "colour/surface.h"
#include "engine/mandel2.h"
#include "engine/saver2.h"
#include "engine/saver_host.h"
#include "foundation/date.h"
#include "foundation/trace.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/savewin.h"

using namespace w16;

namespace {

// The value of the trace line that follows a new saver: the window's
// no_msg(), a line break, then the saver's printout.
struct NewSaverLine {
    bool no_msg;
    const Saver& saver;
};

std::ostream& operator<<(std::ostream& out, const NewSaverLine& line) {
    return out << line.no_msg << "\r\n" << line.saver;
}

}  // namespace

void SaveWin::paint(PaintSurface& surface) {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
        invalidate();
        return;
    }
    if (current_saver && current_saver->finished) {
        next_saver();
        if (pause_state == 1) pause_state = 2;
    }
    if (drawing_enabled && pause_state != 2) {
        current_saver->step(surface);
        invalidate();
    }
}

void SaveWin::next_saver() {
    ::Palette& palette = *screen.palette;
    if (current_saver) {
        if (trace_on) {
            if (!keep_trace && !command_line_contains("-d") && pause_state == 0) {
                delete_trace_file();
            }
            const ft_Date now;
            report("trace", "%s, %s, %s, %lu, %d x %d, %d, %d", now.as_text(), version.chars(),
                   "16b", static_cast<uint32_t>(app.rand.seed()), int{screen.width},
                   int{screen.height}, int{palette.size}, int{palette.bits_per_pixel});
            if (engine.dev_mode) {
                report("trace", "rgb %d %d %d", int{palette.red_skew}, int{palette.green_skew},
                       int{palette.blue_skew});
            }
        }
        delete current_saver;
        current_saver = nullptr;
        palette.generate();
        palette.animate();
    }
    if (command_line_contains("-t") && !t_search_done) {
        generator_search(switch_value("-t"));
        t_search_done = true;
    } else {
        const int32_t prior_rand = app.rand.next();
        trace_statement("savewin2", 154, "prior_rand", prior_rand);
    }
    if (trace_on) {
        const uint32_t elapsed =
            static_cast<uint32_t>(clock_ms()) - static_cast<uint32_t>(program_start_ms);
        const uint32_t dur = elapsed / 60000u;
        trace_statement("savewin2", 161, "dur", dur);
    }
    maths_error_beeps = 0;
    current_saver = new Mandel(engine);
    if (trace_on) {
        trace_statement("savewin2", 168, "swin->no_msg() << \"\\r\\n\" << *current_saver",
                        NewSaverLine{no_msg(), *current_saver});
    }
}

void SaveWin::generator_search(int32_t number) {
    while (no_msg()) {
        if (app.rand.next() == number) return;
    }
}
