/*
 * Checks the tick clock, the calendar clock, the environment calls and the system figures. Ticks
 * come from either a virtual clock, moved by advance_clock and clock_idle and so compared exactly,
 * or the real one, for which only bounds can be checked. The chosen clock, the idle waiter and TZ
 * belong to the whole process, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/host_env.h"
#include "platform/win16.h"

using namespace w16;

namespace {

// The expected values fit a tick of 1000/18.2 ms, about 54.945: 2 ticks are 109.89 and give 109.
// Truncation is towards zero, so -1 gives -54. 100000000 ticks make 5494505494 ms, which less 2^32
// is 1199538198.
TEST(ProcessorClock, MillisecondsAreTheTruncatedProduct) {
    struct Case {
        int32_t ticks, ms;
    } cases[] = {
        {0, 0},
        {1, 54},
        {2, 109},
        {18, 989},
        {182, 9999},  // 9999.99999999: ten seconds are not quite reached
        {1000, 54945},
        {-1, -54},
        {-182, -9999},
        // Past 2^31 ms the count wraps, as a 32-bit value does.
        {100000000, 1199538198},
        {INT32_MAX, 2029489985},
    };
    for (const Case& c : cases) EXPECT_EQ(ms_of_ticks(c.ticks), c.ms) << c.ticks;
}

class VirtualClock : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, so the next test does not inherit a virtual clock or a
    // waiter.
    void TearDown() override {
        use_real_clock();
        set_idle_waiter(nullptr);
    }
};

TEST_F(VirtualClock, StandsStillUntilAdvancedOrIdled) {
    use_virtual_clock(100);
    EXPECT_TRUE(virtual_clock_active());
    EXPECT_EQ(clock_ticks(), 100);
    EXPECT_EQ(clock_ticks(), 100);
    advance_clock(5);
    EXPECT_EQ(clock_ticks(), 105);
    EXPECT_EQ(clock_ms(), ms_of_ticks(105));
    // Each idle call is worth one virtual tick, so two take 105 to 107 without real waiting.
    clock_idle();
    clock_idle();
    EXPECT_EQ(clock_ticks(), 107);
    use_virtual_clock();
    EXPECT_EQ(clock_ticks(), 0);
}

TEST_F(VirtualClock, WrapsAroundWithoutFault) {
    use_virtual_clock(INT32_MAX);
    advance_clock(1);
    EXPECT_EQ(clock_ticks(), INT32_MIN);
    clock_idle();
    EXPECT_EQ(clock_ticks(), INT32_MIN + 1);
}

TEST_F(VirtualClock, IdlingNeverCallsTheWaiter) {
    // Static because a lambda without captures can reach it; it is reset below in case the test is
    // repeated in one process.
    static int calls;
    calls = 0;
    set_idle_waiter([](int) { ++calls; });
    use_virtual_clock();
    clock_idle();
    EXPECT_EQ(calls, 0);
}

TEST_F(VirtualClock, RealClockRestsUntilTheNextTickAtMost) {
    static std::vector<int> waits;
    waits.clear();
    set_idle_waiter([](int ms) { waits.push_back(ms); });
    use_virtual_clock(50);
    advance_clock(3);  // the virtual clock's moves leave the real one alone
    use_real_clock();
    EXPECT_FALSE(virtual_clock_active());
    int32_t before = clock_ticks();
    EXPECT_GE(before, 0);
    clock_idle();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_GE(waits[0], 1);
    // A tick of 54.945 ms rounded up; the lower bound of 1 keeps an idle loop from spinning.
    EXPECT_LE(waits[0], 55);
    // The default rest sleeps until the next tick has come.
    set_idle_waiter(nullptr);
    before = clock_ticks();
    clock_idle();
    EXPECT_GT(clock_ticks(), before);
}

TEST(CalendarClock, LocalTimeOfTheHostsZone) {
    const char* old = getenv("TZ");
    // Copied because changing TZ may invalidate the text getenv returned; afterwards the old
    // pointer is only tested for null.
    std::string saved = old ? old : "";
    w16::set_env("TZ", "UTC0");
    tzset();
    LocalTime t = local_time(365 * 86400 + 3661);
    EXPECT_EQ(t.year, 1971);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 1);
    EXPECT_EQ(t.second, 1);
    w16::set_env("TZ", "EST5");
    tzset();
    // Five hours behind UTC, so second 0 falls at 19:00 on the day before 1 January 1970.
    t = local_time(0);
    EXPECT_EQ(t.year, 1969);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 19);
    if (old)
        w16::set_env("TZ", saved.c_str());
    else
        w16::set_env("TZ", nullptr);
    tzset();

    int32_t now = calendar_time();
    EXPECT_LE(std::abs(static_cast<long long>(now) - static_cast<long long>(time(nullptr))), 2);
}

TEST(Environment, UnsetIsNull) {
    w16::set_env("ZL_KERNEL_TEST", "value");
    ASSERT_NE(get_env("ZL_KERNEL_TEST"), nullptr);
    EXPECT_STREQ(get_env("ZL_KERNEL_TEST"), "value");
    w16::set_env("ZL_KERNEL_TEST", nullptr);
    EXPECT_EQ(get_env("ZL_KERNEL_TEST"), nullptr);
    EXPECT_EQ(get_env(nullptr), nullptr);
}

TEST(System, VersionAndPlausibleFigures) {
    DWORD v = GetVersion();
    EXPECT_EQ(LOWORD(v), 0x0A03);
    EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
    for (UINT kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES})
        EXPECT_LE(GetFreeSystemResources(kind), 100);
    EXPECT_GT(GetFreeSpace(0), 0u);
    // The program prints the figure as a signed 32-bit number.
    EXPECT_LE(GetFreeSpace(0), 2147483647u);
}

}  // namespace
