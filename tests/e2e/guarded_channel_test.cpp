// The guardian's channel from both ends, without a display: the drawing
// saver's frame buffers handed over in a setup record, frames and the
// buffers given back, the verdict on a typed password, and the guardian's
// judge with its growing wait after wrong entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/guarded/guarded_backend.h"
#include "platform/guardian/fd_passing.h"
#include "platform/guardian/judge.h"
#include "platform/guardian/protocol.h"

namespace w16 {
namespace {

// A socket pair as the guardian makes it; `ours` is the guardian's end.
struct Channel {
    int ours = -1, theirs = -1;
    Channel() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        ours = ends[0];
        theirs = ends[1];
    }
    ~Channel() {
        close(ours);
        close(theirs);
    }
    // The next record for the guardian, its size (-1: none waits) and any fd.
    ssize_t next(void* data, size_t size, int* fd) {
        return guard::receive_with_fd(ours, data, size, fd);
    }
    void answer(const guard::InputRecord& record) {
        ASSERT_EQ(send(ours, &record, sizeof record, 0), static_cast<ssize_t>(sizeof record));
    }
};

TEST(FdPassing, ARecordAndItsDescriptorArriveTogetherAndACutOneSaysSo) {
    Channel c;
    const int file = memfd_create("test", MFD_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "abc", 3), 3);
    guard::SetupRecord sent;
    sent.buffers = 3;
    sent.width = 7;
    ASSERT_TRUE(guard::send_with_fd(c.theirs, &sent, sizeof sent, file));
    close(file);
    guard::SetupRecord got;
    int fd = -1;
    ASSERT_EQ(c.next(&got, sizeof got, &fd), static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(got.kind, guard::setup);
    EXPECT_EQ(got.buffers, 3);
    EXPECT_EQ(got.width, 7u);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    // A record longer than the reader's buffer is never taken for a short one.
    char big[64] = {guard::attempt};
    ASSERT_EQ(send(c.theirs, big, sizeof big, 0), static_cast<ssize_t>(sizeof big));
    char small[16];
    EXPECT_GT(c.next(small, sizeof small, &fd), static_cast<ssize_t>(sizeof small));
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(c.next(small, sizeof small, &fd), -1);  // nothing more waits
}

class GuardedHost : public ::testing::Test {
  protected:
    // An emulated vga256 screen of 4 x 3 on a monitor of 10 x 8: scale 2,
    // at (1, 1), black around it; the guardian's welcome asks for `format`
    // and a password field of 25 characters.
    void SetUp() override { start(guard::xrgb8888); }
    void start(uint8_t format) {
        guard::InputRecord hello;
        hello.kind = guard::welcome;
        hello.keysym = 25;
        hello.button = format;
        channel.answer(hello);
        DisplayConfig asked;
        asked.width = 4;
        asked.height = 3;
        DisplayConfig config;
        std::string error;
        std::unique_ptr<DisplayBackend> made =
            make_guarded_backend(channel.theirs, 10, 8, asked, &config, &error);
        ASSERT_TRUE(made) << error;
        backend = made.get();
        start_display(config, std::move(made));
        int fd = -1;
        ASSERT_EQ(channel.next(&setup, sizeof setup, &fd), static_cast<ssize_t>(sizeof setup));
        ASSERT_GE(fd, 0);
        const int seals = fcntl(fd, F_GET_SEALS);
        EXPECT_NE(seals & F_SEAL_SHRINK, 0)
            << "a buffer file that may shrink would fault the guardian";
        size = guard::buffer_bytes(setup) * setup.buffers;
        void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        ASSERT_NE(at, MAP_FAILED);
        pixels = static_cast<const uint8_t*>(at);
    }
    void TearDown() override {
        stop_display();
        if (pixels != nullptr) munmap(const_cast<uint8_t*>(pixels), size);
    }
    uint32_t pixel(int buffer, int x, int y) const {
        uint32_t v;
        std::memcpy(&v, pixels + guard::buffer_bytes(setup) * buffer + y * setup.stride + x * 4, 4);
        return v;
    }
    // The next frame record, or none (kind 0) when none waits.
    guard::FrameRecord next_frame() {
        guard::FrameRecord f;
        f.kind = 0;
        char data[sizeof(guard::AttemptRecord)];
        int fd = -1;
        for (;;) {
            const ssize_t n = channel.next(data, sizeof data, &fd);
            if (n < 0) return f;
            if (data[0] == guard::frame && n == sizeof f) {
                std::memcpy(&f, data, sizeof f);
                return f;
            }
        }
    }

    Channel channel;
    DisplayBackend* backend = nullptr;
    guard::SetupRecord setup;
    size_t size = 0;
    const uint8_t* pixels = nullptr;
};

TEST_F(GuardedHost, FramesAreTheScreenScaledInXrgbAndNoBufferIsWrittenBeforeItIsBack) {
    EXPECT_EQ(setup.width, 10u);
    EXPECT_EQ(setup.height, 8u);
    EXPECT_GE(setup.stride, 40u);
    EXPECT_GE(setup.buffers, guard::buffers_min);
    // Slot 249 is one of the static colours: bright red on vga256.
    screen_write_raw(2, 1, 249);
    backend->present(current_frame());
    const guard::FrameRecord first = next_frame();
    ASSERT_EQ(first.kind, guard::frame);
    // The whole picture the first time: the screen's rows, scaled.
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(first.width, 8);
    EXPECT_EQ(first.height, 6);
    const COLORREF red = raw_colour(249);
    const uint32_t xrgb = static_cast<uint32_t>(GetRValue(red)) << 16 |
                          static_cast<uint32_t>(GetGValue(red)) << 8 | GetBValue(red);
    for (const auto& [x, y] : {std::pair{5, 3}, std::pair{6, 3}, std::pair{5, 4}, std::pair{6, 4}})
        EXPECT_EQ(pixel(first.buffer, x, y), xrgb) << x << "," << y;
    EXPECT_EQ(pixel(first.buffer, 0, 0), 0u) << "the border is black";
    EXPECT_EQ(pixel(first.buffer, 3, 3), 0u);

    // One row changed: the damage is that row, in the other buffer.
    screen_write_raw(0, 2, 249);
    backend->present(current_frame());
    const guard::FrameRecord second = next_frame();
    ASSERT_EQ(second.kind, guard::frame);
    EXPECT_NE(second.buffer, first.buffer);
    EXPECT_EQ(second.y, 5);
    EXPECT_EQ(second.height, 2);
    EXPECT_EQ(pixel(second.buffer, 5, 3), xrgb) << "the other buffer has the whole picture too";
    EXPECT_EQ(pixel(second.buffer, 1, 5), xrgb);

    // Both buffers are the guardian's: the next frame waits for one.
    screen_write_raw(3, 0, 249);
    backend->present(current_frame());
    EXPECT_EQ(next_frame().kind, 0) << "a buffer not given back was written";
    guard::InputRecord back;
    back.kind = guard::buffer_free;
    back.keysym = first.buffer;
    channel.answer(back);
    backend->pump_input();
    const guard::FrameRecord third = next_frame();
    ASSERT_EQ(third.kind, guard::frame);
    EXPECT_EQ(third.buffer, first.buffer);
    // What changed since the last frame sent, and the buffer brought up to date.
    EXPECT_EQ(third.y, 1);
    EXPECT_EQ(third.height, 2);
    EXPECT_EQ(pixel(third.buffer, 1, 5), xrgb);
    EXPECT_EQ(pixel(third.buffer, 7, 1), xrgb);
}

TEST_F(GuardedHost, OnlyTheGuardiansVerdictSaysThePasswordWasRight) {
    EXPECT_TRUE(backend->judges_password());
    EXPECT_EQ(backend->password_limit(), 25) << "the welcome's field length";
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right" : "wrong");
        guard::InputRecord answer;
        answer.kind = guard::verdict;
        answer.character = right ? 1 : 0;
        channel.answer(answer);
        EXPECT_EQ(backend->password_right("Secret"), right);
        guard::AttemptRecord attempt;
        int fd = -1;
        const ssize_t n = channel.next(&attempt, sizeof attempt, &fd);
        ASSERT_EQ(n, 4 + 6);
        EXPECT_EQ(attempt.kind, guard::attempt);
        EXPECT_EQ(std::string(attempt.text, attempt.length), "Secret");
    }
    // The guardian gone: no answer is a wrong one.
    close(channel.ours);
    channel.ours = -1;
    EXPECT_FALSE(backend->password_right("Secret"));
}

// An 8-bit PseudoColor screen: slot numbers, and the colours after them;
// colour cycling changes the colours alone.
class GuardedIndexedHost : public GuardedHost {
  protected:
    void SetUp() override { start(guard::indexed8); }
};

TEST_F(GuardedIndexedHost, FramesAreSlotNumbersWithTheirColours) {
    EXPECT_EQ(setup.format, guard::indexed8);
    EXPECT_EQ(setup.stride, 12u) << "a row of bytes, rounded to words";
    screen_write_raw(2, 1, 249);
    backend->present(current_frame());
    const guard::FrameRecord first = next_frame();
    ASSERT_EQ(first.kind, guard::frame);
    const uint8_t* buffer = pixels + guard::buffer_bytes(setup) * first.buffer;
    EXPECT_EQ(buffer[3 * setup.stride + 5], 249);
    EXPECT_EQ(buffer[4 * setup.stride + 6], 249);
    uint32_t colour;
    std::memcpy(&colour, buffer + setup.stride * setup.height + 249 * 4, 4);
    const COLORREF red = raw_colour(249);
    EXPECT_EQ(colour, static_cast<uint32_t>(GetRValue(red)) << 16 |
                          static_cast<uint32_t>(GetGValue(red)) << 8 | GetBValue(red));
}

TEST(GuardianJudge, OnlyTheStoredPasswordIsRightAndWrongOnesMakeTheNextWait) {
    guard::Judge judge;
    judge.set_password("secret");
    EXPECT_EQ(judge.entry_limit(), 19);
    // The waits after 1, 2, 3, 4 and 5 wrong entries in a row.
    const int64_t waits[] = {1000, 2000, 4000, 8000, 8000};
    int64_t now = 100;
    for (int64_t wait : waits) {
        EXPECT_FALSE(judge.attempt("wrong", now));
        EXPECT_TRUE(judge.waiting(now));
        EXPECT_EQ(judge.ms_until_judged(now), wait);
        // Even the right one is refused unjudged until the wait is over.
        EXPECT_FALSE(judge.attempt("secret", now + wait - 1));
        now += wait;
        EXPECT_FALSE(judge.waiting(now));
    }
    EXPECT_TRUE(judge.attempt("SeCrEt", now)) << "capitals are lowered as when stored";

    const struct {
        const char* stored;
        const char* typed;
        bool right;
    } cases[] = {
        {"secret", "secret", true},   {"secret", "secre", false},
        {"secret", "secrets", false}, {"", "", false},
        {"abc", "ABC", true},         {"ab1", "AB!", false},
    };
    for (const auto& c : cases) {
        guard::Judge fresh;
        fresh.set_password(c.stored);
        EXPECT_EQ(fresh.attempt(c.typed, 0), c.right) << c.stored << " / " << c.typed;
    }
    guard::Judge longer;
    longer.set_password(std::string(30, 'x'));
    EXPECT_EQ(longer.entry_limit(), 30);
}

}  // namespace
}  // namespace w16
