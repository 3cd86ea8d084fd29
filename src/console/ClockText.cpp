/*
 * Turns clock values into fixed-width text and typed text back into checked dates and times. The
 * two parsers walk the text from left to right with a shared position, which number and separator
 * move past whatever they accept. Ranges are checked only once the parts have been read, and a
 * text that fails gives no value at all.
 */
#include "console/ClockText.h"

#include <cstdio>

namespace piptub::clock_text {
namespace {

// The range of dates a PC clock holds.
constexpr int firstYear = 1980;
constexpr int lastYear = 2099;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one to maxDigits digits at position; nothing when there is no digit
// or more digits follow than allowed.
std::optional<int> number(std::string_view text, std::size_t& position, std::size_t maxDigits) {
  std::size_t start = position;
  int value = 0;
  while (position < text.size() && isDigit(text[position])) {
    // Fails on the digit after the last one allowed instead of stopping there: with maxDigits 2,
    // "123" is refused, not read as 12.
    if (position - start == maxDigits) return std::nullopt;
    value = value * 10 + (text[position] - '0');
    ++position;
  }
  if (position == start) return std::nullopt;
  return value;
}

bool separator(std::string_view text, std::size_t& position, char a, char b) {
  if (position < text.size() && (text[position] == a || text[position] == b)) {
    ++position;
    return true;
  }
  return false;
}

// The month must already be known to be 1 to 12, as it indexes the table. 2000 is a leap year,
// 2100 would not be.
int daysInMonth(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::string dateText(const std::tm& time) {
  char text[32];
  // tm counts months from 0 and years from 1900; the remainder keeps the year to four digits.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", time.tm_mon + 1, time.tm_mday,
                (time.tm_year + 1900) % 10000);
  return text;
}

std::string timeText(const std::tm& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

std::optional<Date> parseDate(std::string_view text) {
  std::size_t position = 0;
  auto month = number(text, position, 2);
  if (!month || !separator(text, position, '-', '/')) return std::nullopt;
  auto day = number(text, position, 2);
  if (!day || !separator(text, position, '-', '/')) return std::nullopt;
  std::size_t yearStart = position;
  int year = 0;
  // Stops after four digits without failing, so "19855" reads as 1985.
  while (position < text.size() && position - yearStart < 4 && isDigit(text[position]))
    year = year * 10 + (text[position++] - '0');
  std::size_t digits = position - yearStart;
  if (digits == 0) return std::nullopt;
  // "85" gives 1985, while "05" gives 1905 and is refused below as earlier than firstYear.
  if (digits <= 2) {
    year += 1900;
  } else {
    // With three digits the last one stands alone: "205" is 20 * 100 + 5, so 2005, and "198" is
    // 1908, which is out of range.
    int century = (text[yearStart] - '0') * 10 + (text[yearStart + 1] - '0');
    int rest = digits == 3 ? text[yearStart + 2] - '0'
                           : (text[yearStart + 2] - '0') * 10 + (text[yearStart + 3] - '0');
    year = century * 100 + rest;
  }
  // Has to come before the day check, which looks the month up in a table.
  if (*month < 1 || *month > 12 || year < firstYear || year > lastYear) return std::nullopt;
  if (*day < 1 || *day > daysInMonth(*month, year)) return std::nullopt;
  return Date{*month, *day, year};
}

std::optional<TimeOfDay> parseTime(std::string_view text) {
  std::size_t position = 0;
  auto hours = number(text, position, 2);
  if (!hours) return std::nullopt;
  int minutes = 0;
  int seconds = 0;
  // A separator promises another number: "9" is 09:00:00, but "9:" is refused.
  if (separator(text, position, ':', '.')) {
    auto m = number(text, position, 2);
    if (!m) return std::nullopt;
    minutes = *m;
    if (separator(text, position, ':', '.')) {
      auto s = number(text, position, 2);
      if (!s) return std::nullopt;
      seconds = *s;
    }
  }
  // Unlike a date, a time may have nothing after it, not even a space.
  if (position != text.size()) return std::nullopt;
  if (*hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return TimeOfDay{*hours, minutes, seconds};
}

}  // namespace piptub::clock_text
