/*
 * Builds one calendar from the entries of a work file. The UIDs are made for the whole list first,
 * since telling equal entries apart takes a count over all of them; each to-do then takes the UID
 * at its own row. A component that cannot be made ends the work with an empty text, so a caller
 * never gets part of a calendar.
 */
#include "icalendar/CalendarWriting.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "icalendar/TodoMapping.h"
#include "workfile/StableHash.h"

namespace piptub::icalendar {

std::vector<std::string> uidsOf(std::string_view workFileName, const std::vector<TaskEntry>& entries) {
  std::vector<std::string> uids;
  std::map<EntryIdentity, int> seen;
  for (const TaskEntry& entry : entries) {
    // A new key counts from 0, so of two equal entries the first ends in "-1@piptub" and the
    // second in "-2@piptub". Their order in the file decides which is which.
    const int occurrence = ++seen[identityOf(entry)];
    const std::uint64_t hash = stableHash({workFileName, entry.job, entry.dated, entry.due, entry.reference});
    char text[64];
    std::snprintf(text, sizeof text, "%016llx-%d@piptub", static_cast<unsigned long long>(hash), occurrence);
    uids.emplace_back(text);
  }
  return uids;
}

std::string icalendarText(const IcalLibrary& ical, std::string_view workFileName,
                          const std::vector<TaskEntry>& entries, std::time_t now) {
  const Component calendar = newCalendar(ical);
  if (!calendar) return {};
  const std::vector<std::string> uids = uidsOf(workFileName, entries);
  for (std::size_t row = 0; row < entries.size(); ++row) {
    Component todo = todoFromEntry(ical, entries[row], uids[row], now);
    if (!todo) return {};
    // The calendar owns the to-do from here on and frees it with itself; without release() it
    // would be freed twice.
    ical.addComponent(calendar.get(), todo.release());
  }
  return textOf(ical, calendar.get());
}

}  // namespace piptub::icalendar
