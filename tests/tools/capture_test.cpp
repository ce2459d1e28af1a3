// The picture files hold each colour's bytes in red, green, blue order on a
// CPU of either byte order: a truecolour pixel 0x00BBGGRR and a palette
// entry (red, green, blue, flags) written from their fields, never as the
// bytes of a word, spelled out here byte by byte.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/scratch.h"
#include "tests/tools/gif_reader.h"
#include "tools/capture.h"
#include "tools/cycle_gif.h"

namespace {

using w16::DisplayKind;
using w16::PALETTEENTRY;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PNG decoded to red, green, blue bytes per pixel.
std::string png_rgb(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return "unreadable";
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return "unreadable";
    return pixels;
}

// Two pixels: an indexed picture showing slots 1 and 0, and a truecolour one.
Capture indexed_capture() {
    Capture c;
    c.kind = DisplayKind::vga256;
    c.width = 2;
    c.height = 1;
    c.slots = {1, 0};
    c.palette.assign(256, PALETTEENTRY{0, 0, 0, 0});
    c.palette[0] = PALETTEENTRY{0x01, 0x02, 0x03, 0x04};
    c.palette[1] = PALETTEENTRY{0xE1, 0xCD, 0xC2, 0x01};
    return c;
}

Capture truecolour_capture() {
    Capture c;
    c.kind = DisplayKind::truecolour;
    c.width = 2;
    c.height = 1;
    c.rgb = {0x00C2CDE1u, 0x00030201u};
    return c;
}

TEST(CaptureFiles, ColoursAreWrittenRedGreenBlue) {
    const std::string colours("\xE1\xCD\xC2\x01\x02\x03", 6);
    struct Case {
        const char* name;
        Capture capture;
    };
    const Case cases[] = {{"indexed", indexed_capture()}, {"truecolour", truecolour_capture()}};
    test_support::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t first[3];
        c.capture.colour_of(0, first);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 3), colours.substr(0, 3));
        const std::string base = folder.path() + "/" + c.name;
        ASSERT_TRUE(write_ppm(base + ".ppm", c.capture));
        EXPECT_EQ(file_bytes(base + ".ppm"), "P6\n2 1\n255\n" + colours);
        ASSERT_TRUE(write_png(base + ".png", c.capture));
        EXPECT_EQ(png_rgb(base + ".png"), colours);
    }
    const std::string pgm = folder.path() + "/slots.pgm";
    ASSERT_TRUE(write_pgm(pgm, indexed_capture()));
    EXPECT_EQ(file_bytes(pgm), std::string("P5\n2 1\n255\n\x01\x00", 13));
}

TEST(CaptureFiles, GifColourTablesAreRedGreenBlue) {
    const Capture picture = indexed_capture();
    CycleRecording recording(picture.palette, 1);
    std::vector<PALETTEENTRY> next = picture.palette;
    next[1] = PALETTEENTRY{0x10, 0x20, 0x30, 0x01};
    recording.palette_changed(500, next);
    test_support::ScratchFolder folder;
    const std::string path = folder.path() + "/cycle.gif";
    std::string error;
    ASSERT_TRUE(write_cycle_gif(path, picture, recording, &error)) << error;
    const gif_test::Animation gif = gif_test::read_gif(path);
    ASSERT_TRUE(gif.read);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].colours.substr(0, 6), std::string("\x01\x02\x03\xE1\xCD\xC2", 6));
    EXPECT_EQ(gif.frames[1].colours.substr(0, 6), std::string("\x01\x02\x03\x10\x20\x30", 6));
}

}  // namespace
