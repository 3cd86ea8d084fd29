#pragma once

#include "commandline/CommandLine.h"

namespace piptub::commandline {

// piptub --sync URL [FILE]: brings the work file and the CalDAV calendar
// collection URL into step and prints one line of what it did. The work file
// is held from its reading to its writing, as the screen program holds it
// for a change, and written once, crash-safe (WorkFileChange.h); the state
// of the sync (see sync/SyncState.h) is written after it. Exit status 0 when both sides are
// in step, 1 when some items could not be written (each named on the error
// stream), 2 when nothing could be done.
int runCalendarSync(const Request& request, Context& context);

}  // namespace piptub::commandline
