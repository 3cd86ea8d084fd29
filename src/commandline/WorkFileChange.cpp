/*
 * Carries one change to a work file from reading to saving, holding an existing file against other
 * copies in between. The constructor resolves the name, acquires the hold and reads the entries,
 * leaving a failure in contents_ instead of throwing it. save() writes a replacement and lets go
 * of the hold only once that is committed.
 */
#include "commandline/WorkFileChange.h"

#include "console/Failure.h"
#include "console/files/DosFileSystem.h"
#include "console/files/RecordReader.h"
#include "console/files/ReplacementFile.h"
#include "console/files/WholeFile.h"
#include "tasks/WorkFileRecord.h"

namespace piptub::commandline {
namespace {

// The failure locations of a save, as the screens' saves have them.
constexpr int openForWritingStep = 735;
constexpr int writeRecordStep = 745;
constexpr int closeStep = 755;

}  // namespace

WorkFileChange::WorkFileChange(std::string_view name) {
  auto fail = [this](int code) {
    contents_.errorCode = code;
    contents_.failureLocation = openForReadingStep;
    contents_.entries.clear();
    hold_.release();
  };
  const DosFileSystem files(workingDirectory(), workingDirectory());
  const DosFileSystem::Resolved resolved = files.resolve(name);
  if (resolved.error) {
    fail(resolved.error);
    return;
  }
  contents_.path = resolved.path;
  if (const int code = hold_.acquire(resolved.path)) {
    // A missing file is no failure here: the entries stay empty, and isNew_ keeps save() from
    // replacing a file that another copy made meanwhile.
    if (code == errors::fileNotFound) {
      isNew_ = true;
      return;
    }
    heldElsewhere_ = hold_.refusedByHolder();
    fail(code);
    return;
  }
  // Read through the held descriptor: what is read is the file that is held.
  std::string data;
  if (const int code = readRestOfFile(hold_.descriptor(), data)) {
    fail(code);
    return;
  }
  // fail() records the opening step and drops entries already read, so the reading step is put in
  // after it.
  if (!readEntries(std::move(data), contents_.entries)) {
    fail(errors::inputPastEnd);
    contents_.failureLocation = readRecordStep;
  }
}

int WorkFileChange::save(const std::vector<TaskEntry>& entries, int& failureLocation) {
  ReplacementFile file;
  // Set ahead of each step, so that an early return leaves the step that failed.
  failureLocation = openForWritingStep;
  if (const int code =
          file.open(contents_.path, isNew_ ? ReplacementFile::Existing::keep : ReplacementFile::Existing::replace))
    return code;
  failureLocation = writeRecordStep;
  for (const TaskEntry& entry : entries)
    if (const int code = file.write(recordLine(fieldsOf(entry)))) return code;
  failureLocation = closeStep;
  if (const int code = file.commit()) return code;
  hold_.release();
  return 0;
}

}  // namespace piptub::commandline
