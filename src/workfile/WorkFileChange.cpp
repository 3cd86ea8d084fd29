#include "workfile/WorkFileChange.h"

#include "console/Failure.h"
#include "console/files/RecordReader.h"
#include "console/files/ReplacementFile.h"
#include "workfile/WorkFileRecord.h"

namespace piptub {
namespace {

// The failure locations of a save, as the screens' saves have them.
constexpr int openForWritingStep = 735;
constexpr int writeRecordStep = 745;
constexpr int closeStep = 755;

}  // namespace

WorkFileChange::WorkFileChange(std::string_view name) : contents_(readHeldWorkFile(name, hold_)) {
  if (contents_.errorCode == errors::fileNotFound && !contents_.path.empty()) {
    // Nothing under the name yet: the change makes a new work file.
    contents_.errorCode = 0;
    contents_.failureLocation = 0;
    isNew_ = true;
  }
  heldElsewhere_ = contents_.errorCode && hold_.refusedByHolder();
}

int WorkFileChange::save(const std::vector<TaskEntry>& entries, int& failureLocation) {
  ReplacementFile file;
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

}  // namespace piptub
