#pragma once

#include "frame/Program.h"
#include "frame/ScreenFlow.h"
#include "workfile/WorkFileName.h"

namespace piptub {

// The start-up box: N makes a new work file, E (or Enter) opens an existing one.
Next chooseWorkFile(Program& program);

// Asks for the name of an existing work file, confirms it, counts its due
// entries and shows the main menu by its start-up entry.
Next openExistingWorkFile(Program& program);

enum class NameMode {
  newFile,  // warn when the named file exists
  select,   // no warning
};

// Asks for a work-file name, confirms it and stores it in workFileName. In
// new-file mode an existing file must be cleared with "Y"; any other answer
// leaves for the start-up sequence (a Transfer).
void askWorkFileName(Program& program, NameMode mode);

// A new work file: its name, then task entry on an empty table.
Next newWorkFile(Program& program);

}  // namespace piptub
