#include "platform/web/web_backend.h"

#include <emscripten.h>

#include "platform/kernel/clock.h"

// The page's side (web/player.js) is the object zephlumePage on the global
// scope: show() draws a frame, nextKey() hands out queued presses, wait()
// resolves after `ms` milliseconds or at the next key press, whichever is
// first, and turn() resolves as soon as the browser has had its turn.

// clang-format off
EM_JS(void, zl_web_show, (int kind, int width, int height, const uint8_t* slots,
                          const uint32_t* rgb, const void* palette), {
    globalThis.zephlumePage.show(HEAPU8, kind, width, height, slots, rgb, palette);
});
// Fills key[0..4]: virtual key, character, down, shift, alt; 0 when none waits.
EM_JS(int, zl_web_next_key, (int* key), {
    const k = globalThis.zephlumePage.nextKey();
    if (!k) return 0;
    HEAP32[(key >> 2) + 0] = k.vk;
    HEAP32[(key >> 2) + 1] = k.character;
    HEAP32[(key >> 2) + 2] = k.down ? 1 : 0;
    HEAP32[(key >> 2) + 3] = k.shift ? 1 : 0;
    HEAP32[(key >> 2) + 4] = k.alt ? 1 : 0;
    return 1;
});
EM_ASYNC_JS(void, zl_web_wait, (int ms), {
    await globalThis.zephlumePage.wait(ms);
});
EM_ASYNC_JS(void, zl_web_turn, (), {
    await globalThis.zephlumePage.turn();
});
// The milliseconds the page was hidden since the last call (no turn came).
EM_JS(int, zl_web_hidden_ms, (), {
    return globalThis.zephlumePage.hiddenMs();
});
// clang-format on

namespace w16::web {

namespace {

void show(const FrameView& frame) {
    zl_web_show(static_cast<int>(frame.kind), frame.width, frame.height, frame.slots, frame.rgb,
                frame.palette);
}

}  // namespace

void WebBackend::present(const FrameView& frame) {
    // Called from inside the drawing: the canvas shows the frame only once
    // the browser gets its turn, and the keys pressed meanwhile come in then.
    show(frame);
    turn();
}

void WebBackend::turn() {
    zl_web_turn();
    resume();
}

void WebBackend::resume() {
    // A hidden page gives no turn; that time is left out of the program's
    // clock, so that a picture's hold and its cycling go on where they were.
    skip_real_clock(zl_web_hidden_ms());
    last_turn_ms_ = emscripten_get_now();
}

void WebBackend::present_now(const FrameView& frame) {
    // The program rests: the wait that follows gives the browser its turn.
    show(frame);
}

void WebBackend::pump_input() {
    // Once a frame period at the least the browser gets its turn, also
    // while the drawing changes nothing on the screen (a stretch of pixels
    // that are not set): the page stays responsive and keys come in.
    if (emscripten_get_now() - last_turn_ms_ >= refresh_us() / 1000.0) turn();
    int key[5];
    while (zl_web_next_key(key)) {
        KeyInput in;
        in.vk = static_cast<WPARAM>(key[0]);
        in.character = static_cast<char>(key[1]);
        in.down = key[2] != 0;
        in.shift = key[3] != 0;
        in.alt = key[4] != 0;
        input_key(in);
    }
}

void WebBackend::wait_input(int ms) {
    // A wait without end lasts a frame here: the page may want the program
    // back (a new address) without a key.
    if (ms < 0) ms = refresh_us() / 1000;
    zl_web_wait(ms);
    resume();
}

}  // namespace w16::web
