#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "icalendar/IcalLibrary.h"

namespace piptub::icalendar {

// A place in a calendar text and what is wrong or worth a word there.
struct TextProblem {
  int line = 0;         // from 1
  std::string problem;  // fit for a terminal: control characters as "?"
};

// An iCalendar text read by libical, or why it cannot be used.
struct ParsedCalendar {
  Component root;       // a VCALENDAR, or libical's XROOT around several
  int line = 0;         // when refused: the line (from 1) of the problem
  std::string problem;  // when refused: what is wrong there; empty when read
  // The to-dos left out of `root`: a property the mapping reads (DUE, or
  // the DTSTART and DURATION it comes from; CREATED, or DTSTAMP without
  // it; COMPLETED without STATUS) that libical cannot read, or a date or
  // time that does not exist. The line is that property's.
  std::vector<TextProblem> skipped;
  // Text of a to-do's SUMMARY or DESCRIPTION that is not UTF-8, or not in
  // the character set it names (what is not comes in as "?").
  std::vector<TextProblem> notes;
};

// Reads iCalendar text as calendar programs write it (RFC 5545: UTF-8, CR LF
// line ends, though LF or CR alone are taken too, and a byte-order mark
// allowed; vCalendar 1.0 with its quoted-printable values and character
// sets too). Refused whole: text that does not begin with BEGIN:VCALENDAR
// (after any blank lines), holds a NUL byte, ends inside a component or ends
// one it did not begin.
// A property nothing here reads never refuses anything, whatever its name
// or value: what libical cannot read of it is kept beside (as a property of
// the same name) for a to-do that is written back, and libical's notes
// (X-LIC-ERROR) are left out. A property the mapping reads that cannot be
// read leaves its to-do out (`skipped`). SUMMARY and DESCRIPTION keep the
// blanks at their ends (libical drops them, and a value of blanks alone
// with its property), and a backslash before a character that needs no
// escape is left out (libical makes the pair a space).
ParsedCalendar parseCalendar(const IcalLibrary& ical, std::string_view text);

// Whether a time libical read names a real date (years 1 to 9999) and, when
// it is a date-time, a real time of day: libical takes 20271345 for a date.
bool namesTime(const icaltimetype& time);

// The VTODO components of a parsed calendar (or of several in one text), in
// the order of the text. They belong to the calendar.
std::vector<icalcomponent*> todosOf(const IcalLibrary& ical, icalcomponent* root);

}  // namespace piptub::icalendar
