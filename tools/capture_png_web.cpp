// PNG files of a capture in the web build, which has no libpng: the image
// data goes into the zlib stream as stored (uncompressed) blocks, which
// every PNG reader takes. The files are larger than libpng's, the pixels
// and the palette the same.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/capture.h"

namespace {

// Built on the first call and kept: entry n is the CRC remainder of the byte n, worked out bit by
// bit with the reflected CRC-32 polynomial. write_chunk can then take a whole byte per step.
const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Highest byte first, as PNG and the zlib checksum require: 64 becomes 00 00 00 40.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

bool write_chunk(std::FILE* f, const char type[4], const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    put32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    // Starts at 4 because the CRC covers the type and the data but not the length.
    for (size_t i = 4; i < chunk.size(); ++i)
        crc = crc_table()[(crc ^ chunk[i]) & 0xFF] ^ (crc >> 8);
    put32(chunk, crc ^ 0xFFFFFFFFu);
    return std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
}

// The zlib stream of `raw` in stored blocks of at most 65535 bytes.
std::vector<uint8_t> stored_zlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    do {
        // A stored block gives its length in 16 bits, so 70000 bytes become one block of 65535 and
        // one of 4465.
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        // Bit 0 marks the last block and the two type bits stay 0 for "stored". As the loop tests
        // at its end, even empty input gets its one closing block.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length again with its bits inverted, low byte first, which a reader checks against
        // the length.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 over the uncompressed bytes. Reducing at each step keeps both sums below 65521, so
    // b fits the upper 16 bits. The single byte 97 makes both 98, stored as 00 62 00 62.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

bool write_png_to(std::FILE* f, const Capture& capture) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::fwrite(signature, 1, 8, f) != 8) return false;
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(capture.width));
    put32(header, static_cast<uint32_t>(capture.height));
    header.push_back(8);                          // bits per sample
    header.push_back(capture.indexed() ? 3 : 2);  // palette or RGB
    header.insert(header.end(), {0, 0, 0});       // deflate, adaptive filters, no interlace
    if (!write_chunk(f, "IHDR", header)) return false;
    // PLTE has to stand between IHDR and IDAT, and colour type 3 requires it.
    if (capture.indexed()) {
        std::vector<uint8_t> colours;
        for (const w16::PALETTEENTRY& e : capture.palette)
            colours.insert(colours.end(), {e.peRed, e.peGreen, e.peBlue});
        if (!write_chunk(f, "PLTE", colours)) return false;
    }
    const size_t width = static_cast<size_t>(capture.width);
    std::vector<uint8_t> raw;
    raw.reserve((width * 3 + 1) * static_cast<size_t>(capture.height));
    for (int y = 0; y < capture.height; ++y) {
        // Every row starts with a filter byte, so an indexed row of 64 pixels takes 65 bytes and
        // an RGB one 193.
        raw.push_back(0);  // no filter
        const size_t base = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            if (capture.indexed()) {
                raw.push_back(capture.slots[base + x]);
            } else {
                uint8_t rgb[3];
                capture.colour_of(base + x, rgb);
                raw.insert(raw.end(), rgb, rgb + 3);
            }
        }
    }
    // IEND is written only if IDAT succeeded; its empty data still gives a chunk of 12 bytes.
    return write_chunk(f, "IDAT", stored_zlib(raw)) && write_chunk(f, "IEND", {});
}

}  // namespace

bool write_png(const std::string& path, const Capture& capture) {
    return write_file_whole(path, [&](std::FILE* f) { return write_png_to(f, capture); });
}
