#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/FileLock.h"
#include "workfile/TaskTable.h"
#include "workfile/WorkFileName.h"

namespace piptub {

// A work file as the program's reader reads it: the entries in file order,
// or the error code and failure location of the step that failed.
struct WorkFileContents {
  int errorCode = 0;
  int failureLocation = 0;
  std::filesystem::path path;  // the file that was read
  std::vector<TaskEntry> entries;
};

// Reads the work file `name` (a name the program's file lookup takes: a
// drive, "\" or "/" between folders, a name that differs only in case) from
// the current directory. It only reads: it never writes the file and never
// waits for a copy of the program that is changing it.
WorkFileContents readWorkFile(std::string_view name);

// Reads the work file `name` as readWorkFile() does, but holds it with
// `hold` first, as an operation of the screen program that changes it does:
// another copy that holds it makes this 70 (hold.refusedByHolder() tells
// that case from a file that cannot be opened). What is read is the file
// that is held.
WorkFileContents readHeldWorkFile(std::string_view name, FileLock& hold);

}  // namespace piptub
