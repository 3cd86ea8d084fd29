#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace piptub {

// Gregorian calendar arithmetic in whole numbers for the monthly calendar.
// A date is a month 1 to 12, a day 1 to 31 and the full year (1993, never
// 93); the formulas hold for the years 1 to 32767.

// The one constant list of the months: the twelve lengths, January first
// (February as 28; the leap day is added by rule), then the twelve names.
struct MonthList {
  std::array<int, 12> lengths;
  std::array<std::string_view, 12> names;
};
inline constexpr MonthList monthList{
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
};

// A read-only view of one half of the list, indexed by month 1 to 12.
template <typename T>
class MonthTable {
 public:
  constexpr explicit MonthTable(const std::array<T, 12>& entries) : entries_(entries) {}
  constexpr const T& operator[](int month) const { return entries_[static_cast<std::size_t>(month - 1)]; }

 private:
  const std::array<T, 12>& entries_;
};
inline constexpr MonthTable<int> monthLengths{monthList.lengths};
inline constexpr MonthTable<std::string_view> monthNames{monthList.names};

// A count of days that grows by exactly one from each date to the next:
// 365 days a year and 31 a month, corrected for the short months, the leap
// years and the century years. For years up to 32767 it stays below
// 12,000,000.
std::int32_t dayNumber(int month, int day, int year);

// The weekday of a day number: 0 Saturday, 1 Sunday, ... 6 Friday.
int weekdayIndex(std::int32_t dayNumber);

// Divisible by 4 and not by 100, or divisible by 400.
bool isLeapYear(int year);

// 28 to 31: the month's length, with February's leap day where the year has one.
int daysInMonth(int month, int year);

// The full year of a two-digit year: 80 to 99 are 1980 to 1999, 00 to 79
// are 2000 to 2079. Due dates and the date screen's MM-DD-YY both read a
// two-digit year so.
int windowedYear(int twoDigitYear);

// A day of the calendar with its full year; dates order as the days follow
// one another.
struct CalendarDate {
  int year, month, day;
  auto operator<=>(const CalendarDate&) const = default;
};

// The date of this year, month and day, when the month is 1 to 12 and the
// day one the month has.
std::optional<CalendarDate> calendarDate(int year, int month, int day);

}  // namespace piptub
