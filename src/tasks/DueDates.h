#pragma once

#include "frame/Program.h"
#include "workfile/DueTest.h"

namespace piptub {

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
