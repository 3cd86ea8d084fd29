#pragma once

#include <compare>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "icalendar/IcalLibrary.h"
#include "workfile/TaskTable.h"

// The one mapping between the entries of a work file and iCalendar to-dos
// (VTODO components, RFC 5545), both ways, for every command and service
// that exchanges entries with calendar programs and servers:
//
//   entry field        to-do property
//   job                SUMMARY
//   dated              CREATED (the start of that day in local time)
//   due                DUE (a date) when it is MMDDYY naming a date; else a
//                      "Due-Date: " line of DESCRIPTION holds the text
//   reference          a "Reference: " line of DESCRIPTION
//   comments 1-5       the lines of DESCRIPTION
//
// and beside those, each field the export derives lines from as it stands:
// X-PIPTUB-DATED (always), X-PIPTUB-DUE and X-PIPTUB-REFERENCE (when not
// empty), so that reading it back can tell them from comment lines that
// read "Reference: ..." or "Due-Date: ...", and the date entered is the same
// in every time zone; X-PIPTUB-TASK and X-PIPTUB-COMMENTS when the task or a
// comment line holds a byte below 32 (a Tab typed into the task), which
// SUMMARY and DESCRIPTION hold as spaces, and X-PIPTUB-SPARE when the spare
// field is not empty. From a to-do back to an entry the same read backwards
// (see entryFromTodo). Nothing here reads or writes files.
namespace piptub::icalendar {

// The fields that make an entry the entry it is, whatever its comments say:
// an entry with the same task, date entered, due text and reference is
// already there. Export UIDs are made from them too.
struct EntryIdentity {
  std::string job, dated, due, reference;
  auto operator<=>(const EntryIdentity&) const = default;
};
EntryIdentity identityOf(const TaskEntry& entry);

// ---- From an entry to a to-do ----

// A new VCALENDAR (the caller owns it) with VERSION 2.0 and the program's
// PRODID, for to-dos to be added to. Null when libical fails.
Component newCalendar(const IcalLibrary& ical);

// The text of an entry's DESCRIPTION, in UTF-8: its comment lines up to the
// last that is not empty, one per line, then "Reference: " and the reference when there is one, then
// "Due-Date: " and the due text as typed when it names no date.
std::string descriptionOf(const TaskEntry& entry);

// A new VTODO component for `entry` (the caller owns it): UID `uid`,
// DTSTAMP `now`, CREATED, SUMMARY, DESCRIPTION, DUE as the table above says,
// STATUS NEEDS-ACTION, and the marks of the fields as they stand. An entry whose due text is empty but which has a
// comment line "Due-Date: YYYY-MM-DD" (what a to-do due outside the years
// the due text can name leaves) gets that date as its DUE. Null when
// libical fails.
Component todoFromEntry(const IcalLibrary& ical, const TaskEntry& entry, std::string_view uid, std::time_t now);

// The text of one calendar object (RFC 4791: a VCALENDAR with VERSION,
// PRODID and this one VTODO) for `entry`, as todoFromEntry makes it: what
// a calendar server stores under one name. CR LF line ends, folded at 75
// octets. Empty when libical fails.
std::string calendarObjectText(const IcalLibrary& ical, const TaskEntry& entry, std::string_view uid, std::time_t now);

// Writes `entry` onto an existing VTODO, changing only what the entry holds
// differently from what the to-do gives (entryFromTodo with the same `now`):
// a changed task replaces SUMMARY, a changed date entered CREATED, a changed
// due date DUE (and DURATION), changed comments, reference or due text
// DESCRIPTION, whose part the entry could not show (TodoEntry::cutText) is
// kept at its end. Every other property and component (UID, priority,
// categories, alarms, other programs' X- properties, DUE's time of day while
// its date stays) is left as it is. When anything changed, DTSTAMP and
// LAST-MODIFIED become `now` and the marks are the entry's. A to-do whose
// task came from its DESCRIPTION gets that line as SUMMARY first. Returns
// whether anything changed.
bool applyEntry(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry, std::time_t now);

// ---- From a to-do to an entry ----

// What a to-do is, by its STATUS; without one, or with one the standard
// does not give to-dos (X-WAITING, vCalendar's ACCEPTED), by whether it
// has a COMPLETED time.
enum class TodoState {
  open,       // NEEDS-ACTION, IN-PROCESS; no or another STATUS without a COMPLETED time
  completed,  // COMPLETED; no or another STATUS with a COMPLETED time
  cancelled,  // CANCELLED
};
TodoState stateOf(const IcalLibrary& ical, icalcomponent* todo);

// A to-do as an entry, and what of it the entry had no room for.
struct TodoEntry {
  TaskEntry entry;
  // Whether text of the summary or the description did not fit the five
  // comment lines and was left out.
  bool cut = false;
  // The part of DESCRIPTION that was left out, in UTF-8 as the to-do has it
  // (from the first character that did not fit), for applyEntry to keep.
  std::string cutText;
  // How many of the first comment lines the mapping made from other
  // properties than DESCRIPTION: the summary's text beyond the task's 35
  // characters, then the "Due-Date: YYYY-MM-DD" line of a DUE outside the
  // years the due text can name.
  int madeLines = 0;
};

// The entry a VTODO gives, the export read backwards:
//   SUMMARY       the task, its first 35 characters (broken between words
//                 when it is longer); the rest begins the comments;
//   DUE           the due text MMDDYY when the due text names that date (the
//                 years 1980 to 2079); else no due text and a comment line
//                 "Due-Date: YYYY-MM-DD". A date-time is taken on its date in
//                 local time (UTC and TZID times are converted, floating ones
//                 taken as they are);
//   X-PIPTUB-DATED  the date entered as it stands; without it
//   CREATED       the date entered, MM-DD-YYYY in local time; without it
//                 DTSTAMP, without that the day `now` is in;
//   DESCRIPTION   the comment lines, a line longer than 51 characters broken
//                 between words; a last line "Due-Date: X" (X of up to 6
//                 characters) is the due text when there is no DUE, and a last
//                 line "Reference: X" (X of up to 10) the reference. What does
//                 not fit in the five lines is cut.
// In a to-do the export marked (X-PIPTUB-DATED), only the marks say that
// such last lines are the export's: X-PIPTUB-REFERENCE is the reference,
// X-PIPTUB-DUE the due text while DUE still gives the date it names (a DUE
// changed elsewhere wins), and a last line that reads the same as a field
// it has no mark for is a comment. The task and the comment lines are
// those of X-PIPTUB-TASK and X-PIPTUB-COMMENTS while SUMMARY and DESCRIPTION
// read the same with spaces for their bytes below 32.
// Characters as fieldTextOf makes them; line breaks inside SUMMARY become
// spaces. A to-do without SUMMARY takes its task from the first line of
// DESCRIPTION, the comments from the rest (one the export marked has an
// empty task).
TodoEntry entryFromTodo(const IcalLibrary& ical, icalcomponent* todo, std::time_t now);

}  // namespace piptub::icalendar
