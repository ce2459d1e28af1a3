// Resource names given by number and by text must never be taken for one
// another, wherever the host puts its data: a text at a low address (as
// WebAssembly's static data, from 1024 up) is still a text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win16.h"

namespace w16 {
namespace {

TEST(ResourceName, EveryNumberRoundTrips) {
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const char* name = MAKEINTRESOURCE(static_cast<WORD>(id));
        ASSERT_TRUE(IS_INTRESOURCE(name)) << id;
        ASSERT_EQ(INTRESOURCE_ID(name), id);
    }
}

TEST(ResourceName, TextsAreNeverNumbers) {
    static const char in_static_data[] = "ZephlumeSaver";
    const char on_stack[] = "APP_ICON";
    const auto on_heap = std::make_unique<std::string>("DIALOG_1");
    // Addresses a text may have on a host whose data starts low; only the
    // address is looked at, nothing is read through it.
    const auto low = [](uintptr_t address) { return reinterpret_cast<const char*>(address); };
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"static data", in_static_data},
        {"stack", on_stack},
        {"heap", on_heap->c_str()},
        {"literal", "#5"},
        {"address 1024", low(1024)},
        {"address 0xFFFF", low(0xFFFF)},
        {"address 1", low(1)},
        {"null", nullptr},
        {"just past the numbers", low(reinterpret_cast<uintptr_t>(MAKEINTRESOURCE(0xFFFF)) + 1)},
        {"just before the numbers", low(reinterpret_cast<uintptr_t>(MAKEINTRESOURCE(0)) - 1)},
    };
    for (const auto& c : cases) EXPECT_FALSE(IS_INTRESOURCE(c.name)) << c.what;
}

TEST(ResourceName, StockNamesAreTheirNumbers) {
    EXPECT_TRUE(IS_INTRESOURCE(IDC_ARROW));
    EXPECT_EQ(INTRESOURCE_ID(IDC_ARROW), 32512);
    EXPECT_EQ(INTRESOURCE_ID(IDI_HAND), 32513);
}

}  // namespace
}  // namespace w16
