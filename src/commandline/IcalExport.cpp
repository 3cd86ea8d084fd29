/*
 * Builds the iCalendar text of a work file's entries and the UIDs that go with them. icalendarText
 * computes the UIDs for the whole list first, then adds one to-do per entry and lets libical write
 * the result. Equal entries are numbered in file order, so a UID depends on the list as well as on
 * its entry.
 */
#include "commandline/IcalExport.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "calendar/DateArithmetic.h"
#include "commandline/icalendar/TodoMapping.h"
#include "tasks/TextPieces.h"

namespace piptub::commandline {
namespace {

// FNV-1a, 64 bits: a hash that is the same on every machine and every run.
// Each piece is preceded by its length, so that "ab","c" and "a","bc" differ.
std::uint64_t stableHash(const std::vector<std::string_view>& pieces) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (std::string_view piece : pieces) {
    for (std::size_t size = piece.size(), count = 0; count < sizeof size; ++count, size >>= 8)
      add(static_cast<unsigned char>(size & 0xff));
    for (char c : piece) add(static_cast<unsigned char>(c));
  }
  return hash;
}

}  // namespace

std::optional<CalendarDate> enteredDateOf(std::string_view dated) {
  // The shape is checked before the pieces are cut: 03-07-2024 gives month 3, day 7 and year 2024.
  // Year 0 gives no date.
  if (dated.size() != 10 || dated[2] != '-' || dated[5] != '-') return std::nullopt;
  const auto month = digitsValue(dated.substr(0, 2)), day = digitsValue(dated.substr(3, 2)),
             year = digitsValue(dated.substr(6, 4));
  if (!month || !day || !year || *year == 0) return std::nullopt;
  return calendarDate(*year, *month, *day);
}

std::vector<std::string> uidsOf(std::string_view workFileName, const std::vector<TaskEntry>& entries) {
  std::vector<std::string> uids;
  std::map<icalendar::EntryIdentity, int> seen;
  for (const TaskEntry& entry : entries) {
    // Counts from 1: three equal entries end in -1, -2 and -3, so removing the first renumbers the
    // others.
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
    // release() hands the to-do over to the calendar, which frees it along with itself.
    ical.addComponent(calendar.get(), todo.release());
  }
  return icalendar::textOf(ical, calendar.get());
}

}  // namespace piptub::commandline
