// The web build of the renderer writes no GIF: the page shows the cycling
// itself, and giflib is not built for it.
#include "tools/cycle_gif.h"

bool write_cycle_gif(const std::string& path, const Capture& picture,
                     const CycleRecording& recording, std::string* error) {
    (void)path;
    (void)picture;
    (void)recording;
    if (error) *error = "this build writes no GIF files";
    return false;
}
