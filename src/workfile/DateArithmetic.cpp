#include "workfile/DateArithmetic.h"

namespace piptub {
namespace {

// Division rounded down, also for a negative dividend, so the formulas keep
// their meaning for every year a caller may pass.
constexpr std::int32_t floorDiv(std::int32_t dividend, std::int32_t divisor) {
  std::int32_t quotient = dividend / divisor;
  return (dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// The days that the months before March (31 + 28) fall short of 31 each,
// counted up to month M of 3 to 12: floor(0.4 M + 2.3), held in integers.
constexpr std::int32_t shortMonthCorrection(std::int32_t month) { return (4 * month + 23) / 10; }

// The leap days that century years do not have, for the centuries up to c:
// floor(0.75 (c + 1)).
constexpr std::int32_t centuryCorrection(std::int32_t century) { return floorDiv(3 * (century + 1), 4); }

constexpr int windowStart = 80;  // the first two-digit year of the 1900s

}  // namespace

std::int32_t dayNumber(int month, int day, int year) {
  const std::int32_t m = month;
  const std::int32_t y = year;
  const std::int32_t base = 365 * y + 31 * (m - 1) + day;
  // January and February still belong to the leap-year count of the year
  // before: the leap day comes at the end of February.
  if (m <= 2) return base + floorDiv(y - 1, 4) - centuryCorrection(floorDiv(y - 1, 100));
  return base - shortMonthCorrection(m) + floorDiv(y, 4) - centuryCorrection(floorDiv(y, 100));
}

int weekdayIndex(std::int32_t dayNumber) {
  int remainder = static_cast<int>(dayNumber % 7);
  return remainder < 0 ? remainder + 7 : remainder;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) { return monthLengths[month] + (month == 2 && isLeapYear(year) ? 1 : 0); }

int windowedYear(int twoDigitYear) { return (twoDigitYear >= windowStart ? 1900 : 2000) + twoDigitYear; }

std::optional<CalendarDate> calendarDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, year)) return std::nullopt;
  return CalendarDate{year, month, day};
}

}  // namespace piptub
