// PNG files of a capture, through libpng.
#include <png.h>

#include <cstdio>
#include <vector>

#include "tools/capture.h"

namespace {

bool write_png_to(std::FILE* file, const Capture& capture) {
    // With no error handlers of its own the program gets libpng's default ones, which print the
    // message and jump to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor lives
    // between here and the end of the function.
    std::vector<png_byte> row;
    std::vector<png_color> colours;
    // setjmp answers 0 when first called. An error in a later libpng call returns here with
    // another value; the structures are then freed, and the false makes write_file_whole remove
    // the temporary file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const auto w = static_cast<png_uint_32>(capture.width);
    const auto h = static_cast<png_uint_32>(capture.height);
    if (capture.indexed()) {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        colours.resize(capture.palette.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            colours[i] = {capture.palette[i].peRed, capture.palette[i].peGreen,
                          capture.palette[i].peBlue};
        }
        // The palette has 16 or 256 entries, both allowed at 8 bits per pixel, and must be set
        // before png_write_info writes the chunks that precede the picture data.
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    } else {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    const std::size_t width = static_cast<std::size_t>(capture.width);
    // One slot byte or three colour bytes per pixel: a row of 64 pixels takes 64 or 192 bytes. The
    // same buffer serves every row.
    row.resize(width * (capture.indexed() ? 1 : 3));
    for (int y = 0; y < capture.height; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            if (capture.indexed()) {
                row[x] = capture.slots[base + x];
            } else {
                capture.colour_of(base + x, &row[3 * x]);
            }
        }
        png_write_row(png, row.data());
    }
    // Finishes the compressed data and writes the closing IEND chunk; without it the file would be
    // incomplete.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const Capture& capture) {
    return write_file_whole(path, [&](std::FILE* f) { return write_png_to(f, capture); });
}
