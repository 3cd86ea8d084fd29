#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "icalendar/IcalLibrary.h"

namespace piptub::icalendar {

// An iCalendar text read by libical, or why it cannot be used.
struct ParsedCalendar {
  Component root;       // a VCALENDAR, or libical's XROOT around several
  int line = 0;         // when refused: the line (from 1) of the problem
  std::string problem;  // when refused: what is wrong there; empty when read
};

// Reads iCalendar text (RFC 5545: UTF-8, CR LF line ends, though LF alone is
// taken too, and a byte-order mark allowed). Refused: text that does not
// begin with BEGIN:VCALENDAR, holds a NUL byte or ends inside the calendar;
// and a VTODO with a property that libical cannot read, or a DUE, CREATED
// or DTSTAMP that names no date or time. The line is where the text
// shows the problem: the first line of that property. SUMMARY and
// DESCRIPTION keep the blanks at their ends (libical drops them, and a value
// of blanks alone with its property): a field may begin or end with blanks.
ParsedCalendar parseCalendar(const IcalLibrary& ical, std::string_view text);

// Whether a time libical read names a real date (years 1 to 9999) and, when
// it is a date-time, a real time of day: libical takes 20271345 for a date.
bool namesTime(const icaltimetype& time);

// The VTODO components of a parsed calendar (or of several in one text), in
// the order of the text. They belong to the calendar.
std::vector<icalcomponent*> todosOf(const IcalLibrary& ical, icalcomponent* root);

}  // namespace piptub::icalendar
