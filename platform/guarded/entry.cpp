// The guarded drawing host's entry in the program's table of hosts
// (shell/hosts.h): the guardian starts this program with --guarded FD:WxH
// for each monitor, and the saver then draws frames into the guardian's
// shared memory, with no display connection of its own, and takes its
// input from the guardian's records (guarded_backend.h).
#include <unistd.h>

#include <cstdint>

#include "foundation/random.h"
#include "platform/dialog/font.h"
#include "platform/guarded/guarded_backend.h"
#include "platform/sdl/end_signals.h"
#include "shell/app.h"
#include "shell/hosts.h"

using namespace w16;

namespace {

bool available(const HostRequest& request) {
    return request.host.guarded_fd >= 0;
}

int start(HostRequest& request) {
    if (shows_nothing(request)) return run_headless(request);
    const HostArguments& host = request.host;
    // Its font first, before the guardian hears from it (it waits on signs
    // of life from then on).
    ui::dialog_font();
    if (!start_guarded_display(host.guarded_fd, host.guarded_size.first, host.guarded_size.second,
                               request.config)) {
        return 1;
    }
    // One per monitor, started together: their pictures differ.
    if (request.mode == RunMode::saver)
        app.rand.reseed(mix_into_seed(app.rand.seed(), static_cast<uint64_t>(getpid())));
    const int exit_code = run_program(request);
    sdl::end_by_signal_if_signalled();
    return exit_code;
}

}  // namespace

extern const HostEntry guarded_host{"guarded", available, start};
