/*
 * Turns the command line into a RenderOptions, or into an exit code when the program should end at
 * once. Each option carries a check that runs while CLI11 parses, so the conversions after the
 * parse work on text that has already been accepted. Some options write straight into the caller's
 * struct; the others go through locals, because they need narrowing, a second parse or a record of
 * whether they were given at all.
 */
#include "tools/render_options.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "foundation/random.h"
#include "resources/ids.h"

namespace {

// A whole number from `least` to `most`, said as such when it is not one
// (CLI11's own range check calls "abc" a value out of range).
CLI::Validator whole_number(int64_t least, int64_t most) {
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [least, most, range](std::string& text) -> std::string {
            // strtoll reports overflow only through errno and never clears it, so an old error
            // left there would refuse a good number.
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // The empty text needs its own test: strtoll gives 0 for it with `end` on the
            // terminator, which would pass wherever 0 is in range. "12x" stops at the x and "abc"
            // at its first letter, so `*end` refuses both.
            if (text.empty() || errno != 0 || *end != 0 || value < least || value > most)
                return "takes a whole number from " + range + ", not \"" + text + "\"";
            return "";
        },
        range, "whole number");
}

}  // namespace

// Answers -1 when the program should go on, 0 after --help or --version, and 2 when the arguments
// were refused. A null `out` or `err` stands for std::cout or std::cerr.
int parse_render_options(int argc, char** argv, RenderOptions* options, std::ostream* out,
                         std::ostream* err) {
    CLI::App cli(
        "Draws the saver's pictures into files: the real saver on an in-memory screen, on a "
        "virtual clock, so a seed gives the same pictures on every machine.",
        "zephlume-render");
    cli.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string("zephlume-render: ") + error.what() +
               "\nRun with --help for more information.\n";
    });
    cli.set_version_flag("--version", std::string("zephlume-render ") + res::kVersionText);
    cli.footer(
        "Picture N goes to DIR/picture-NNN.png and is announced on standard output as\n"
        "\"picture N: ...\" (its fractal's fields), or \"picture N: abandoned\" when the search\n"
        "gave up (no file). Without --out the pictures go into a new folder named after the\n"
        "seed (zephlume-SEED, or zephlume-SEED-2 and on when that exists). Progress goes to\n"
        "standard error when it is a terminal.");

    // 64 bits wide, so that both the signed and the unsigned spelling of a 32-bit seed fit before
    // the narrowing below.
    int64_t seed = 0;
    int64_t after = 0;
    std::string size;
    std::string display = "vga256";
    int cycle = 0;
    auto* seed_option =
        cli.add_option("--seed", seed, "reseed the generator, as \"-r\" (the trace header's form)")
            ->check(whole_number(INT32_MIN, UINT32_MAX))
            ->type_name("N");
    auto* after_option =
        cli.add_option("--after", after,
                       "start after the generator gives V, as \"-t\" (a trace's prior_rand)")
            ->check(whole_number(0, Random::modulus - 1))
            ->type_name("V");
    cli.add_option("--pictures", options->pictures, "how many pictures (default 1)")
        ->check(whole_number(1, 999))
        ->type_name("K");
    cli.add_option("--picture", options->first_picture,
                   "begin at picture N of the run, as the saver showed it: the pictures before "
                   "it are drawn first, unseen (default 1)")
        ->check(whole_number(1, 100000))
        ->type_name("N");
    std::string cuts;
    cli.add_option("--cuts", cuts,
                   "pictures of the run that were ended early, as P.PIXELS or P.sTRIES "
                   "(\"3.1200,5.s7\": picture 3 after 1200 pixels, picture 5 in the seventh try "
                   "of its search), so that the pictures after them are the ones shown")
        ->type_name("LIST")
        ->check(
            [](const std::string& text) -> std::string {
                // Parsed here only to accept or refuse the text; the list is thrown away and read
                // again into the options once the whole command line has passed.
                std::vector<PictureCut> parsed;
                return parse_cuts(text, &parsed) ? "" : "takes P.PIXELS or P.sTRIES, ..., in order";
            },
            "LIST");
    std::string no_cycling;
    cli.add_option("--no-cycling", no_cycling,
                   "pictures of the run (2 and later, up to --picture) that began with new "
                   "cycling turned off by \"n\" (\"2,5\"), so that they are the ones shown")
        ->type_name("LIST")
        ->check(
            [](const std::string& text) -> std::string {
                std::vector<int32_t> parsed;
                return parse_no_cycling(text, &parsed) ? "" : "takes pictures from 2 up, in order";
            },
            "LIST");
    cli.add_option("--size", size, "the screen's size (default 640x480)")
        ->type_name("WxH")
        ->check(
            [](const std::string& text) -> std::string {
                int w = 0;
                int h = 0;
                // The sides are compared only after the parse succeeded. 640x480 passes, while
                // 0x480 is refused for its width.
                if (w16::parse_resolution(text.c_str(), &w, &h) && w >= 1 && h >= 1 &&
                    w <= w16::kMaxScreenSide && h <= w16::kMaxScreenSide) {
                    return "";
                }
                return "takes WIDTHxHEIGHT, 1 to " + std::to_string(w16::kMaxScreenSide) + " each";
            },
            "WxH");
    cli.add_option("--display", display, "the emulated display (default vga256)")
        ->check(CLI::IsMember({"vga256", "truecolour", "vga16"}));
    cli.add_option("--out", options->out, "the folder for the pictures (made when missing)")
        ->type_name("DIR");
    cli.add_flag("--raw", options->raw,
                 "also picture-NNN.ppm (the colours) and, on palette displays, picture-NNN.pgm "
                 "(the slots)");
    auto* cycle_option =
        cli.add_option("--cycle", cycle,
                       "also picture-NNN.gif: the finished picture through SECONDS of its colour "
                       "cycling (truecolour: a still GIF, and none of a picture with more than "
                       "256 colours, said on standard error)")
            ->check(whole_number(0, 60))
            ->type_name("SECONDS");
    int threads = 1;
    auto* threads_option =
        cli.add_option("--threads", threads,
                       "how many threads compute pixels (default: every core, or "
                       "ZEPHLUME_THREADS); the pictures are the same with any number")
            ->check(whole_number(1, 1024))
            ->type_name("N");

    // CLI::Success is itself a ParseError, so its handler must stay first; otherwise --help would
    // end with 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // --help, --version: exit code 0
        return cli.exit(done, out ? *out : std::cout, err ? *err : std::cerr);
    } catch (const CLI::ParseError& refused) {
        // Called for the message it prints; CLI11's own exit code is dropped, so every refusal
        // gives the same 2.
        cli.exit(refused, out ? *out : std::cout, err ? *err : std::cerr);
        return 2;
    }
    // Going through uint32_t keeps the low 32 bits, so 4294967295 and -1 both become the seed -1.
    // Without --seed the option stays unset and the caller takes the generator's own seed.
    if (*seed_option) options->seed = static_cast<int32_t>(static_cast<uint32_t>(seed));
    if (*after_option) options->after = static_cast<int32_t>(after);
    parse_cuts(cuts, &options->cuts);
    parse_no_cycling(no_cycling, &options->no_cycling);
    // Set whenever the option was given, so "--cycle 0" differs from no --cycle: zero seconds
    // still asks for a GIF.
    if (*cycle_option) options->cycle_seconds = cycle;
    // Left unset without --threads, which is how the caller knows to check the ZEPHLUME_THREADS
    // setting instead.
    if (*threads_option) options->threads = threads;
    // Without --size the width and height already in the options stand.
    if (!size.empty()) {
        w16::parse_resolution(size.c_str(), &options->display.width, &options->display.height);
    }
    // Runs without --display too, on the default "vga256". The result needs no test, as the member
    // check lets only the three listed names through.
    w16::parse_display_kind(display.c_str(), &options->display.kind);
    return -1;
}
