/*
 * Checks ft_Date, which keeps a moment as a double, `days`: whole days from 30-Dec-1899, with the
 * time of day in the fraction. Dates are built from parts, day numbers or text, changed through
 * the setters or add, and then mostly compared through their printed form. The compose, parse and
 * round-trip tests compare the raw doubles with exact equality instead, so a result that is off by
 * one rounding step fails. Parts outside their usual range are valid input here: months carry into
 * years, and days run on unless clamping is asked for.
 */
#include "foundation/date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/string.h"

namespace {

// The std::string return copies the characters at once. as_text hands out one shared buffer, so a
// kept pointer would change with the next call.
std::string text_of(const ft_Date& d) {
    return d.as_text();
}

TEST(Date, TextForms) {
    struct Case {
        ft_Date date;
        // Day 2.0 is 1 January 1900, and January and February 1900 add 31 + 28 = 59 days, which
        // puts 1 March at 61.0.
        const char* text;
    } cases[] = {
        {ft_Date(1995, 6, 15, 13, 5, 9), "15-Jun-1995 13:05:09"},
        {ft_Date(95, 6, 15), "15-Jun-1995"},  // midnight prints without a time
        {ft_Date(0.0), "30-Dec-1899"},
        {ft_Date(2.0), "01-Jan-1900"},
        {ft_Date(61.0), "01-Mar-1900"},  // 1900 has no 29 February
        {ft_Date(25569.0), "01-Jan-1970"},
        {ft_Date(36526.0), "01-Jan-2000"},
        {ft_Date(2000, 2, 29), "29-Feb-2000"},
        {ft_Date(2026, 12, 31, 23, 59, 59), "31-Dec-2026 23:59:59"},
        {ft_Date(2000, 1, 1, 0, 2, 0), "01-Jan-2000 00:02:00"},
        {ft_Date(2000, 1, 1, 0, 0, 1), "01-Jan-2000 00:00:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.date), c.text) << c.date.days;
}

// Years 70 to 99 land in the 1900s and smaller ones count from 2000, so 69 gives 2069. From 100
// upward the year is taken literally.
TEST(Date, TwoDigitYears) {
    EXPECT_EQ(ft_Date(70, 1, 1).year(), 1970);
    EXPECT_EQ(ft_Date(69, 1, 1).year(), 2069);
    EXPECT_EQ(ft_Date(0, 1, 1).year(), 2000);
    EXPECT_EQ(ft_Date(99, 1, 1).year(), 1999);
    // This agrees with the rule for small years: 2000 - 5 = 1995.
    EXPECT_EQ(ft_Date(-5, 1, 1).year(), 1995);
    // Four-digit years before 1900 are what they say, with or without a time.
    EXPECT_EQ(ft_Date(1899, 1, 1).year(), 1899);
    EXPECT_EQ(ft_Date(100, 3, 1).year(), 100);
    EXPECT_EQ(text_of(ft_Date(1899, 12, 30, 6, 0, 0)), "30-Dec-1899 06:00:00");
    // 0.25 is 06:00 on day zero. Changing the hour must keep the year 1899 as it stands, although
    // the whole-day part is 0.
    ft_Date morning(0.25);
    morning.set_hour(7);
    EXPECT_EQ(text_of(morning), "30-Dec-1899 07:00:00");
    EXPECT_EQ(ft_Date(1900, 1, 1).year(), 1900);
}

// The month works as an offset that may reach back over several years. With months counted from
// zero, 1995 * 12 - 13 = 23927, which is 1993 * 12 + 11, so month -12 is December 1993.
TEST(Date, MonthsOutsideTheYearMoveIntoTheYears) {
    struct Case {
        int16_t month;
        const char* text;
    } cases[] = {
        {13, "01-Jan-1996"}, {24, "01-Dec-1996"},  {25, "01-Jan-1997"},  {0, "01-Dec-1994"},
        {-1, "01-Nov-1994"}, {-11, "01-Jan-1994"}, {-12, "01-Dec-1993"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(ft_Date(1995, c.month, 1)), c.text) << c.month;
    // Days past the month's end run on.
    EXPECT_EQ(text_of(ft_Date(1995, 2, 30)), "02-Mar-1995");
}

TEST(Date, ComposeAndDecomposeAgreeOverManyYears) {
    // From the year 1000 to about 2119.
    for (double day = -328000; day < 80000; day += 13) {
        // A step of 13 days is shorter than half a month, so at least two samples fall in each
        // full month of the range, leap Februaries included.
        ft_Date d(day);
        // Exact comparison is fair because whole day numbers of this size have an exact double
        // form.
        EXPECT_EQ(ft_Date::compose(d.year(), d.month(), d.day(), 0, 0, 0), day) << day;
    }
}

// Most seconds have no exact binary fraction of a day, so cutting off instead of rounding could
// turn 13:05:09 into 13:05:08.
TEST(Date, TimeOfDayRoundsToTheNearestSecond) {
    // Times made from whole seconds come back exactly, never as 60 seconds.
    for (int32_t s : {0, 1, 59, 60, 119, 120, 3599, 3600, 43210, 86399}) {
        // For example, 43210 splits into 12 hours, 0 minutes and 10 seconds.
        int16_t h = static_cast<int16_t>(s / 3600), i = static_cast<int16_t>(s / 60 % 60),
                sec = static_cast<int16_t>(s % 60);
        ft_Date d(2001, 5, 6, h, i, sec);
        EXPECT_EQ(d.hour(), h) << s;
        EXPECT_EQ(d.minute(), i) << s;
        EXPECT_EQ(d.second(), sec) << s;
    }
    // A negative fraction has no time of day.
    ft_Date before(-0.25);
    // The hour is neither 18, as if -0.25 were three quarters of the day before, nor 6, as if the
    // sign were dropped.
    EXPECT_EQ(before.hour(), 0);
    EXPECT_EQ(before.second(), 0);
}

TEST(Date, ParsesEveryTextForm) {
    // A whole day number, so the cases with a time can add their fraction to it: 12:30:00 is 0.5 +
    // 30/1440.
    const double june15 = ft_Date::compose(1995, 6, 15, 0, 0, 0);
    struct Case {
        const char* text;
        double days;
    } cases[] = {
        {"15-Jun-1995", june15},
        {"15-jun-1995", june15},
        {"15-JUNE-1995", june15},
        {"15.june.95", june15},
        {"15/Jun/1995", june15},
        {"15/6/1995", june15},
        {"15/06/1995", june15},
        {"15.6.95", june15},
        {"15-06-1995", june15},
        {"950615", june15},
        {"19950615", june15},
        {"15-Jun-1995 12:30:00", june15 + 0.5 + 30.0 / 1440},
        {"19950615 01:02:03", june15 + (3600 + 120 + 3) / 86400.0},
        {"15-Ju-1995", ft_Date::compose(1995, 6, 15, 0, 0, 0)},   // first name that fits: June
        {"15-J-1995", ft_Date::compose(1995, 1, 15, 0, 0, 0)},    // January comes first
        {"15-Jux-1995", ft_Date::compose(1996, 1, 15, 0, 0, 0)},  // no name: month 13
        {"15-Junes-1995", ft_Date::compose(1996, 1, 15, 0, 0, 0)},
    };
    // Month names match by prefix, ignoring case, and the first fitting month wins. A name that
    // fits none counts as month 13, which carries into January of the next year, so "15-Jux-1995"
    // yields 15 January 1996 rather than an error.
    for (const Case& c : cases) EXPECT_EQ(ft_Date::parse(c.text), c.days) << c.text;
    EXPECT_EQ(text_of(ft_Date("15-Jun-1995 12:30:00")), "15-Jun-1995 12:30:00");
    EXPECT_EQ(text_of(ft_Date(String("15/6/95 08:00:00"))), "15-Jun-1995 08:00:00");
}

TEST(Date, ParsersReadNothingPastTheirInput) {
    // Each text sits in a buffer of exactly its length, without terminator,
    // so a read past the end is a heap overflow the sanitizer reports.
    const char* texts[] = {"",
                           "-",
                           "--",
                           "15-",
                           "15-J",
                           "15-Jun",
                           "15-Jun-",
                           "15/6",
                           "15/6/",
                           "1",
                           "9506",
                           "950615",
                           "1995061",
                           "19950615",
                           "19950615 ",
                           "950615 1",
                           "950615 12:",
                           "950615 12:3",
                           "950615 12:30:0",
                           " ",
                           "123456789012345",
                           "-Jun-1995",
                           "15-Jun-1995 23:59:5"};
    for (const char* text : texts) {
        // The length leaves out the terminator, so the copy below has none either.
        size_t n = std::strlen(text);
        // The empty text still gets one byte of storage, but n stays 0 and the parser is told
        // there is nothing to read.
        std::unique_ptr<char[]> exact(new char[n == 0 ? 1 : n]);
        std::memcpy(exact.get(), text, n);
        double bounded = ft_Date::parse(exact.get(), n);
        EXPECT_EQ(bounded, ft_Date::parse(text)) << '"' << text << '"';
    }
    // The length wins over the terminator: 8 characters end just before the time, so only the date
    // is read.
    EXPECT_EQ(ft_Date::parse("19950615 12:30:00", 8), ft_Date::parse("19950615"));
    EXPECT_EQ(ft_Date::parse(nullptr), ft_Date::parse(""));
}

// Months outside 1 to 12 move the year before the leap rule applies: 14 of 1996 is February 1997
// with 28 days, and -10 of 1997 is February 1996 with 29.
TEST(Date, DaysInMonth) {
    struct Case {
        int16_t year, month, days;
    } cases[] = {{2000, 2, 29}, {1900, 2, 28}, {1996, 2, 29},  {1995, 2, 28},  {1996, 14, 28},
                 {1996, 0, 31}, {1995, 4, 30}, {1995, 12, 31}, {1997, -10, 29}};
    for (const Case& c : cases)
        EXPECT_EQ(ft_Date::days_in_month(c.year, c.month), c.days) << c.year << "/" << c.month;
}

TEST(Date, SettingOnePartComposesWithoutClamping) {
    ft_Date d(1995, 1, 31, 10, 20, 30);
    // The day stays 31, and 31 February 1995 runs three days past the 28th, to 3 March.
    d.set_month(2);
    EXPECT_EQ(text_of(d), "03-Mar-1995 10:20:30");
    // The year has to become 1996 before day 29 meets February; in 1995 the same steps would end
    // on 1 March.
    d.set_year(1996);
    d.set_day(29);
    d.set_month(2);
    EXPECT_EQ(text_of(d), "29-Feb-1996 10:20:30");
    d.set_hour(23);
    d.set_minute(0);
    d.set_second(5);
    EXPECT_EQ(text_of(d), "29-Feb-1996 23:00:05");
}

TEST(Date, ConstructionFromPartsCanClamp) {
    // A nonzero last argument cuts the day back to the month's end; zero lets it run on.
    EXPECT_EQ(text_of(ft_Date(1995, 2, 31, 0, 0, 0, 1)), "28-Feb-1995");
    EXPECT_EQ(text_of(ft_Date(1995, 2, 31, 0, 0, 0, 0)), "03-Mar-1995");
}

// With clamp set, a move by months or years keeps a month end at the month end and cuts a day that
// doesn't exist: 30 April becomes 31 May, while 29 April stays on the 29th. Without it, 31 January
// 1996 plus a month is 31 February, which runs on to 2 March.
TEST(Date, Add) {
    struct Case {
        ft_Date from;
        int16_t years, months, days, clamp;
        const char* text;
    } cases[] = {
        {ft_Date(1996, 1, 31), 0, 1, 0, 1, "29-Feb-1996"},
        {ft_Date(1995, 1, 31), 0, 1, 0, 1, "28-Feb-1995"},
        {ft_Date(1995, 4, 30), 0, 1, 0, 1, "31-May-1995"},  // a month end stays one
        {ft_Date(1995, 4, 29), 0, 1, 0, 1, "29-May-1995"},
        {ft_Date(1996, 1, 31), 0, 1, 0, 0, "02-Mar-1996"},
        {ft_Date(1995, 1, 31), 0, 1, 0, 0, "03-Mar-1995"},
        {ft_Date(1996, 2, 29), 1, 0, 0, 1, "28-Feb-1997"},
        {ft_Date(1995, 11, 15), 0, 3, 0, 0, "15-Feb-1996"},
        {ft_Date(1995, 3, 15), 0, -3, 0, 0, "15-Dec-1994"},
        {ft_Date(1995, 12, 31), 0, 0, 1, 0, "01-Jan-1996"},
        {ft_Date(1995, 12, 31), 0, 0, 1, 1, "01-Jan-1996"},  // days alone never clamp
        {ft_Date(1995, 2, 28), 0, 0, 3, 1, "03-Mar-1995"},
        {ft_Date(1995, 12, 31, 6, 0, 0), 0, 0, -365, 0, "31-Dec-1994 06:00:00"},
        {ft_Date(1995, 6, 10, 8, 9, 10), 0, 1, 0, 1, "10-Jul-1995 08:09:10"},
    };
    // The loop variable is not const because add changes the date in place.
    for (Case& c : cases) {
        c.from.add(c.years, c.months, c.days, c.clamp);
        EXPECT_EQ(text_of(c.from), c.text);
    }
}

TEST(Date, MonthEnd) {
    EXPECT_TRUE(ft_Date(1996, 2, 29).is_month_end());
    EXPECT_FALSE(ft_Date(1996, 2, 28).is_month_end());
    EXPECT_TRUE(ft_Date(1995, 2, 28).is_month_end());
    ft_Date d(1996, 2, 3, 4, 5, 6);
    // Only the day moves; the time of day is kept.
    d.to_month_end();
    EXPECT_EQ(text_of(d), "29-Feb-1996 04:05:06");
}

TEST(Date, AsTextSharesOneBufferAndPrintDoesNot) {
    ft_Date a(1995, 6, 15), b(2000, 1, 1);
    const char* first = a.as_text();
    const char* second = b.as_text();
    // This compares addresses, not characters. The second call has overwritten the text of the
    // first, so `first` now reads as b's date.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "01-Jan-2000");
    std::ostringstream out;
    // Streaming must not go through the shared buffer, or `second` would read as a's date at the
    // end.
    out << a;
    EXPECT_EQ(out.str(), "15-Jun-1995");
    EXPECT_STREQ(second, "01-Jan-2000");
}

TEST(Date, PresentDateIsWholeSecondsAndTodayIsItsMidnight) {
    ft_Date now;
    ft_Date today = ft_Date::today();
    double seconds = now.days * 86400.0;
    // Near day 45000 neighbouring doubles lie under a microsecond apart when counted in seconds,
    // so the tolerance absorbs rounding but still catches a stray fraction of a second.
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
    EXPECT_EQ(today.days, std::floor(today.days));
    EXPECT_GE(today.days, 45000);  // after 2023
    // Midnight could fall between the two readings.
    EXPECT_LE(now.days - today.days, 1.0 + 1.0 / 86400);
    EXPECT_GE(now.days - today.days, 0.0);
}

}  // namespace
