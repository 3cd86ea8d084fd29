/*
 * Converts between the MM-DD-YYYY text and a CalendarDate, reading so strictly that an accepted
 * text is written back unchanged.
 */
#include "workfile/EnteredDate.h"

#include <cstdio>

#include "workfile/TextPieces.h"

namespace piptub {

std::optional<CalendarDate> enteredDateOf(std::string_view dated) {
  if (dated.size() != 10 || dated[2] != '-' || dated[5] != '-') return std::nullopt;
  const auto month = digitsValue(dated.substr(0, 2)), day = digitsValue(dated.substr(3, 2)),
             year = digitsValue(dated.substr(6, 4));
  // calendarDate checks the month and the day but not the year, so 0000 is turned away here.
  if (!month || !day || !year || *year == 0) return std::nullopt;
  return calendarDate(*year, *month, *day);
}

std::string enteredDateText(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

}  // namespace piptub
