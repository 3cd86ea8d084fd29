#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

enum class WorkFileUse {
  read,    // the operation only reads the entries (the comments until their first "E")
  change,  // it writes the file: add, delete, a new file
};

// Empties the task table and reads the whole work file into it. An operation
// that may change the file loads it for a change: from then until it writes
// the file, or until it is abandoned or goes back to a menu, another copy of
// the program that loads the same file for a change is refused (70 at the
// load), so that neither can write over entries the other saved. Readers are
// never refused and never refuse anyone.
void loadWorkFile(Program& program, WorkFileUse use = WorkFileUse::read);

// Holds the work file that loadWorkFile() read for reading, as a load for a
// change would have held it, for an operation that decides only later to
// change it. When another copy has saved the file since the load, the
// entries in the table are no longer the file's, and writing them would
// drop that copy's work: then 70 at the load's location, and nothing is
// held (53 when the file is gone).
void holdLoadedWorkFile(Program& program);

// The steps of one writing of the work file, by the locations their failures
// carry: opening for writing, writing a record, closing.
struct WriteSteps {
  int open;
  int writeRecord;
  int close;
};

// Writes rows 1 to `rows` of `table` as the new work file, in the record
// format every operation writes. The old file is replaced only once the new
// one is complete; a failure on the way leaves it as it was. Once it is,
// other copies may change the file again.
void writeWorkFile(Program& program, const TaskTable& table, int rows, const WriteSteps& steps);

// Writes rows 1 to `rows` of the task table as the new work file, as
// saveWorkFile() does, for an operation that ends on a TerminalHangup: under
// the same hold, and with nothing shown and nothing waited for, since nobody
// may be there to answer. A save that fails leaves the old file as it was
// and is passed over for the same reason.
void saveOnHangup(Program& program, int rows);

// Writes rows 1 to entryCount - 1 as the new work file. After View and edit
// comments it goes back to the main menu; otherwise it shows
// "** F I L E   W R I T T E N **" and asks whether to run again.
Next saveWorkFile(Program& program);

}  // namespace piptub
