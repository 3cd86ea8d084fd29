#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "icalendar/IcalLibrary.h"
#include "workfile/TaskTable.h"

namespace piptub::icalendar {

// The UID of each entry: a hash of the work file's name and of the fields
// that stay as they are once an entry is made (task, date entered, due date,
// reference), with the count of equal entries before it, so that two equal
// entries get two UIDs. Replacing an entry's comments keeps its UID.
std::vector<std::string> uidsOf(std::string_view workFileName, const std::vector<TaskEntry>& entries);

// One iCalendar object (RFC 5545) with a VTODO per entry, in file order, each
// as the mapping of entries to to-dos makes it (icalendar/TodoMapping.h),
// written by libical: CR LF line ends, UTF-8, text escaped, long lines folded
// at 75 octets. `now` is the DTSTAMP. Empty when libical fails.
std::string icalendarText(const IcalLibrary& ical, std::string_view workFileName, const std::vector<TaskEntry>& entries,
                          std::time_t now);

}  // namespace piptub::icalendar
