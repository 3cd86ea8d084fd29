#pragma once

#include <string_view>
#include <vector>

#include "console/files/FileLock.h"
#include "workfile/WorkFileReading.h"

namespace piptub {

// A work file changed from the command line as the screens' Add task changes
// one: held against every other copy of the program that wants to change it
// from its reading to its save, read through the held file, and written back
// in one save that replaces the old file only once the new one is complete.
class WorkFileChange {
 public:
  // Holds and reads the work file `name` (looked up as readWorkFile does).
  // A name that names no file yet is a new work file, with no entries. A
  // copy that holds the file already refuses the change: 70 at 800, and
  // heldElsewhere() says why.
  explicit WorkFileChange(std::string_view name);
  WorkFileChange(const WorkFileChange&) = delete;
  WorkFileChange& operator=(const WorkFileChange&) = delete;

  // The entries read, or the error code and failure location of the step
  // that failed.
  const WorkFileContents& contents() const { return contents_; }
  bool heldElsewhere() const { return heldElsewhere_; }
  bool isNew() const { return isNew_; }

  // Writes `entries` as the work file: 0, or the error code of the step that
  // failed, whose location goes to `failureLocation` (735 opening the new
  // file, 745 writing it, 755 putting it in place); the old file then stays
  // as it was. A new work file never replaces a file that another program
  // made under its name meanwhile (58). The hold ends with the save.
  int save(const std::vector<TaskEntry>& entries, int& failureLocation);

 private:
  FileLock hold_;
  WorkFileContents contents_;
  bool heldElsewhere_ = false;
  bool isNew_ = false;
};

}  // namespace piptub
