// The host's words on the command line: taken out as whole words before the
// switch search, everything else left to it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "shell/entry.h"
#include "shell/host_args.h"

namespace {

// The 0 for no window is unambiguous, because an id of 0 is refused as an error in
// AWindowIdNeedsAWindowNumber.
struct SplitCase {
    std::vector<std::string> arguments;
    bool help;
    bool version;
    bool root;
    uint64_t window_id;  // 0: none
    const char* command_line;
};

TEST(HostArguments, HostWordsAreTakenOutWholeTheRestIsKept) {
    // The kept words are joined by single blanks in their order, and an added "/s" goes last:
    // "-root -r77" becomes "-r77 /s". An id may be decimal or hexadecimal, and its number leaves
    // the line together with its word.
    const SplitCase cases[] = {
        {{}, false, false, false, 0, ""},
        {{"/s", "-r42"}, false, false, false, 0, "/s -r42"},
        {{"--help"}, true, false, false, 0, ""},
        {{"--version"}, false, true, false, 0, ""},
        // A window to draw into starts the saver unless a mode is named.
        {{"-root"}, false, false, true, 0, "/s"},
        {{"--root"}, false, false, true, 0, "/s"},
        {{"-root", "-r77"}, false, false, true, 0, "-r77 /s"},
        {{"-root", "/a"}, false, false, true, 0, "/a"},
        {{"-root", "/c"}, false, false, true, 0, "/c"},  // the options, as asked
        {{"--window-id", "5", "/c:123"}, false, false, false, 5, "/c:123"},
        {{"--window-id", "1234"}, false, false, false, 1234, "/s"},
        {{"-window-id", "0x2a00007", "/s"}, false, false, false, 0x2a00007, "/s"},
        {{"/s", "--window-id", "99", "-l"}, false, false, false, 99, "/s -l"},
        // Only whole words: these stay text for the switch search.
        {{"-h"}, false, false, false, 0, "-h"},
        {{"--helpme"}, false, false, false, 0, "--helpme"},
        {{"--stop"}, false, false, false, 0, "--stop"},
        {{"-rootless"}, false, false, false, 0, "-rootless"},
        {{"x--root"}, false, false, false, 0, "x--root"},
        {{"--HELP"}, false, false, false, 0, "--HELP"},
    };
    for (const SplitCase& c : cases) {
        const HostArguments host = split_host_arguments(c.arguments);
        // Puts each argument in brackets, so that a failure shows where one ends and the next
        // begins.
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(host.error, "") << shown;
        EXPECT_EQ(host.help, c.help) << shown;
        EXPECT_EQ(host.version, c.version) << shown;
        EXPECT_EQ(host.root, c.root) << shown;
        EXPECT_EQ(host.window_id.value_or(0), c.window_id) << shown;
        EXPECT_EQ(host.command_line, c.command_line) << shown;
    }
}

TEST(HostArguments, HostWordsNeverReachTheSwitchSearch) {
    // Each of these, searched as text, would pick a mode or a switch of its own:
    // "--root" holds "-r" (a seed of 0), "--window-id" holds "-i"... and
    // "/s" behind --help must still be seen.
    const HostArguments help = split_host_arguments({"--help", "/s"});
    // Taking "--help" out must not swallow what follows: "/s" is left, and mode_of finds the saver
    // in it.
    EXPECT_TRUE(help.help);
    EXPECT_EQ(mode_of(help.command_line.c_str()), RunMode::saver);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--root"}, {"-root"}, {"--version"}, {"--help"}}) {
        const HostArguments host = split_host_arguments(words);
        // The switch search matches inside words, so a leftover "--root" would be read as "-r"
        // without digits and fix the seed at 0.
        EXPECT_EQ(host.command_line.find("-r"), std::string::npos) << words[0];
    }
}

TEST(HostArguments, TheSettingsAHostsDialogPasses) {
    // As xscreensaver-settings builds the command from the description.
    const HostArguments host = split_host_arguments(
        {"-root", "--resolution", "640x480", "--display", "truecolour", "--no-cycling", "-r3"});
    EXPECT_EQ(host.error, "");
    ASSERT_TRUE(host.resolution.has_value());
    EXPECT_EQ(host.resolution->first, 640);
    EXPECT_EQ(host.resolution->second, 480);
    ASSERT_TRUE(host.display.has_value());
    EXPECT_EQ(*host.display, w16::DisplayKind::truecolour);
    EXPECT_TRUE(host.no_cycling);
    // The words with values are gone along with their values, and only "-r3" is left of the input.
    // The "/s" was added because "-root" was given and no mode was named.
    EXPECT_EQ(host.command_line, "-r3 /s");
    const HostArguments plain = split_host_arguments({"/s"});
    EXPECT_FALSE(plain.resolution || plain.display || plain.no_cycling);
    // A value that is none is said, naming the word.
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--resolution"},
                                               {"--resolution", "640"},
                                               {"--resolution", "0x480"},
                                               {"--resolution", "99999x2"},
                                               {"--display"},
                                               {"--display", "ega"},
                                               {"/s", "--display", "VGA 256"}}) {
        // The cases cover a missing value, a size with one number, a width of 0, a width that is
        // too large and unknown display names. "VGA 256" is a single argument with a blank in it.
        const HostArguments bad = split_host_arguments(words);
        // The last case starts with "/s", so there the word at fault is the second one.
        const std::string word = words[0] == "/s" ? words[1] : words[0];
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix: the message has to open with the word itself.
        EXPECT_EQ(bad.error.rfind(word + " needs ", 0), 0u) << word << ": " << bad.error;
        // An error is answered with 2, which sets it apart from the 0 of a normal end.
        EXPECT_EQ(answer_host_words(bad), 2) << word;
    }
}

// XSCREENSAVER_WINDOW is a window to draw into as -root is: xsecurelock
// starts its saver with it and no argument at all.
TEST(HostArguments, OnlyASaverInTheHostsWindowSkipsTheSingleSaverRule) {
    struct Case {
        std::vector<std::string> arguments;
        const char* xscreensaver_window;  // nullptr: not set
        bool skips;
        const char* command_line;
    };
    const Case cases[] = {
        {{"/s"}, nullptr, false, "/s"},
        {{"/s"}, "0x400001", true, "/s"},
        {{"-root"}, nullptr, true, "/s"},
        {{"--window-id", "77"}, nullptr, true, "/s"},
        {{}, "0x400001", true, "/s"},
        {{"-r7"}, "4194305", true, "-r7 /s"},
        {{}, "", false, ""},
        {{}, nullptr, false, ""},
        // The options and the password own the screen's one saver as ever.
        {{"/c"}, "0x400001", false, "/c"},
        {{"/a"}, "0x400001", false, "/a"},
        {{"-root", "/c"}, nullptr, false, "/c"},
        {{"-root", "/a"}, "0x400001", false, "/a"},
    };
    for (const Case& c : cases) {
        if (c.xscreensaver_window != nullptr)
            setenv("XSCREENSAVER_WINDOW", c.xscreensaver_window, 1);
        else
            unsetenv("XSCREENSAVER_WINDOW");
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        shown += std::string(" XSCREENSAVER_WINDOW=") +
                 (c.xscreensaver_window ? c.xscreensaver_window : "(unset)");
        const HostArguments host = split_host_arguments(c.arguments);
        EXPECT_EQ(host.skips_single_saver_rule(), c.skips) << shown;
        EXPECT_EQ(host.command_line, c.command_line) << shown;
    }
    unsetenv("XSCREENSAVER_WINDOW");
}

TEST(HostArguments, AWindowIdNeedsAWindowNumber) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--window-id"},
                                               {"--window-id", "x"},
                                               {"-window-id", "0"},
                                               {"--window-id", "-5"},
                                               {"--window-id", "12abc"},
                                               {"--window-id", ""}}) {
        // The number must fill the whole argument and be above zero: "12abc" is refused and not
        // cut down to 12, unlike the number behind a switch such as "-r12x34", which is read as
        // 12.
        const HostArguments host = split_host_arguments(words);
        EXPECT_NE(host.error, "") << words.size();
        // A refused id must leave the field empty, so that no caller can draw into a half-read
        // window number.
        EXPECT_FALSE(host.window_id.has_value());
    }
}

TEST(HostArguments, AMonitorNeedsItsNumber) {
    // "/s -r7" is one argument here and comes through with its blank unchanged.
    const HostArguments follower = split_host_arguments({"--monitor", "2", "/s -r7"});
    EXPECT_EQ(follower.error, "");
    EXPECT_EQ(follower.monitor.value_or(0), 2);
    EXPECT_EQ(follower.command_line, "/s -r7");
    // A monitor number alone does not count as a window of the host.
    EXPECT_FALSE(follower.in_host_window());
    // Both ends of the range are tried: 0 is too low, and 65 lies one past the 64 monitors that
    // the seed test below goes through.
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--monitor"},
                                               {"--monitor", "0"},
                                               {"--monitor", "-1"},
                                               {"--monitor", "65"},
                                               {"--monitor", "two"}}) {
        const HostArguments host = split_host_arguments(words);
        EXPECT_NE(host.error, "") << words.back();
        EXPECT_FALSE(host.monitor.has_value()) << words.back();
    }
}

TEST(MonitorSeeds, EveryMonitorOfAGroupStartsFromASeedOfItsOwn) {
    // The two extremes are included because mixing in a monitor number could overflow there.
    for (const int32_t seed : {0, 1, -1, 4711, INT32_MIN, INT32_MAX}) {
        // The group's own seed is the first entry, so a monitor must differ from it as well as
        // from the monitors before it.
        std::vector<int32_t> seen{seed};
        for (int monitor = 1; monitor <= 64; ++monitor) {
            const int32_t mixed = seed_for_monitor(seed, monitor);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), mixed), 0) << seed << " " << monitor;
            seen.push_back(mixed);
        }
        // Monitor 0 keeps the seed as given, so a run without a monitor number shows the picture
        // its seed stands for.
        EXPECT_EQ(seed_for_monitor(seed, 0), seed);
    }
}

// The start seed: "-r" replaces the clock's, the monitor and then the copy
// are mixed into what stands; with none of them the generator is left alone.
TEST(StartSeed, RThenMonitorThenCopy) {
    struct Case {
        const char* line;
        int monitor;
        uint64_t copy;
        std::optional<int32_t> seed;
    };
    const int32_t clock = 1766263000;
    const Case cases[] = {
        {"/s", 0, 0, std::nullopt},
        {nullptr, 0, 0, std::nullopt},
        {"/s -r4711", 0, 0, 4711},
        {"/s -r0", 0, 0, 0},
        {"/s", 2, 0, seed_for_monitor(clock, 2)},
        {"/s -r4711", 2, 0, seed_for_monitor(4711, 2)},
        {"/s", 0, 0x400001, mix_into_seed(clock, 0x400001)},
        {"/s -r4711", 0, 0x400001, mix_into_seed(4711, 0x400001)},
        {"/s -r4711", 3, 0x400001, mix_into_seed(seed_for_monitor(4711, 3), 0x400001)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saver_start_seed(clock, c.line, c.monitor, c.copy), c.seed)
            << (c.line ? c.line : "(none)") << " " << c.monitor << " " << c.copy;
}

// Windows starts a .scr with its switch first; the window follows after a
// colon or as the next argument.
TEST(HostArguments, WindowsScreenSaverSwitches) {
    // A mode of 0 means that the first argument is no known switch; a window of 0 means that none
    // was given or that its number could not be read.
    struct Case {
        std::vector<std::string> arguments;
        char mode;
        uint64_t window;
    } cases[] = {
        {{}, 0, 0},
        {{"/s"}, 's', 0},
        {{"/S"}, 's', 0},
        {{"-s", "-r42"}, 's', 0},
        {{"/p", "1234"}, 'p', 1234},
        {{"/p:1234"}, 'p', 1234},
        {{"/P", "0x1a2b"}, 'p', 0x1a2b},
        {{"/p"}, 'p', 0},
        {{"/p", "nothing"}, 'p', 0},
        {{"/c"}, 'c', 0},
        {{"/c:65540"}, 'c', 65540},
        {{"/a", "99"}, 'a', 99},
        {{"/x", "99"}, 0, 0},
        {{"/sx"}, 0, 0},
        {{"s"}, 0, 0},
        {{"-r42", "/s"}, 0, 0},  // only the first argument is the host's
    };
    for (const Case& c : cases) {
        // Case does not matter here, unlike in mode_of: "/P" gives 'p', while mode_of takes it for
        // the options. The letter must stand alone or before a colon, so "/sx" gives no mode. A
        // bad number spoils only the window: "/p nothing" is still 'p'.
        const WindowsSwitch got = windows_switch(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        EXPECT_EQ(got.mode, c.mode) << shown;
        EXPECT_EQ(got.window, c.window) << shown;
    }
}

}  // namespace
