#pragma once

#include "commandline/CommandLine.h"

namespace piptub::commandline {

// piptub --import-ical ICS [FILE]: adds the open to-dos of an iCalendar file
// (ICS, "-" for standard input) that the work file FILE does not hold yet,
// at its end in the order of the ICS, each made an entry by the mapping of
// icalendar/TodoMapping.h. Completed and cancelled to-dos are left out; a
// to-do whose entry is there already (same task, date entered, due text and
// reference; as many times as the file holds it) is not added again. The
// work file is held and saved as Add task holds and saves it; a FILE that
// does not exist is made. Prints one line, such as
//   JOB.DAT: 3 to-dos added, 2 already there, 1 completed left out
// with how many were cancelled, cut to fit and left out as unreadable where
// there are any, and returns 0, or 1 when a to-do was left out as unreadable
// (each is named on the error stream with its line and why; the rest comes
// in). Text that is not UTF-8 is named there too. Writes nothing and returns 2, with one line on the error
// stream, when the ICS cannot be read or is refused (its line and why),
// when another copy holds the work file (70 - 800), when the file would
// pass 500 entries, or when the work file cannot be read or saved; returns
// 1 when libical cannot be loaded.
int importIcal(const Request& request, Context& context);

}  // namespace piptub::commandline
