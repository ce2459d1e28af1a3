// ft_Date: the calendar value of the program, a count of days since
// 30 December 1899 00:00 local time (day 0) with the time of day as its
// fraction, Gregorian throughout. It splits into and composes from year,
// month, day, hours, minutes and seconds, prints itself as
// "15-Jun-1995 13:05:09" (midnight without the time) and parses that text,
// day/month/year and yymmdd / yyyymmdd forms. The picture header of the
// trace carries the present date in this form.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/printable.h"

class String;

class ft_Date : public Printable {
  public:
    // The present local date and time, to the second.
    ft_Date();
    explicit ft_Date(double days) : days(days) {}
    // Parsed from a zero-terminated text.
    explicit ft_Date(const char* text);
    explicit ft_Date(const String& text);
    // From parts; with clamp non-zero a day past the month's end becomes its
    // last day first.
    ft_Date(int16_t year, int16_t month, int16_t day, int16_t hour = 0, int16_t minute = 0,
            int16_t second = 0, int16_t clamp = 0);
    ~ft_Date() override = default;

    // The present local date at 00:00.
    static ft_Date today();

    // Days from year, month, day, hours, minutes and seconds. Years below
    // 100 are two-digit years (70..99 the 1900s, the rest the 2000s); months
    // outside 1..12 move into the years; days past the month's end run on.
    static double compose(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                          int16_t second);
    // Parts of the date and of the time of day.
    void decompose(int16_t* year, int16_t* month, int16_t* day) const;
    void decompose_time(int16_t* hour, int16_t* minute, int16_t* second) const;
    // Days of the text forms; reads nothing past the terminating zero.
    static double parse(const char* text);
    // The same over `length` characters of `text`, which need no terminator.
    static double parse(const char* text, std::size_t length);

    int16_t year() const;
    int16_t month() const;
    int16_t day() const;
    int16_t hour() const;
    int16_t minute() const;
    int16_t second() const;

    // Replace one part and compose again without clamping (31 January with
    // the month set to 2 becomes 3 March).
    void set_year(int16_t value);
    void set_month(int16_t value);
    void set_day(int16_t value);
    void set_hour(int16_t value);
    void set_minute(int16_t value);
    void set_second(int16_t value);

    // Adds years, months and days. With no years or months only the days
    // move. With clamp, and years or months to add, the last day of a month
    // stays the last day and a day past the new month's end becomes its last
    // day.
    void add(int16_t years, int16_t months, int16_t days, int16_t clamp = 0);

    static int16_t days_in_month(int16_t year, int16_t month);
    bool is_month_end() const;
    void to_month_end();

    // The text form, in one static buffer shared by all dates and
    // overwritten by the next call.
    const char* as_text() const;
    void print(std::ostream& out) const override;

    double days = 0.0;
};
