#include "commandline/IcalExport.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "calendar/DateArithmetic.h"
#include "commandline/StableHash.h"
#include "commandline/icalendar/TodoMapping.h"

namespace piptub::commandline {
namespace {

bool allDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::optional<CalendarDate> validDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, year)) return std::nullopt;
  return CalendarDate{year, month, day};
}

}  // namespace

std::optional<CalendarDate> dueDateOf(std::string_view due) {
  if (due.size() != 6 || !allDigits(due)) return std::nullopt;
  const int twoDigitYear = number(due.substr(4, 2));
  const int year = twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear;
  return validDate(year, number(due.substr(0, 2)), number(due.substr(2, 2)));
}

std::optional<CalendarDate> enteredDateOf(std::string_view dated) {
  if (dated.size() != 10 || dated[2] != '-' || dated[5] != '-') return std::nullopt;
  const std::string_view month = dated.substr(0, 2), day = dated.substr(3, 2), year = dated.substr(6, 4);
  if (!allDigits(month) || !allDigits(day) || !allDigits(year) || number(year) == 0) return std::nullopt;
  return validDate(number(year), number(month), number(day));
}

std::vector<std::string> uidsOf(std::string_view workFileName, const std::vector<TaskEntry>& entries) {
  std::vector<std::string> uids;
  std::map<icalendar::EntryIdentity, int> seen;
  for (const TaskEntry& entry : entries) {
    const int occurrence = ++seen[icalendar::identityOf(entry)];
    const std::uint64_t hash = stableHash({workFileName, entry.job, entry.dated, entry.due, entry.reference});
    char text[64];
    std::snprintf(text, sizeof text, "%016llx-%d@piptub", static_cast<unsigned long long>(hash), occurrence);
    uids.emplace_back(text);
  }
  return uids;
}

std::string icalendarText(const icalendar::IcalLibrary& ical, std::string_view workFileName,
                          const std::vector<TaskEntry>& entries, std::time_t now) {
  const icalendar::Component calendar = icalendar::newCalendar(ical);
  if (!calendar) return {};
  const std::vector<std::string> uids = uidsOf(workFileName, entries);
  for (std::size_t row = 0; row < entries.size(); ++row) {
    icalendar::Component todo = icalendar::todoFromEntry(ical, entries[row], uids[row], now);
    if (!todo) return {};
    ical.addComponent(calendar.get(), todo.release());
  }
  return icalendar::textOf(ical, calendar.get());
}

}  // namespace piptub::commandline
