/*
 * Runs one monitor's drawing side of the guardian's socket. present() finds the rows that changed,
 * converts them into a free shared buffer and sends a frame record; that buffer then belongs to
 * the guardian until its buffer_free record comes back. pump_input() drains the channel, sends
 * what found no free buffer before, and keeps heartbeats going, while wait_input() sleeps no
 * longer than the next beat allows. A failed send or unreadable record sets gone_, which ends the
 * program at the next pump. Start-up goes in a fixed order: welcome, setup with the memory's
 * descriptor, display, then the pointer's place.
 */
#include "platform/guarded/guarded_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/guarded/guardian_keys.h"
#include "platform/guardian/fd_passing.h"
#include "platform/guardian/protocol.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/end_signals.h"
#include "platform/sdl/scanout.h"

namespace w16 {
namespace {

constexpr int kBuffers = 2;
// Heartbeats come this often when nothing else is sent (the guardian
// wants one at least every guard::heartbeat_ms).
constexpr int kBeatMs = guard::heartbeat_ms / 2;
// How long the dialog waits for the guardian's verdict.
constexpr int kVerdictWaitMs = 5000;

// Monotonic, so a change of the wall clock neither delays a heartbeat nor stretches the wait for a
// verdict.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// An empty span (first == last) must drop out: {0, 0} joined with {100, 120} would otherwise give
// {0, 120}. Two spans with a gap become one that covers the gap too.
sdl::RowSpan join(sdl::RowSpan a, sdl::RowSpan b) {
    if (a.first == a.last) return b;
    if (b.first == b.last) return a;
    return sdl::RowSpan{std::min(a.first, b.first), std::max(a.last, b.last)};
}

class GuardedBackend final : public DisplayBackend {
  public:
    // Takes over the mapping at `pixels`, both buffers of it. The welcome is taken here because
    // make_guarded_backend has already read it from the channel; it sets the entry limit and
    // stores the pointer for later.
    GuardedBackend(int channel, const guard::SetupRecord& setup, int screen_width,
                   int screen_height, uint8_t* pixels, const guard::InputRecord& welcome)
        : channel_(channel),
          width_(static_cast<int>(setup.width)),
          height_(static_cast<int>(setup.height)),
          indexed_(setup.format == guard::indexed8),
          pixels_(pixels),
          stride_(setup.stride),
          buffer_bytes_(guard::buffer_bytes(setup)),
          fit_(sdl::fit_screen(screen_width, screen_height, width_, height_)) {
        last_sent_ms_ = now_ms();
        take(welcome);
    }

    ~GuardedBackend() override {
        beeper_.reset();
        munmap(pixels_, buffer_bytes_ * kBuffers);
    }

    // Changed rows are added to every buffer's stale span but to one pending span. Say rows 10-20
    // went out in buffer 0, still busy, and rows 40-50 change next: buffer 1 lacks both, so 10-50
    // are converted into it, yet the damage sent is 40-50.
    void present(const FrameView& frame) override {
        sdl::RowSpan changed = changed_since_sent(frame);
        if (indexed_) {
            // An 8-bit screen's colour map cycles; the pixels stay.
            if (colours_.take(frame)) {
                // Each buffer carries its own colour map, so each needs the new one. colours_owed_
                // gets a frame sent even when no pixel changed.
                for (bool& stale : colours_stale_) stale = true;
                colours_owed_ = true;
            }
        } else if (scan_.take_palette(frame)) {
            // Here the colours are baked into the converted pixels, so a new palette makes every
            // row stale although the source bytes are the same.
            changed = sdl::RowSpan{0, frame.height};
        }
        for (sdl::RowSpan& s : stale_) s = join(s, changed);
        pending_ = join(pending_, changed);
        keep_copy(frame, changed);
        send_owed(frame);
    }

    // Where the guardian's welcome said the pointer is: the cursor's place
    // before the program looks at it (at start-up, right after the display
    // starts), so that the program's own reference is there and the first
    // move is not taken for a jump of the mouse.
    void place_pointer() {
        // Empty after the first call, so the welcome's position is fed in once and cannot override
        // later motion.
        if (!pointer_) return;
        const POINT p = point(*pointer_);
        input_mouse_move(p.x, p.y);
        pointer_.reset();
    }

    void pump_input() override {
        // Before read_channel, so that the welcome's position precedes any motion already waiting
        // in the channel.
        place_pointer();
        read_channel();
        // A buffer_free just read may have made room for a frame that present() had to hold back.
        // It is drawn from the current frame, so no queue of old frames is kept.
        if (owed() && free_buffer() >= 0) send_owed(current_frame());
        beat_if_due();
        if (sdl::end_signalled() || gone_) quit();
    }

    // Negative `ms` means no limit of the caller's, but the next heartbeat still bounds the sleep:
    // with a beat due in 300 ms, -1 sleeps at most 300 ms and 50 at most 50. Records that end the
    // sleep stay in the channel for pump_input().
    void wait_input(int ms) override {
        if (ms == 0) return;
        beat_if_due();
        // At least 1, since after a failed send last_sent_ms_ stays old and the difference could
        // be negative, which ppoll refuses as a timeout.
        const int64_t beat_in = std::max<int64_t>(1, last_sent_ms_ + kBeatMs - now_ms());
        const int limit = ms < 0 ? static_cast<int>(beat_in) : std::min<int>(ms, beat_in);
        // A signal that comes just before the sleep still ends it: held
        // back until ppoll lets it in.
        sigset_t ending, previous;
        sigemptyset(&ending);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
        // Asked after the signals are blocked: one that came earlier has set the flag, and one
        // that comes now stays pending until ppoll swaps the mask in the same step as it starts to
        // sleep.
        if (!sdl::end_signalled()) {
            pollfd watched{channel_, POLLIN, 0};
            const timespec t{limit / 1000, static_cast<long>(limit % 1000) * 1000000L};
            ppoll(&watched, 1, &t, &previous);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    // The guardian owns the window and so the cursor. It acts on this note from the lead drawing
    // saver and ignores it from the others.
    void show_cursor(bool visible) override {
        guard::NoteRecord note;
        note.kind = visible ? guard::cursor_shown : guard::cursor_hidden;
        send_record(&note, sizeof note);
    }

    void beep() override {
        if (!beeper_) beeper_ = std::make_unique<sdl::Beeper>();
        beeper_->beep();
    }

    // A fixed 60 Hz, 16666 microseconds after the division, as there is no display connection to
    // ask.
    int refresh_us() const override { return 1000000 / 60; }

    bool judges_password() const override { return true; }

    int password_limit() const override { return entry_limit_; }

    // Sends the entry and blocks until the guardian answers. Silence, a lost channel or an end
    // signal all count as wrong. The result only informs the dialog: the guardian lets go of the
    // screen by its own comparison.
    bool password_right(const std::string& typed) override {
        guard::AttemptRecord record;
        const size_t length = std::min(typed.size(), static_cast<size_t>(guard::attempt_max));
        record.length = static_cast<uint16_t>(length);
        std::memcpy(record.text, typed.data(), length);
        // Cleared before the send, so that the loop below cannot stop at the answer to an earlier
        // attempt.
        verdict_.reset();
        // The four bytes before the text plus the bytes used; the guardian rejects a record whose
        // size is not exactly 4 + length.
        const bool sent = send_record(&record, 4 + length);
        std::memset(record.text, 0, sizeof record.text);
        if (!sent) return false;
        const int64_t until = now_ms() + kVerdictWaitMs;
        while (!verdict_ && !gone_ && !sdl::end_signalled() && now_ms() < until) {
            pollfd watched{channel_, POLLIN, 0};
            poll(&watched, 1, static_cast<int>(std::max<int64_t>(1, until - now_ms())));
            // Handles whatever else arrives too, such as freed buffers and input, so a record
            // ahead of the verdict does not end the wait.
            read_channel();
        }
        return verdict_.value_or(false);
    }

  private:
    bool owed() const { return pending_.first != pending_.last || colours_owed_; }

    // The lowest buffer the guardian does not hold, or -1 when it holds both.
    int free_buffer() const {
        for (int i = 0; i < kBuffers; ++i)
            if (!busy_[i]) return i;
        return -1;
    }

    // The rows of `frame` that differ from what was last taken.
    sdl::RowSpan changed_since_sent(const FrameView& frame) {
        const bool truecolour = frame.kind == DisplayKind::truecolour;
        const int row_bytes = frame.width * (truecolour ? 4 : 1);
        const size_t size = static_cast<size_t>(row_bytes) * frame.height;
        const uint8_t* now = truecolour ? reinterpret_cast<const uint8_t*>(frame.rgb) : frame.slots;
        // Size alone is not enough: 320 x 200 and 200 x 320 have equally many bytes but different
        // rows. A new shape replaces the copy and counts every row as changed.
        if (copy_.size() != size || kind_ != frame.kind || copy_width_ != frame.width) {
            copy_.assign(now, now + size);
            kind_ = frame.kind;
            copy_width_ = frame.width;
            return sdl::RowSpan{0, frame.height};
        }
        return sdl::changed_rows(copy_.data(), now, row_bytes, frame.height);
    }

    // Updates just the rows reported as changed; the rest of the copy already equals the frame. An
    // empty span copies nothing.
    void keep_copy(const FrameView& frame, sdl::RowSpan rows) {
        const bool truecolour = frame.kind == DisplayKind::truecolour;
        const size_t row_bytes = static_cast<size_t>(frame.width) * (truecolour ? 4 : 1);
        const uint8_t* now = truecolour ? reinterpret_cast<const uint8_t*>(frame.rgb) : frame.slots;
        if (rows.first < rows.last && copy_.size() >= row_bytes * rows.last) {
            std::memcpy(copy_.data() + row_bytes * rows.first, now + row_bytes * rows.first,
                        row_bytes * (rows.last - rows.first));
        }
    }

    // Sends what is owed when a buffer is free: the rows that buffer lacks
    // converted, the damage since the last frame sent.
    void send_owed(const FrameView& frame) {
        if (!owed()) return;
        const int b = free_buffer();
        if (b < 0) return;  // the next free buffer sends it
        uint8_t* buffer = pixels_ + buffer_bytes_ * b;
        // What this buffer lacks, which can be more than pending_ when the other buffer took the
        // last frames.
        const sdl::RowSpan rows = stale_[b];
        if (indexed_) {
            sdl::ScanOut::convert_rows_indexed(frame, rows.first, rows.last, fit_,
                                               sdl::IndexedColours::nearest_table(), buffer,
                                               static_cast<int>(stride_), width_, height_);
            if (colours_stale_[b]) {
                uint32_t words[256];
                for (int i = 0; i < 256; ++i) {
                    const sdl::HostColour& c = colours_.map()[i];
                    // Packed as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0x00FF8000.
                    words[i] = static_cast<uint32_t>(c.red) << 16 |
                               static_cast<uint32_t>(c.green) << 8 | c.blue;
                }
                // Directly behind the last pixel row, where the guardian looks for the map.
                std::memcpy(buffer + stride_ * static_cast<size_t>(height_), words, sizeof words);
                colours_stale_[b] = false;
            }
            colours_owed_ = false;
        } else {
            scan_.convert_rows(frame, rows.first, rows.last, fit_, buffer,
                               static_cast<int>(stride_), width_, height_);
        }
        // This buffer is now up to date; the other keeps its stale rows until its own turn.
        stale_[b] = sdl::RowSpan{};
        guard::FrameRecord record;
        record.buffer = static_cast<uint8_t>(b);
        // Rows of the emulated screen become monitor rows: with fit_.y 40 and scale 2, pending
        // rows 10-20 give top 60, bottom 80 and height 20. The clamps matter because the guardian
        // kills a drawing saver whose frame reaches past its monitor.
        const int top = pending_.first == pending_.last
                            ? 0
                            : std::min(height_, fit_.y + pending_.first * fit_.scale);
        const int bottom = std::min(height_, fit_.y + pending_.last * fit_.scale);
        record.x = static_cast<uint16_t>(std::min(fit_.x, width_));
        record.y = static_cast<uint16_t>(top);
        record.width = static_cast<uint16_t>(std::min(fit_.width, width_ - record.x));
        record.height = static_cast<uint16_t>(bottom - top);
        pending_ = sdl::RowSpan{};
        // From here until buffer_free the guardian may be copying from it, so nothing may be
        // written there.
        busy_[b] = true;
        send_record(&record, sizeof record);
    }

    // MSG_NOSIGNAL turns a closed channel into an error instead of a fatal SIGPIPE. Any failure or
    // short send is final: gone_ is never cleared. Success also postpones the next heartbeat,
    // whatever the record was.
    bool send_record(const void* data, size_t size) {
        ssize_t sent;
        do {
            sent = send(channel_, data, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent != static_cast<ssize_t>(size)) {
            gone_ = true;
            return false;
        }
        last_sent_ms_ = now_ms();
        return true;
    }

    void beat_if_due() {
        if (now_ms() - last_sent_ms_ < kBeatMs) return;
        guard::NoteRecord note;
        send_record(&note, sizeof note);
    }

    // Reads until nothing waits. A closed channel (0 bytes) or a record of the wrong size sets
    // gone_; an interrupted read just leaves the rest for the next call.
    void read_channel() {
        guard::InputRecord record;
        for (;;) {
            const ssize_t n = recv(channel_, &record, sizeof record, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (n != static_cast<ssize_t>(sizeof record)) {
                gone_ = true;
                return;
            }
            take(record);
        }
    }

    void take(const guard::InputRecord& record) {
        switch (record.kind) {
            case guard::key_down:
            case guard::key_up:
                if (const std::optional<KeyInput> key = guarded::key_of_record(record))
                    input_key(*key);
                break;
            case guard::motion: {
                const POINT p = point(record);
                input_mouse_move(p.x, p.y);
                break;
            }
            case guard::button_down:
            case guard::button_up: {
                const bool down = record.kind == guard::button_down;
                // Stays 0 for buttons above 3, such as X's wheel buttons, which are then dropped.
                UINT message = 0;
                if (record.button == 1) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                if (record.button == 2) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                if (record.button == 3) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                if (message == 0) break;
                const POINT p = point(record);
                input_mouse_button(message, p.x, p.y);
                break;
            }
            case guard::welcome:
                // Where the pointer is: its move goes in with the first input.
                entry_limit_ = static_cast<int>(std::clamp<uint32_t>(record.keysym, 1, 255));
                // Stored, not fed in: the constructor gets here before the display is started, and
                // point() needs a current frame.
                pointer_ = record;
                break;
            case guard::buffer_free:
                // The index comes from the channel, so it is checked before it reaches the array.
                if (record.keysym < kBuffers) busy_[record.keysym] = false;
                break;
            case guard::verdict:
                verdict_ = record.character == 1;
                break;
            default:
                break;
        }
    }

    // Monitor coordinates to those of the emulated screen, by the current frame's size, asked anew
    // each time.
    POINT point(const guard::InputRecord& record) const {
        const FrameView frame = current_frame();
        return sdl::output_to_screen(fit_, frame.width, frame.height, record.x, record.y);
    }

    // gone_ and the end signal stay set, so each later pump comes here again; the flag keeps it to
    // one quit message.
    void quit() {
        if (quit_posted_) return;
        quit_posted_ = true;
        PostQuitMessage(0);
    }

    int channel_;
    int width_;
    int height_;
    bool indexed_;
    uint8_t* pixels_;
    size_t stride_;
    size_t buffer_bytes_;
    sdl::ScreenFit fit_;
    sdl::ScanOut scan_;
    sdl::IndexedColours colours_;  // indexed8: the colour map the frames need
    bool colours_stale_[kBuffers] = {};
    bool colours_owed_ = false;
    // Rows of the emulated screen each buffer lacks, and the damage not
    // yet sent.
    sdl::RowSpan stale_[kBuffers] = {};
    sdl::RowSpan pending_;
    bool busy_[kBuffers] = {};
    std::vector<uint8_t> copy_;  // the emulated screen as last taken
    DisplayKind kind_ = DisplayKind::vga256;
    int copy_width_ = 0;
    int64_t last_sent_ms_ = 0;
    int entry_limit_ = 19;
    std::optional<bool> verdict_;
    std::optional<guard::InputRecord> pointer_;
    bool gone_ = false;
    bool quit_posted_ = false;
    std::unique_ptr<sdl::Beeper> beeper_;
};

}  // namespace

std::unique_ptr<DisplayBackend> make_guarded_backend(int fd, int width, int height,
                                                     const DisplayConfig& asked,
                                                     DisplayConfig* config, std::string* error) {
    // Frame records carry positions and sizes in 16 bits, hence the upper limit.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        *error = "the monitor's size is out of range";
        return nullptr;
    }
    // The guardian's welcome first: it names the pixel format.
    guard::InputRecord welcome;
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, kVerdictWaitMs) != 1 ||
        recv(fd, &welcome, sizeof welcome, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof welcome) ||
        welcome.kind != guard::welcome || welcome.button > guard::indexed8) {
        *error = "no welcome from the guardian";
        return nullptr;
    }
    *config = asked;
    // The monitor's size is the default; an asked size replaces it only when both sides are
    // positive and fit. On 1920 x 1080, 640 x 480 is kept, while 2560 x 600 falls back on both
    // sides.
    config->width = std::min(width, kMaxScreenSide);
    config->height = std::min(height, kMaxScreenSide);
    if (asked.width > 0 && asked.height > 0 && asked.width <= width && asked.height <= height) {
        config->width = asked.width;
        config->height = asked.height;
    }
    // The guardian refuses a setup that differs from its own idea of the monitor or whose stride
    // is not a multiple of 4. At one byte a pixel, a 1366-pixel row gets (1366 + 3) & ~3 = 1368
    // bytes.
    guard::SetupRecord setup;
    setup.buffers = kBuffers;
    setup.format = welcome.button;
    setup.width = static_cast<uint32_t>(width);
    setup.height = static_cast<uint32_t>(height);
    // Rows begin on word boundaries (X's images pad their rows to 32 bits).
    setup.stride = (static_cast<uint32_t>(width) * guard::pixel_bytes(setup.format) + 3) & ~3u;
    const size_t size = guard::buffer_bytes(setup) * kBuffers;
    const int memory = memfd_create("zephlume-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // Sized first, since the seals forbid any later change. The guardian insists on the shrink
    // seal: reading a mapping whose file had been cut short would kill it with SIGBUS.
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(size)) != 0 ||
        fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        *error = std::string("cannot make the frame buffers: ") + std::strerror(errno);
        if (memory >= 0) close(memory);
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (pixels == MAP_FAILED) {
        *error = std::string("cannot map the frame buffers: ") + std::strerror(errno);
        close(memory);
        return nullptr;
    }
    const bool handed = guard::send_with_fd(fd, &setup, sizeof setup, memory);
    // The mapping, and the descriptor the guardian received, keep the memory alive without this
    // one.
    close(memory);
    if (!handed) {
        *error = "cannot hand the frame buffers to the guardian";
        munmap(pixels, size);
        return nullptr;
    }
    return std::make_unique<GuardedBackend>(fd, setup, config->width, config->height,
                                            static_cast<uint8_t*>(pixels), welcome);
}

bool start_guarded_display(int fd, int width, int height, const DisplayConfig& asked) {
    sdl::install_end_signals();
    DisplayConfig config;
    std::string error;
    std::unique_ptr<DisplayBackend> backend =
        make_guarded_backend(fd, width, height, asked, &config, &error);
    if (!backend) {
        std::fprintf(stderr, "zephlume: %s\n", error.c_str());
        return false;
    }
    // Taken before the move leaves `backend` empty. place_pointer() has to wait until the display
    // has started, as it converts by the current frame.
    GuardedBackend& guarded = static_cast<GuardedBackend&>(*backend);
    start_display(config, std::move(backend));
    guarded.place_pointer();
    return true;
}

}  // namespace w16
