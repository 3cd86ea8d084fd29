/*
 * Finds a work file by name, reads its bytes in one go and splits them into entries. Both public
 * readers share readFile, where the hold pointer decides whether the file is locked first. A
 * failed step comes back as a code and a location in the contents.
 */
#include "workfile/WorkFileReading.h"

#include <system_error>

#include "console/Failure.h"
#include "console/files/DosFileSystem.h"
#include "console/files/RecordReader.h"
#include "console/files/WholeFile.h"
#include "workfile/WorkFileRecord.h"

namespace piptub {
namespace {

std::filesystem::path workingDirectory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::filesystem::path("/") : path;
}


WorkFileContents readFile(std::string_view name, FileLock* hold) {
  WorkFileContents contents;
  const DosFileSystem files(workingDirectory(), workingDirectory());
  auto fail = [&](int code, int location) {
    contents.errorCode = code;
    contents.failureLocation = location;
    // Entries read before the failure are dropped, so a caller never gets part of a file. The path
    // stays if it was resolved, which lets WorkFileChange recognise a name that has no file yet.
    contents.entries.clear();
    return contents;
  };

  DosFileSystem::Resolved resolved = files.resolve(name);
  if (resolved.error) return fail(resolved.error, openForReadingStep);
  contents.path = resolved.path;
  std::string data;
  if (hold) {
    // The hold comes before the reading, and the data is read through the held descriptor, so the
    // entries belong to the very file that is locked.
    if (int code = hold->acquire(resolved.path)) return fail(code, openForReadingStep);
    if (int code = readRestOfFile(hold->descriptor(), data)) return fail(code, openForReadingStep);
  } else if (int code = readWholeFile(resolved.path, data)) {
    return fail(code, openForReadingStep);
  }

  RecordReader reader(std::move(data));
  while (!reader.atEndOfRecords()) {
    auto fields = reader.readRecord(fieldsPerRecord);
    if (!fields) return fail(errors::inputPastEnd, readRecordStep);
    contents.entries.push_back(entryFromFields(*fields));
  }
  return contents;
}

}  // namespace

WorkFileContents readWorkFile(std::string_view name) { return readFile(name, nullptr); }

WorkFileContents readHeldWorkFile(std::string_view name, FileLock& hold) { return readFile(name, &hold); }

}  // namespace piptub
