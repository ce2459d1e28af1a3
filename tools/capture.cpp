#include "tools/capture.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool write_png_to(std::FILE* file, const Capture& capture) {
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
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    } else {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    const std::size_t width = static_cast<std::size_t>(capture.width);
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
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_file_whole(const std::string& path, const std::function<bool(std::FILE*)>& body) {
    std::string temporary = path + ".part";
    bool ok = false;
    {
        File file(std::fopen(temporary.c_str(), "wb"));
        if (!file) return false;
        ok = body(file.get());
        if (std::fflush(file.get()) != 0) ok = false;
        if (std::fclose(file.release()) != 0) ok = false;
    }
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

void Capture::colour_of(std::size_t i, uint8_t out[3]) const {
    if (indexed()) {
        const uint8_t slot = slots[i];
        const w16::PALETTEENTRY e = slot < palette.size() ? palette[slot] : w16::PALETTEENTRY{};
        out[0] = e.peRed;
        out[1] = e.peGreen;
        out[2] = e.peBlue;
    } else {
        out[0] = w16::GetRValue(rgb[i]);
        out[1] = w16::GetGValue(rgb[i]);
        out[2] = w16::GetBValue(rgb[i]);
    }
}

Capture capture_frame(const w16::FrameView& frame) {
    Capture c;
    c.kind = frame.kind;
    c.width = frame.width;
    c.height = frame.height;
    const std::size_t n = static_cast<std::size_t>(frame.width) * frame.height;
    if (c.indexed()) {
        c.slots.assign(frame.slots, frame.slots + n);
        const std::size_t entries = frame.kind == w16::DisplayKind::vga16 ? 16 : 256;
        c.palette.assign(frame.palette, frame.palette + entries);
    } else {
        c.rgb.assign(frame.rgb, frame.rgb + n);
    }
    return c;
}

bool write_png(const std::string& path, const Capture& capture) {
    return write_file_whole(path, [&](std::FILE* f) { return write_png_to(f, capture); });
}

bool write_ppm(const std::string& path, const Capture& capture) {
    return write_file_whole(path, [&](std::FILE* f) {
        std::fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
        const std::size_t n = static_cast<std::size_t>(capture.width) * capture.height;
        std::vector<uint8_t> bytes(3 * n);
        for (std::size_t i = 0; i < n; ++i) capture.colour_of(i, &bytes[3 * i]);
        return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    });
}

bool write_pgm(const std::string& path, const Capture& capture) {
    if (!capture.indexed()) return false;
    return write_file_whole(path, [&](std::FILE* f) {
        std::fprintf(f, "P5\n%d %d\n255\n", capture.width, capture.height);
        return std::fwrite(capture.slots.data(), 1, capture.slots.size(), f) ==
               capture.slots.size();
    });
}
