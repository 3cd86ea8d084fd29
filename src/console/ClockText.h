#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace piptub::clock_text {

// "MM-DD-YYYY"
std::string dateText(const std::tm& time);
// "HH:MM:SS", 24-hour clock
std::string timeText(const std::tm& time);

struct Date {
  int month, day, year;
};
struct TimeOfDay {
  int hours, minutes, seconds;
};

// Month, day and year separated by "-" or "/"; a one- or two-digit year is in
// the 1900s, a longer one is read as its first two digits times 100 plus the
// rest; anything after the year is ignored. Nothing for a text that does not
// name a date the clock can hold.
std::optional<Date> parseDate(std::string_view text);
// Hours, minutes and seconds separated by ":" or "."; minutes and seconds may
// be left off. Nothing for a text that does not name a time of day.
std::optional<TimeOfDay> parseTime(std::string_view text);

}  // namespace piptub::clock_text
