// The array's text constructor and stream reader on any text: no fault, at
// least one element, and an array of 16-bit numbers reads back from its own
// printed form.
#include <sstream>

#include "foundation/array.h"
#include "fuzz_support.h"
#include "platform/testing/harness.h"
#include "platform/user/message_box.h"

namespace {

template <class T>
void text_round_trip(const String& text) {
    const Array<T> a(text);
    FUZZ_CHECK(a.count() >= 1);
    const std::string form = fuzz::printed(a);
    const Array<T> again{String(form.c_str())};
    FUZZ_CHECK(again == a);
}

template <class T>
void stream_read(const std::string& text, uint16_t count) {
    Array<T> a(count, 0);
    a.fill(T{});
    std::istringstream in(text);
    for (int lines = 0; lines < 64 && in; ++lines) in >> a;
    (void)fuzz::printed(a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    w16::harness::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint16_t count = input.take<uint8_t>();
    const std::string text = input.rest();
    const String as_string(text.c_str());
    text_round_trip<int16_t>(as_string);
    text_round_trip<uint16_t>(as_string);
    (void)fuzz::printed(Array<float>(as_string));
    (void)fuzz::printed(Array<Array<int16_t>>(as_string));
    stream_read<int16_t>(text, count);
    stream_read<float>(text, count);
    stream_read<Array<uint16_t>>(text, count);
    w16::reset_message_boxes();
    return 0;
}
