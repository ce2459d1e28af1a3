/*
 * Sorts the program's arguments into words meant for the host and text left for the switch search,
 * and works out from both how this copy is to run. The split makes one pass and either stops at
 * the first bad value, with the error text set, or ends by settling the run mode of a saver that
 * draws into a given window. Its result is then asked for an immediate answer (error, help or
 * version) and for whether the single-saver rule applies. That last question reads the joined
 * command line, so it holds only after the split has finished. The Windows switch is read
 * separately, from the raw arguments.
 */
#include "shell/host_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "resources/ids.h"
#include "shell/entry.h"

namespace {

// A window id as X prints them: decimal, or hexadecimal with 0x.
std::optional<uint64_t> window_number(const std::string& text) {
    // strtoull accepts a sign itself and turns "-1" into the largest value without an error, so a
    // leading sign is refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x1c" gives 28 and "28" gives 28, while a leading 0 alone
    // reads as octal ("010" gives 8).
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // Overflow shows only in errno, which is why it is cleared before the call. Text after the
    // digits fails, and so does 0, which WindowsSwitch uses for "none given".
    if (errno != 0 || end == nullptr || *end != 0 || value == 0) return std::nullopt;
    return static_cast<uint64_t>(value);
}

// "FD:WxH" of the guardian's host word.
bool guarded_channel(const std::string& text, int* fd, std::pair<int, int>* size) {
    // With "5:800x600" the colon is at index 1, the number must end exactly there, and "800x600"
    // goes to the resolution parser. Both outputs are written only after both halves have passed,
    // so a failure leaves the caller's guarded_fd at -1.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The range is checked on the long, before the cast to int. Comparing end with the colon's
    // place refuses "5x:800x600", where strtol stops one character early.
    if (errno != 0 || end != text.c_str() + colon || number < 0 || number > 65535) return false;
    int width = 0, height = 0;
    if (!w16::parse_resolution(text.c_str() + colon + 1, &width, &height)) return false;
    *fd = static_cast<int>(number);
    *size = std::make_pair(width, height);
    return true;
}

}  // namespace

// A word that takes a value consumes the next argument with its own ++i, so that value never
// reaches the command line. When such a word is repeated, the last value wins.
HostArguments split_host_arguments(const std::vector<std::string>& arguments) {
    HostArguments host;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--help") {
            host.help = true;
        } else if (word == "--version") {
            host.version = true;
        } else if (word == "-root" || word == "--root") {
            host.root = true;
        } else if (word == "-window-id" || word == "--window-id") {
            // A missing value and an unreadable one both end as an empty optional, so one test
            // covers the two.
            const std::optional<uint64_t> id =
                i + 1 < arguments.size() ? window_number(arguments[i + 1]) : std::nullopt;
            if (!id) {
                host.error = word + " needs a window number (decimal or 0x hexadecimal)";
                return host;
            }
            host.window_id = id;
            ++i;
        } else if (word == "--guarded") {
            if (i + 1 >= arguments.size() ||
                !guarded_channel(arguments[i + 1], &host.guarded_fd, &host.guarded_size)) {
                host.error = word + " needs FD:WIDTHxHEIGHT";
                return host;
            }
            ++i;
        } else if (word == "--monitor") {
            // window_number already refuses 0, so only the upper bound is left to check; it also
            // keeps the cast to int in range.
            const std::optional<uint64_t> k =
                i + 1 < arguments.size() ? window_number(arguments[i + 1]) : std::nullopt;
            if (!k || *k > 64) {
                host.error = word + " needs a monitor number (1 to 64)";
                return host;
            }
            host.monitor = static_cast<int>(*k);
            ++i;
        } else if (word == "--resolution") {
            // Parsed into locals, so that the optional is set only by a size that passed.
            int width = 0, height = 0;
            if (i + 1 >= arguments.size() ||
                !w16::parse_resolution(arguments[i + 1].c_str(), &width, &height)) {
                host.error = "--resolution needs WIDTHxHEIGHT (1 to " +
                             std::to_string(w16::kMaxScreenSide) + " each)";
                return host;
            }
            host.resolution = std::make_pair(width, height);
            ++i;
        } else if (word == "--display") {
            w16::DisplayKind kind{};
            if (i + 1 >= arguments.size() ||
                !w16::parse_display_kind(arguments[i + 1].c_str(), &kind)) {
                host.error = "--display needs vga256, truecolour or vga16";
                return host;
            }
            host.display = kind;
            ++i;
        } else if (word == "--no-cycling") {
            host.no_cycling = true;
        } else {
            // The blank goes in only once there is text before it: "-l" and "-d" become "-l -d",
            // with none in front.
            if (!host.command_line.empty()) host.command_line += ' ';
            host.command_line += word;
        }
    }
    // Options is also the mode of text that holds no switch, so the search for "/c" tells a dialog
    // that was asked for from a mere default. "-root" alone gives "/s", "-root -l" gives "-l /s",
    // and "-root /c" stays as it is.
    if (host.in_host_window() && mode_of(host.command_line.c_str()) == RunMode::options &&
        host.command_line.find("/c") == std::string::npos) {
        host.command_line += host.command_line.empty() ? "/s" : " /s";
    }
    return host;
}

WindowsSwitch windows_switch(const std::vector<std::string>& arguments) {
    WindowsSwitch result;
    if (arguments.empty()) return result;
    const std::string& first = arguments[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) return result;
    // Setting bit 0x20 makes an ASCII capital small: 'S' (0x53) becomes 's' (0x73).
    const char letter = static_cast<char>(first[1] | 0x20);
    if (letter != 's' && letter != 'p' && letter != 'c' && letter != 'a') return result;
    std::string number;
    // "/p 1234" takes its number from the next argument, "/c:1234" from the text after the colon.
    if (first.size() == 2) {
        if (arguments.size() > 1) number = arguments[1];
    } else if (first[2] == ':') {
        number = first.substr(3);
    } else {
        return result;  // "/sx" is not the host's switch
    }
    result.mode = letter;
    // The mode stands even when the number is missing or unreadable; window then stays 0.
    if (const std::optional<uint64_t> window = window_number(number)) result.window = *window;
    return result;
}

// A variable that is set but empty counts as not set.
bool HostArguments::in_host_window() const {
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    return draws_into_host_window() || (given != nullptr && *given != 0);
}

// Depends on the "/s" the split adds: "-root" becomes a saver and skips the rule, "-root /c" is
// still the options and keeps it.
bool HostArguments::skips_single_saver_rule() const {
    return in_host_window() && mode_of(command_line.c_str()) == RunMode::saver;
}

// The error is tested first, so "--help --window-id" without a number prints the error and returns
// 2, not the help. Callers go on only with a negative result, since 0 is a finished, successful
// run.
int answer_host_words(const HostArguments& host) {
    if (!host.error.empty()) {
        std::fprintf(stderr, "zephlume: %s\n", host.error.c_str());
        return 2;
    }
    if (host.help) {
        std::fputs(zephlume_usage, stdout);
        return 0;
    }
    if (host.version) {
        std::printf("zephlume %s\n", res::kVersionText);
        return 0;
    }
    return -1;
}

// The extern declaration in the header gives this array external linkage, which a const at
// namespace scope would not have by itself. It is printed with fputs, so a percent sign in it
// would need no doubling. "--guarded" and "--monitor" are left out because the program's own
// processes pass them to each other.
const char zephlume_usage[] =
    "usage: zephlume [/s | /a | /c | /p] [-rSEED] [-bN] [-tN] [-l] [-d] [-x] [-p]\n"
    "       zephlume -root | --window-id N     (the saver inside a window the host gives)\n"
    "       ... [--resolution WxH] [--display KIND] [--no-cycling]\n"
    "       zephlume --help | --version\n"
    "\n"
    "Switches are found anywhere in the command line, also inside another word\n"
    "(\"x/sy\" starts the saver); text that holds none of them opens the options.\n"
    "  /s -s /S -S   run the saver full screen\n"
    "  /a            set or change the password\n"
    "  /c, nothing   the options dialog (also for any other text)\n"
    "  /p            end at once (previews are not supported)\n"
    "  -rN           seed the generator with N (-2147483648 to 4294967295)\n"
    "  -bN           before the first picture, draw numbers until one is N\n"
    "  -tN           the same, and make the first picture from that number\n"
    "  -l            trace to the trace file although the settings do not ask for it\n"
    "  -d            keep the trace file when a new picture starts\n"
    "  -x            cancel developer mode (QZ)\n"
    "  -p            draw without a logical palette\n"
    "  -root         draw on the root window, or into XSCREENSAVER_WINDOW when set\n"
    "  --window-id N draw into the X window N (decimal or 0x hexadecimal)\n"
    "  --resolution WxH  the emulated screen's size (as ZEPHLUME_RESOLUTION)\n"
    "  --display KIND    the emulated display: vga256, truecolour or vga16 (as ZEPHLUME_DISPLAY)\n"
    "  --no-cycling      no picture cycles its colours (n while it runs turns it on again)\n"
    "\n"
    "Keys while the saver runs (any other key, a click or a jump of the mouse ends it):\n"
    "  f, F5   a new picture            p   pause after this picture (again: go on)\n"
    "  +       faster colour cycling    -   slower colour cycling\n"
    "  n       no cycling (again: new pictures may cycle)\n"
    "  s       the options dialog       P   go on after a pause\n"
    "  T       trace on (beeps)         t   trace off, trace file deleted\n"
    "  D       keep the trace file (beeps)\n"
    "\n"
    "Files:\n"
    "  $XDG_CONFIG_HOME/zephlume/control.ini (~/.config/zephlume/control.ini)  the settings\n"
    "  $TEMP/trace.txt, else $TMPDIR/trace.txt, else ~/.local/state/zephlume/trace.txt\n"
    "      the trace file, deleted when the saver ends normally (also with -l -d, and\n"
    "      under xscreensaver, which ends it with SIGTERM); to keep it, press D while\n"
    "      the saver runs, or set QZ (as the xscreensaver command: QZ=1 zephlume -root -l)\n"
    "  /run/user/UID/zephlume/, else /tmp/zephlume-UID/  the single-saver lock (whatever\n"
    "      XDG_RUNTIME_DIR, HOME or TMPDIR say)\n"
    "\n"
    "Environment:\n"
    "  XSCREENSAVER_WINDOW   run the saver in this X window, as -root does (xscreensaver\n"
    "                        and xsecurelock set it); /c and /a still open their dialogs\n"
    "  ZEPHLUME_DISPLAY      vga256 (default), truecolour or vga16\n"
    "  ZEPHLUME_RESOLUTION   the emulated screen, WIDTHxHEIGHT (default: the real screen)\n"
    "  ZEPHLUME_THREADS      threads computing pixels, 1 to 1024 (default: every core)\n"
    "  ZEPHLUME_BACKEND      sdl (default) or headless\n"
    "  QZ                    developer mode when set\n"
    "  TEMP, TMPDIR          where the trace file goes\n";
