// Reads an animated GIF back with giflib for the tests: each frame's
// pixels, local colour table and delay, and whether it loops.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

// Pixels are indices into the frame's colour table, one byte each, row by row.
struct Frame {
    std::vector<uint8_t> pixels;
    std::string colours;  // red green blue per entry of the local colour table
    int delay_cs = -1;    // -1: no graphics control block
};

// read stays false unless the whole file was decoded, so callers check it before they look at the
// other fields.
struct Animation {
    bool read = false;
    int width = 0;
    int height = 0;
    bool global_colours = false;
    bool loops = false;
    std::vector<Frame> frames;
};

// Copies what the tests need out of giflib's structures, so the result stays valid after the file
// is closed.
inline Animation read_gif(const std::string& path) {
    Animation a;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) return a;
    // Decodes every image into memory at once. On failure the result keeps its defaults, and the
    // file is still closed below.
    if (DGifSlurp(gif) == GIF_OK) {
        a.read = true;
        a.width = gif->SWidth;
        a.height = gif->SHeight;
        a.global_colours = gif->SColorMap != nullptr;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            Frame f;
            const size_t n = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
            f.pixels.assign(image.RasterBits, image.RasterBits + n);
            // A frame without a local table leaves colours empty.
            if (const ColorMapObject* map = image.ImageDesc.ColorMap) {
                for (int c = 0; c < map->ColorCount; ++c) {
                    f.colours += static_cast<char>(map->Colors[c].Red);
                    f.colours += static_cast<char>(map->Colors[c].Green);
                    f.colours += static_cast<char>(map->Colors[c].Blue);
                }
            }
            GraphicsControlBlock control;
            // DelayTime is in hundredths of a second; a frame without a control block keeps -1.
            if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) f.delay_cs = control.DelayTime;
            for (int e = 0; e < image.ExtensionBlockCount; ++e) {
                const ExtensionBlock& block = image.ExtensionBlocks[e];
                // The block's bytes have no terminating zero, so the length is checked first and
                // passed to the string. This block marks a looping GIF; the repeat count that
                // follows it is not looked at.
                if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                    std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
                    a.loops = true;
            }
            a.frames.push_back(std::move(f));
        }
    }
    // Closing frees the saved images, so it has to come after the copying.
    DGifCloseFile(gif, &code);
    return a;
}

}  // namespace gif_test
