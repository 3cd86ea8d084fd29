#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "icalendar/CalendarReading.h"
#include "icalendar/IcalLibrary.h"
#include "icalendar/TodoMapping.h"
#include "workfile/TaskTable.h"

// One calendar object as a calendar server stores it under one name
// (RFC 4791: a VCALENDAR with one VTODO), read and written by the mapping
// by the same rules as the import: a property the mapping does not read
// never stands in the way, one it reads that cannot be read leaves the to-do
// alone, named.
namespace piptub::icalendar {

struct ObjectReading {
  enum class Kind {
    todo,         // read: `todo` and `state` hold what it is
    unreadable,   // its to-do has a property the mapping reads that cannot be read
    noTodo,       // iCalendar without a to-do (an event, a journal)
    notCalendar,  // not iCalendar at all
  };
  Kind kind = Kind::notCalendar;
  TodoEntry todo;
  TodoState state = TodoState::open;
  std::string uid;      // todo: its UID, empty when it has none
  TextProblem problem;  // unreadable, notCalendar: the line and why
};

// The first to-do of the object's text as an entry.
ObjectReading readCalendarObject(const IcalLibrary& ical, std::string_view text, std::time_t now);

// The object's text with `entry` written onto its to-do (applyEntry), every
// other property and component kept, those libical cannot read too; nothing
// when the object cannot be read as a to-do (it is then to be left as it is).
std::optional<std::string> appliedCalendarObject(const IcalLibrary& ical, std::string_view text, const TaskEntry& entry,
                                                 std::time_t now);

}  // namespace piptub::icalendar
