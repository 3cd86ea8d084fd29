#include "workfile/DueTest.h"

#include <compare>

#include "workfile/TextPieces.h"

namespace piptub {
namespace {

// The date of the clock's MM-DD-YYYY.
std::optional<CalendarDate> todayDateOf(std::string_view today) {
  const auto month = digitsValue(leftPiece(today, 2)), day = digitsValue(middlePiece(today, 3, 2)),
             year = digitsValue(middlePiece(today, 6, 4));
  if (!month || !day || !year) return std::nullopt;
  return calendarDate(*year, *month, *day);
}

// Today's year against the year piece of a due text: a piece of two digits
// through the window against today's full year, any other piece as text
// against today's last two digits.
std::strong_ordering yearOrder(std::string_view today, std::string_view dueYear) {
  const auto todayYear = digitsValue(middlePiece(today, 6, 4));
  const auto twoDigits = dueYear.size() == 2 ? digitsValue(dueYear) : std::nullopt;
  if (todayYear && twoDigits) return *todayYear <=> windowedYear(*twoDigits);
  return rightPiece(today, 2) <=> dueYear;
}

}  // namespace

std::optional<CalendarDate> dueDateOf(std::string_view due) {
  if (due.size() != 6) return std::nullopt;
  const auto month = digitsValue(due.substr(0, 2)), day = digitsValue(due.substr(2, 2)),
             year = digitsValue(due.substr(4, 2));
  if (!month || !day || !year) return std::nullopt;
  return calendarDate(windowedYear(*year), *month, *day);
}

bool isDue(std::string_view due, std::string_view today) {
  if (due.empty()) return false;
  const std::optional<CalendarDate> todayDate = todayDateOf(today);
  if (const std::optional<CalendarDate> dueDate = dueDateOf(due); dueDate && todayDate) return *dueDate <= *todayDate;

  // Year first, then month, then day; the same day is due.
  const std::string_view todayMonth = leftPiece(today, 2), todayDay = middlePiece(today, 3, 2);
  const std::string_view dueMonth = leftPiece(due, 2), dueDay = middlePiece(due, 2, 2);
  const std::strong_ordering year = yearOrder(today, rightPiece(due, 2));
  if (todayMonth == dueMonth && todayDay == dueDay && year == 0) return true;
  if (year > 0) return true;
  if (year < 0) return false;
  if (todayMonth < dueMonth) return false;
  if (todayMonth > dueMonth) return true;
  return todayDay > dueDay;
}

std::string formatDue(std::string_view due) {
  std::string text(leftPiece(due, 2));
  text += '-';
  text += middlePiece(due, 2, 2);
  text += '-';
  text += rightPiece(due, 2);
  return text;
}

}  // namespace piptub
