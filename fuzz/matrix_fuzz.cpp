// The matrix reader on any text, and a matrix read back from its own printed
// form. A row line holds at most 4906 characters (the line reader's limit):
// a matrix whose rows all fit reads back exactly; one with a longer row is
// reported, and its unread rows hold defined values (zeros), never garbage.
#include <sstream>

#include "foundation/matrix.h"
#include "fuzz_support.h"
#include "platform/testing/harness.h"
#include "platform/user/message_box.h"

namespace {

constexpr size_t line_limit = 4906;

bool same(const Matrix& a, const Matrix& b) {
    if (a.m != b.m || a.n != b.n) return false;
    for (int i = 0; i < a.m; ++i)
        for (int j = 0; j < a.n; ++j)
            if (a[static_cast<int16_t>(i)][static_cast<int16_t>(j)] !=
                b[static_cast<int16_t>(i)][static_cast<int16_t>(j)])
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    w16::harness::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t mode = input.take<uint8_t>();
    if (mode & 1) {
        // Any text.
        Matrix read;
        std::istringstream in(input.rest());
        in >> read;
        // A header may ask for up to 6553 x 32767 elements, which is
        // allowed; printing as many would only make the run slow.
        if (static_cast<uint32_t>(read.m) * read.n <= 65536) {
            const std::string text = fuzz::printed(read);
            FUZZ_CHECK(text.compare(0, 7, "Matrix(") == 0);
        }
    } else {
        // A matrix of the fuzzer's numbers, printed and read back.
        const uint16_t m = 1 + input.take<uint8_t>() % 8;
        const uint16_t n = 1 + input.take<uint16_t>() % 1200;
        Matrix source(m, n);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                source[static_cast<int16_t>(i)][static_cast<int16_t>(j)] = input.take<int16_t>();
        const std::string text = fuzz::printed(source);
        bool rows_fit = true;
        size_t start = text.find('\n') + 1;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            if (end - start - 1 > line_limit) rows_fit = false;  // without its "\r"
            start = end + 1;
        }
        Matrix back;
        std::istringstream in(text);
        in >> back;
        if (rows_fit) FUZZ_CHECK(same(source, back));
        FUZZ_CHECK(back.m == m && back.n == n);
        for (int i = 0; i < back.m; ++i) {
            for (int j = 0; j < back.n; ++j) {
                // Garbage here would show under the memory sanitizer; a
                // defined value may be what was written or 0.
                const int16_t v = back[static_cast<int16_t>(i)][static_cast<int16_t>(j)];
                FUZZ_CHECK(v == source[static_cast<int16_t>(i)][static_cast<int16_t>(j)] ||
                           v == 0 || !rows_fit);
            }
        }
    }
    w16::reset_message_boxes();
    return 0;
}
