/*
 * Turns calendar dates and times into one count of days and back, and builds parsing, printing,
 * part replacement and month arithmetic on that pair of conversions. Composition ends in
 * compose32, which takes whole days from day_number and adds the time as a fraction. The way back
 * is decompose for the date and decompose_time for the clock. Changing a part means splitting the
 * count into Parts, altering them and composing again, so that months, days and hours out of range
 * carry into the next larger unit.
 */
#include "foundation/date.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/string.h"
#include "platform/win16.h"

namespace {

// Used in both directions: month_of_name matches prefixes of these names and format_date prints
// their first three letters, so each name needs at least three.
const char* const month_names[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
// February stands at 28 here; dim32 answers 29 before it reaches the table.
const int16_t month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Keeps the low 16 bits, so a value out of range wraps: 70000 becomes 4464.
int16_t to16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// Months outside 1..12 move into the years: 13 is January of the next year,
// 0 December and -1 November of the year before.
void normalise_month(int32_t& year, int32_t& month) {
    if (month > 12) {
        // Subtracting 1 first keeps multiples of 12 in the right year: month 24 adds 23 / 12 = 1
        // year and becomes December, not month 0 of a second year.
        year += (month - 1) / 12;
        month %= 12;
        if (month == 0) month = 12;
    } else if (month < 1) {
        year -= (-month) / 12 + 1;
        month = month % 12 + 12;
    }
}

int32_t day_number(int32_t y, int32_t m, int32_t d) {
    // Expanded before the months are normalised, so that month 13 of year 99 is January 2000 and
    // not January of the year 100.
    if (y < 100) y += y > 69 ? 1900 : 2000;
    normalise_month(y, m);
    // The year is counted from March, with January and February as months 14 and 15 of the year
    // before. The leap day then comes last and shifts no other month.
    int32_t Y = m > 2 ? y : y - 1;
    int32_t M = m > 2 ? m + 1 : m + 13;
    int32_t C = Y / 100;
    // M * 153 / 5 yields the month offsets in steps of 30 or 31 days, and - C + C / 4 takes out
    // the century leap days except every fourth. For 30 December 1899: 693609 + 397 + 30 + 1720997
    // - 18 + 4 - 2415019 = 0.
    return Y * 1461 / 4 + M * 153 / 5 + d + 1720997 - C + C / 4 - 2415019;
}

double compose32(int32_t y, int32_t m, int32_t d, int32_t h, int32_t i, int32_t s) {
    // The floating constants keep the sum out of integer arithmetic. Nothing is range-checked:
    // hour 25 adds 25/24 of a day and so lands at 01:00 on the next.
    return day_number(y, m, d) + (h * 3600.0 + i * 60.0 + s) / 86400.0;
}

int32_t dim32(int32_t year, int32_t month) {
    // Works on copies of the arguments and keeps the table index below within 0 to 11.
    normalise_month(year, month);
    if (month == 2 && year % 4 == 0 && year != 1900) return 29;
    return month_lengths[month - 1];
}

bool is_separator(char c) {
    return c == '-' || c == '/' || c == '.';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The decimal integer at text[start, end), at most 9 characters of it: blanks,
// a sign and digits, stopping at the first other character. Reads nothing
// outside the range.
int32_t number_at(const char* text, size_t start, size_t end) {
    // Nine digits give at most 999999999, which fits int32_t, so the loop below cannot overflow.
    if (end > start + 9) end = start + 9;
    size_t p = start;
    while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
    bool negative = false;
    if (p < end && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
    int32_t v = 0;
    while (p < end && text[p] >= '0' && text[p] <= '9') v = v * 10 + (text[p++] - '0');
    return negative ? -v : v;
}

// The first month whose name begins with text[start, end), without regard to
// case; 13 when none does.
int32_t month_of_name(const char* text, size_t start, size_t end) {
    size_t length = end - start;
    for (int m = 0; m < 12; ++m) {
        const char* name = month_names[m];
        if (length > std::strlen(name)) continue;
        size_t k = 0;
        while (k < length && lower(text[start + k]) == lower(name[k])) ++k;
        // The earliest month wins when a prefix is ambiguous: "Ma" is March and "J" is January.
        if (k == length) return m + 1;
    }
    return 13;
}

size_t find_separator(const char* text, size_t start, size_t end) {
    for (size_t p = start; p < end; ++p)
        if (is_separator(text[p])) return p;
    return end;
}

}  // namespace

ft_Date::ft_Date() {
    w16::LocalTime t = w16::local_time(w16::calendar_time());
    days = compose(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

ft_Date::ft_Date(const char* text) : days(parse(text)) {}

ft_Date::ft_Date(const String& text) : days(parse(text.chars(), text.length())) {}

ft_Date::ft_Date(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                 int16_t second, int16_t clamp) {
    int32_t d = day;
    // 31 February 1995 becomes the 28th with clamp; without it the day runs on to 3 March.
    if (clamp != 0 && d > dim32(year, month)) d = dim32(year, month);
    days = compose32(year, month, d, hour, minute, second);
}

ft_Date ft_Date::today() {
    ft_Date now;
    now.days = std::floor(now.days);
    return now;
}

double ft_Date::compose(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                        int16_t second) {
    return compose32(year, month, day, hour, minute, second);
}

void ft_Date::decompose(int16_t* year, int16_t* month, int16_t* day) const {
    // Beyond any day the parts can express the count is held at the limit,
    // so that the conversion to an integer stays defined.
    double whole = std::trunc(days);
    // Written as a negated comparison so that NaN, which fails every comparison, is held at the
    // limit too.
    if (!(whole > -1e6)) whole = -1e6;
    if (whole > 1e7) whole = 1e7;
    // Adds back the offset day_number subtracts. Day 0 gives A = 14, B = 2416555, C = 6615, D =
    // 2416128 and E = 13, hence day 427 - 397 = 30, month 12 and year 1899.
    int64_t J = static_cast<int64_t>(whole) + 2415019;
    int64_t A = (4 * J - 7468865) / 146097;
    int64_t B = J + A + 1 - A / 4 + 1524;
    int64_t C = (100 * B - 12210) / 36525;
    int64_t D = 365 * C + C / 4;
    int64_t E = 10000 * (B - D) / 306001;
    int64_t d = B - D - 153 * E / 5;
    int64_t m = E - 1;
    if (m > 12) m -= 12;
    int64_t y = C - 4715;
    // C belongs to a year that starts in March, so C - 4715 is right for January and February and
    // one too high for the other months.
    if (m > 2) --y;
    if (year) *year = to16(static_cast<int32_t>(y));
    if (month) *month = to16(static_cast<int32_t>(m));
    if (day) *day = to16(static_cast<int32_t>(d));
}

void ft_Date::decompose_time(int16_t* hour, int16_t* minute, int16_t* second) const {
    int32_t total = 0;
    double fraction = days - std::trunc(days);
    if (fraction > 0) {
        double seconds = fraction * 86400.0;
        total = static_cast<int32_t>(seconds);
        // Most times have no exact binary fraction, so 13:05:09 may come back a hair under 47109
        // seconds; cutting it off would show 13:05:08.
        if (seconds - total >= 0.49999999999) ++total;
    }
    // All three parts come from the one rounded total, so a round-up carries: 12:59:59.7 reads as
    // 13:00:00.
    if (hour) *hour = to16(total / 3600);
    if (minute) *minute = to16(total / 60 % 60);
    if (second) *second = to16(total % 60);
}

double ft_Date::parse(const char* text) {
    if (!text) return parse("", 0);
    return parse(text, std::strlen(text));
}

double ft_Date::parse(const char* t, size_t length) {
    size_t space = 0;
    while (space < length && t[space] != ' ') ++space;
    size_t date_end = space;  // the date part is t[0, date_end)

    int32_t y = 0, m = 0, d = 0;
    size_t first = find_separator(t, 0, date_end);
    if (first < date_end) {
        size_t second = find_separator(t, first + 1, date_end);
        // Without a second separator the year range is empty and reads as 0, so "15/6" means 15
        // June 2000.
        size_t year_start = second < date_end ? second + 1 : date_end;
        d = number_at(t, 0, first);
        if (first + 1 < date_end && is_letter(t[first + 1]))
            m = month_of_name(t, first + 1, second);
        else
            m = number_at(t, first + 1, second);
        y = number_at(t, year_start, date_end);
    } else if (date_end == 6) {
        // Six characters are taken as yymmdd, so "950615" is 15 June 1995.
        y = number_at(t, 0, 2);
        m = number_at(t, 2, 4);
        d = number_at(t, 4, 6);
    } else {
        // Each cut is held to date_end, so a shorter text leaves the missing parts at 0 instead of
        // reading beyond the date.
        size_t year_end = date_end < 4 ? date_end : 4;
        size_t month_end = date_end < 6 ? date_end : 6;
        y = number_at(t, 0, year_end);
        m = number_at(t, year_end, month_end);
        d = number_at(t, month_end, date_end < 8 ? date_end : 8);
    }

    int32_t h = 0, i = 0, s = 0;
    if (space < length) {
        // hh:mm:ss in fixed places after the space.
        auto field = [&](size_t start) {
            if (start >= length) return 0;
            return number_at(t, start, start + 2 < length ? start + 2 : length);
        };
        // Each field takes two characters and what stands between them is not checked. A one-digit
        // hour therefore needs a zero or a blank before it; fields beyond the end are 0.
        h = field(space + 1);
        i = field(space + 4);
        s = field(space + 7);
    }
    return compose(to16(y), to16(m), to16(d), to16(h), to16(i), to16(s));
}

// Each getter runs the whole conversion and passes null for the parts it does not want; for
// several parts one decompose call is cheaper.
int16_t ft_Date::year() const {
    int16_t y;
    decompose(&y, nullptr, nullptr);
    return y;
}
int16_t ft_Date::month() const {
    int16_t m;
    decompose(nullptr, &m, nullptr);
    return m;
}
int16_t ft_Date::day() const {
    int16_t d;
    decompose(nullptr, nullptr, &d);
    return d;
}
int16_t ft_Date::hour() const {
    int16_t h;
    decompose_time(&h, nullptr, nullptr);
    return h;
}
int16_t ft_Date::minute() const {
    int16_t i;
    decompose_time(nullptr, &i, nullptr);
    return i;
}
int16_t ft_Date::second() const {
    int16_t s;
    decompose_time(nullptr, nullptr, &s);
    return s;
}

namespace {

struct Parts {
    int16_t y, m, d, h, i, s;
};

// The time is rounded to whole seconds here, so whatever is split and joined again loses its
// fraction of a second.
Parts split(const ft_Date& date) {
    Parts p{};
    date.decompose(&p.y, &p.m, &p.d);
    date.decompose_time(&p.h, &p.i, &p.s);
    return p;
}

double join(const Parts& p) {
    return ft_Date::compose(p.y, p.m, p.d, p.h, p.i, p.s);
}

// The date with one part replaced, composed again without clamping (31
// January with the month set to 2 becomes 3 March).
double with_part(const ft_Date& date, int16_t Parts::*part, int16_t value) {
    Parts p = split(date);
    p.*part = value;
    return join(p);
}

}  // namespace

void ft_Date::set_year(int16_t value) {
    days = with_part(*this, &Parts::y, value);
}
void ft_Date::set_month(int16_t value) {
    days = with_part(*this, &Parts::m, value);
}
void ft_Date::set_day(int16_t value) {
    days = with_part(*this, &Parts::d, value);
}
void ft_Date::set_hour(int16_t value) {
    days = with_part(*this, &Parts::h, value);
}
void ft_Date::set_minute(int16_t value) {
    days = with_part(*this, &Parts::i, value);
}
void ft_Date::set_second(int16_t value) {
    days = with_part(*this, &Parts::s, value);
}

void ft_Date::add(int16_t years, int16_t months, int16_t add_days, int16_t clamp) {
    // Clamping is about landing in a shorter month: a move by days alone
    // never clamps.
    if (years == 0 && months == 0) {
        // Leaves the time of day as it is, with no rounding to seconds.
        days += add_days;
        return;
    }
    Parts p = split(*this);
    // Has to be taken from the old date, before the month moves: with clamp, 28 February 1995 plus
    // one month is 31 March, while 30 January plus one month is cut to 28 February.
    bool was_month_end = p.d == dim32(p.y, p.m);
    // Summed in 32 bits, so large int16_t arguments do not wrap.
    int32_t y = p.y + years, m = p.m + months, d = p.d + add_days;
    normalise_month(y, m);
    if (clamp != 0) {
        int32_t length = dim32(y, m);
        if ((years != 0 || months != 0) && was_month_end)
            d = length;
        else if (d > length)
            d = length;
    }
    days = compose32(y, m, d, p.h, p.i, p.s);
}

int16_t ft_Date::days_in_month(int16_t year, int16_t month) {
    return static_cast<int16_t>(dim32(year, month));
}

bool ft_Date::is_month_end() const {
    Parts p = split(*this);
    return p.d == dim32(p.y, p.m);
}

void ft_Date::to_month_end() {
    Parts p = split(*this);
    // Only the day changes; the time of day goes through join with it.
    p.d = static_cast<int16_t>(dim32(p.y, p.m));
    days = join(p);
}

namespace {

void format_date(const ft_Date& date, char* out, size_t size) {
    Parts p = split(date);
    int16_t m = p.m >= 1 && p.m <= 12 ? p.m : 1;
    char name[4] = {month_names[m - 1][0], month_names[m - 1][1], month_names[m - 1][2], 0};
    if (p.h == 0 && p.i == 0 && p.s == 0)
        std::snprintf(out, size, "%02d-%3s-%04d", p.d, name, p.y);
    else
        std::snprintf(out, size, "%02d-%3s-%04d %02d:%02d:%02d", p.d, name, p.y, p.h, p.i, p.s);
}

}  // namespace

const char* ft_Date::as_text() const {
    static char text[40];
    format_date(*this, text, sizeof text);
    return text;
}

void ft_Date::print(std::ostream& out) const {
    // A buffer of its own, so printing leaves the text last returned by as_text untouched.
    char text[40];
    format_date(*this, text, sizeof text);
    out << text;
}
