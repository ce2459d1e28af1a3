// The walk of the table of hosts: ZEPHLUME_BACKEND's host is tried first,
// then the table in its order; a host that does not take the start is
// passed by, and with none left the program has no display. The table here
// has the desktop build's shape: the guarded host (only with --guarded),
// the display (any other start), the in-memory screen (only when named,
// or for a preview).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/hosts.h"

namespace {

int no_start(HostRequest&) {
    return 0;
}

const HostEntry guarded{"guarded", [](const HostRequest& r) { return r.host.guarded_fd >= 0; },
                        no_start};
const HostEntry display{"display", [](const HostRequest& r) { return r.host.guarded_fd < 0; },
                        no_start};
const HostEntry headless{
    "headless",
    [](const HostRequest& r) { return r.names("headless") || r.mode == RunMode::preview; },
    no_start};
const HostEntry* const desktop[] = {&guarded, &display, &headless};
const HostEntry* const renderer_only[] = {&headless};

TEST(HostTable, TheNamedHostFirstThenTheTableInItsOrder) {
    struct Case {
        std::vector<std::string> arguments;
        const char* named;
        bool renderer_only;
        const HostEntry* expected;
    };
    const Case cases[] = {
        {{"/s"}, nullptr, false, &display},
        {{"/s"}, "display", false, &display},
        {{"/s"}, "headless", false, &headless},
        {{"/p"}, nullptr, false, &display},  // the display shows nothing for it itself
        {{"--guarded", "5:640x480", "/s"}, nullptr, false, &guarded},
        {{"--guarded", "5:640x480", "/s"}, "display", false, &guarded},
        {{"--guarded", "5:640x480", "/s"}, "headless", false, &headless},
        {{"/s"}, "guarded", false, &display},  // named, but it does not take the start
        {{"/s"}, nullptr, true, nullptr},
        {{"/c"}, nullptr, true, nullptr},
        {{"/p"}, nullptr, true, &headless},
        {{"/s"}, "headless", true, &headless},
    };
    for (const Case& c : cases) {
        const HostArguments host = split_host_arguments(c.arguments);
        const HostRequest request{
            host, c.arguments, mode_of(host.command_line.c_str()), host.command_line, {}, c.named};
        const std::span<const HostEntry* const> table =
            c.renderer_only ? std::span<const HostEntry* const>(renderer_only)
                            : std::span<const HostEntry* const>(desktop);
        EXPECT_EQ(choose_host(table, request), c.expected)
            << c.arguments.front() << " named " << (c.named ? c.named : "nothing");
    }
}

TEST(HostTable, ANameOfNoHostIsRefusedWithTheNamesThereAre) {
    EXPECT_EQ(host_name_error(desktop, nullptr), "");
    EXPECT_EQ(host_name_error(desktop, ""), "");
    EXPECT_EQ(host_name_error(desktop, "headless"), "");
    EXPECT_EQ(host_name_error(desktop, "x11"),
              "ZEPHLUME_BACKEND must be \"guarded\", \"display\" or \"headless\", not \"x11\"");
    EXPECT_EQ(host_name_error(renderer_only, "sdl"),
              "ZEPHLUME_BACKEND must be \"headless\", not \"sdl\"");
}

}  // namespace
