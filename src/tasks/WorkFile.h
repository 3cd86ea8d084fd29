#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// Empties the task table and reads the whole work file into it.
void loadWorkFile(Program& program);

// The steps of one writing of the work file, by the locations their failures
// carry: opening for writing, writing a record, closing.
struct WriteSteps {
  int open;
  int writeRecord;
  int close;
};

// Writes rows 1 to `rows` of `table` as the new work file, in the record
// format every operation writes. The old file is replaced only once the new
// one is complete; a failure on the way leaves it as it was.
void writeWorkFile(Program& program, const TaskTable& table, int rows, const WriteSteps& steps);

// Writes rows 1 to entryCount - 1 as the new work file. After View and edit
// comments it goes back to the main menu; otherwise it shows
// "** F I L E   W R I T T E N **" and asks whether to run again.
Next saveWorkFile(Program& program);

}  // namespace piptub
