/*
 * Copies the emulated screen into a Capture that no longer depends on the frame's memory, and
 * writes it as a raw PPM or PGM. Both writers produce their header and pixels in a callback;
 * write_file_whole opens the temporary file around it, then renames the file on success or removes
 * it on failure.
 */
#include "tools/capture.h"

#include <cstdio>
#include <memory>

#include "platform/kernel/files.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool write_file_whole(const std::string& path, const std::function<bool(std::FILE*)>& body) {
    std::string temporary = path + ".part";
    bool ok = false;
    {
        File file(w16::open_host_file(temporary, "wb"));
        if (!file) return false;
        ok = body(file.get());
        if (std::fflush(file.get()) != 0) ok = false;
        // An error can surface as late as the close, so it is checked here; release() gives up
        // ownership first, or the File destructor would close the file a second time.
        if (std::fclose(file.release()) != 0) ok = false;
    }
    if (ok) ok = w16::replace_host_file(temporary, path);
    if (!ok) w16::remove_host_file(temporary);
    return ok;
}

void Capture::colour_of(std::size_t i, uint8_t out[3]) const {
    if (indexed()) {
        const uint8_t slot = slots[i];
        // A slot beyond the palette, such as 16 or more with the 16 colours of vga16, comes out
        // black instead of reading past the end.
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
    // Truecolour captures have no slot numbers; this answers before a file is created.
    if (!capture.indexed()) return false;
    return write_file_whole(path, [&](std::FILE* f) {
        std::fprintf(f, "P5\n%d %d\n255\n", capture.width, capture.height);
        return std::fwrite(capture.slots.data(), 1, capture.slots.size(), f) ==
               capture.slots.size();
    });
}
