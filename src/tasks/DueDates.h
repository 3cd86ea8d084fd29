#pragma once

#include <string>
#include <string_view>

#include "frame/Program.h"
#include "tasks/TaskTable.h"

namespace piptub {

// True when the due text names today or an earlier day. The dates are
// compared piece by piece as text: two-digit year, then month, then day.
bool isDue(std::string_view due, std::string_view today);

// The display form of a due text, MM-DD-YY as typed; "--" when empty.
std::string formatDue(std::string_view due);

// Loads the work file and counts its due entries into dueCount; leaves the
// table empty.
void countDueEntries(Program& program);

// In the task list: when entry currentEntry is due, finishes its row with
// the blinking due date, counts it, sounds the alert and refreshes the
// statistics line; returns false (writing nothing) when it is not due.
bool showDueMark(Program& program);

// " FILE name CONTAINS n ENTRIES OF WHICH d ARE DUE " on row 1.
void showFileStatistics(Program& program);

}  // namespace piptub
