// The guarded drawing host: the backend of a drawing saver the guardian
// (platform/guardian) started. It opens no display connection: it keeps
// the emulated screen, turns each due frame into XRGB8888 pixels of its
// monitor's size (the SDL backend's scan-out: palette lookup, whole-number
// scaling, centred) in a memfd of frame buffers shared with the guardian,
// and takes its input, the password's verdict and its buffers back from
// the guardian's records (protocol.h there).
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace w16 {

// The backend on channel `fd` for a monitor of `width` x `height`; the
// emulated screen it shows is `asked` (0 x 0: the monitor's size; larger
// than the monitor: cut to it). Null, with a one-line reason in *error,
// when the frame buffers cannot be made or handed over.
std::unique_ptr<DisplayBackend> make_guarded_backend(int fd, int width, int height,
                                                     const DisplayConfig& asked,
                                                     DisplayConfig* config, std::string* error);

// make_guarded_backend, then start_display with it. False (the reason on
// standard error) when it cannot start.
bool start_guarded_display(int fd, int width, int height, const DisplayConfig& asked);

}  // namespace w16
