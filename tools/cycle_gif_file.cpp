// The GIF file of a cycle recording, through giflib.
#include "tools/cycle_gif.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace {

// giflib calls this for its output. UserData is the FILE that write_gif_to hands to EGifOpen, and
// a count shorter than asked for is how giflib learns that a write failed.
int gif_write(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

// The smallest power of two, 2 to 256, that holds `count` colours.
int table_size(size_t count) {
    // GIF colour tables come only in powers of two, and GifMakeMapObject refuses other sizes. 5
    // colours give 8, 0 or 1 give 2.
    int size = 2;
    while (static_cast<size_t>(size) < count) size *= 2;
    return size;
}

struct IndexedPicture {
    // One byte per pixel, row after row without padding, each an index into the palette of
    // whichever frame is being written.
    std::vector<uint8_t> pixels;
    std::vector<std::vector<w16::PALETTEENTRY>> palettes;  // one per frame
};

// Appends to out->palettes, so `out` must come in empty. After a false return `error` is set and
// `out` is half filled.
bool indexed_picture(const Capture& picture, const CycleRecording& recording, IndexedPicture* out,
                     std::string* error) {
    if (picture.indexed()) {
        out->pixels = picture.slots;
        for (const CycleRecording::Frame& frame : recording.frames())
            out->palettes.push_back(frame.palette);
        return true;
    }
    // A truecolour screen shows the picture palette's colours and never
    // cycles them: one frame, its colours numbered as they come.
    std::map<uint32_t, uint8_t> numbers;
    std::vector<w16::PALETTEENTRY> colours;
    out->pixels.resize(picture.rgb.size());
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        // The top byte is masked off so that two pixels differing only there count as one colour.
        const uint32_t rgb = picture.rgb[i] & 0xFFFFFFu;
        auto it = numbers.find(rgb);
        if (it == numbers.end()) {
            // Tested before a colour is added: the 256th gets number 255, the last a uint8_t
            // holds, and the 257th is refused.
            if (colours.size() == 256) {
                *error = "the picture has more than 256 colours";
                return false;
            }
            // The number is the size of `colours` before the push below, so it is that colour's
            // index there.
            it = numbers.emplace(rgb, static_cast<uint8_t>(colours.size())).first;
            colours.push_back(w16::PALETTEENTRY{w16::GetRValue(rgb), w16::GetGValue(rgb),
                                                w16::GetBValue(rgb), 0});
        }
        out->pixels[i] = it->second;
    }
    out->palettes.push_back(std::move(colours));
    return true;
}

bool write_gif_to(std::FILE* file, const Capture& picture, const IndexedPicture& indexed,
                  const CycleRecording& recording) {
    int code = 0;
    GifFileType* gif = EGifOpen(file, gif_write, &code);
    if (gif == nullptr) return false;
    // Extensions need version 89a, and the version is written along with the screen descriptor, so
    // this has to come before it.
    EGifSetGifVersion(gif, true);
    const size_t frames = indexed.palettes.size();
    bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, nullptr) == GIF_OK;
    if (ok && frames > 1) {
        // Played for ever, as the saver cycles.
        static const GifByteType loop[3] = {1, 0, 0};
        // The 1 is the sub-block's id and the two zeros are the loop count, which viewers read as
        // endless.
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    // EGifPutLine may alter the line it is given, so each row is copied here first and the shared
    // pixels stay intact for the next frame.
    std::vector<GifPixelType> row(static_cast<size_t>(picture.width));
    std::vector<GifColorType> colours;
    for (size_t f = 0; ok && f < frames; ++f) {
        if (frames > 1) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            // Reached only with several palettes, which come one for one from the recording's
            // frames, so f is a valid index for delay_cs.
            control.DelayTime = recording.delay_cs(f);
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType bytes[4];
            EGifGCBToExtension(&control, bytes);
            // A graphics control block applies to the image that follows it, so it goes out before
            // the image descriptor.
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
        }
        const std::vector<w16::PALETTEENTRY>& palette = indexed.palettes[f];
        // Entries past the palette's end are black filler: 20 colours fill a table of 32 with 12
        // spare.
        colours.assign(static_cast<size_t>(table_size(palette.size())), GifColorType{0, 0, 0});
        for (size_t i = 0; i < palette.size(); ++i)
            colours[i] = GifColorType{palette[i].peRed, palette[i].peGreen, palette[i].peBlue};
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
        ok = ok && map != nullptr &&
             EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, map) == GIF_OK;
        // EGifPutImageDesc keeps a copy of its own, so the map is freed here whether or not that
        // call succeeded; null is accepted.
        GifFreeMapObject(map);
        for (int y = 0; ok && y < picture.height; ++y) {
            const uint8_t* from = indexed.pixels.data() + static_cast<size_t>(y) * row.size();
            std::memcpy(row.data(), from, row.size());
            ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
        }
    }
    // Closing writes the trailer and frees the writer; the file stays ours.
    return EGifCloseFile(gif, &code) == GIF_OK && ok;
}

}  // namespace

bool write_cycle_gif(const std::string& path, const Capture& picture,
                     const CycleRecording& recording, std::string* error) {
    IndexedPicture indexed;
    // Done before the file is touched, so a picture with too many colours never gets as far as
    // `path`.
    if (!indexed_picture(picture, recording, &indexed, error)) return false;
    if (!write_file_whole(path, [&](std::FILE* file) {
            return write_gif_to(file, picture, indexed, recording);
        })) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}
