// The headless host's entry in the program's table of hosts
// (shell/hosts.h): the emulated screen only in memory. It takes a start
// when ZEPHLUME_BACKEND names it (tests), and a preview, which ends at
// once; a build with no display of its own has nothing else.
#include "shell/hosts.h"

namespace {

bool available(const HostRequest& request) {
    return request.names("headless") || request.mode == RunMode::preview;
}

}  // namespace

extern const HostEntry headless_host{"headless", available, run_headless};
