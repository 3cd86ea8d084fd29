#pragma once

#include "commandline/CommandLine.h"

namespace piptub::commandline {

// piptub's commands on a work file; all but the last two only read it:
//   --list          the printed task list's lines; status 0;
//   --due           the lines of the entries due, overdue ones too; 0, or 1 when none is;
//   --export-ical   one iCalendar object with a VTODO per entry; 0, or 1
//                   when libical cannot be loaded;
//   --import-ical   adds the open to-dos of an iCalendar file (IcalImport.h);
//   --sync          brings it and a calendar collection into step (CalendarSync.h).
// A work file that cannot be read gives one line on the error stream (the
// error code, the failure location and what the code means) and status 2.
int runWorkFileCommand(const Request& request, Context& context);

}  // namespace piptub::commandline
