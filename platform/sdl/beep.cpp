#include "platform/sdl/beep.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace w16::sdl {
namespace {

// ALSA's messages go to standard error through a handler of its own; SDL
// loads the library when it looks for a sound card, and on a machine
// without one ALSA writes eight lines there. A handler that says nothing,
// set in the same library before SDL asks, keeps a failed beep silent.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa_messages() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // no ALSA: nothing to say anything
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(quiet_alsa);
    }
    // Kept loaded: the handler must stay in place while SDL uses ALSA.
}

}  // namespace

std::vector<int16_t> beep_samples(int rate, int hz, int ms) {
    const int count = std::max(0, rate * ms / 1000);
    const int fade = std::min(count / 2, rate / 200);  // 5 ms
    std::vector<int16_t> samples(static_cast<size_t>(count));
    const double step = 2.0 * M_PI * hz / rate;
    for (int i = 0; i < count; ++i) {
        double gain = 0.25;
        if (i < fade) gain *= static_cast<double>(i) / fade;
        if (count - 1 - i < fade) gain *= static_cast<double>(count - 1 - i) / fade;
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(32767.0 * gain * std::sin(step * i)));
    }
    return samples;
}

std::vector<int16_t> beep_with_gap(int rate, int hz, int ms, int gap_ms) {
    std::vector<int16_t> samples = beep_samples(rate, hz, ms);
    samples.resize(samples.size() + static_cast<size_t>(std::max(0, rate * gap_ms / 1000)), 0);
    return samples;
}

Beeper::~Beeper() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Beeper::beep() {
    if (!tried_) {
        tried_ = true;
        silence_alsa_messages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return;
        tone_ = beep_with_gap(have.freq, 880, 120, 100);
        SDL_PauseAudioDevice(device_, 0);
    }
    if (device_ == 0) return;
    const auto bytes = static_cast<Uint32>(tone_.size() * sizeof(int16_t));
    constexpr Uint32 kMostWaiting = 3;
    if (SDL_GetQueuedAudioSize(device_) >= kMostWaiting * bytes) return;
    SDL_QueueAudio(device_, tone_.data(), bytes);
}

uint32_t Beeper::waiting_bytes() const {
    return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_);
}

}  // namespace w16::sdl
