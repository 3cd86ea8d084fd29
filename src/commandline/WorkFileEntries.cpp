/*
 * Finds the work file a name stands for and reads it into entries, either freely or through a lock
 * the caller keeps. Both ways share one reader, which gives back all the entries or none, with an
 * error code and the step that failed. Callers first complete the user's argument with
 * workFileNameFor(), since the reader adds no extension.
 */
#include "commandline/WorkFileEntries.h"

#include <system_error>

#include "console/Failure.h"
#include "console/files/DosFileSystem.h"
#include "console/files/RecordReader.h"
#include "console/files/WholeFile.h"
#include "tasks/WorkFileDialogs.h"
#include "tasks/WorkFileRecord.h"

namespace piptub::commandline {
namespace {

std::filesystem::path workingDirectory() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  // The error_code overload does not throw, so a current directory that has been deleted leads to
  // "/" instead of ending the program.
  return error ? std::filesystem::path("/") : path;
}

}  // namespace

std::string_view bareName(std::string_view name) {
  // The last separator of either kind wins: C:\JOBS\A.DAT gives A.DAT. Only a name without one is
  // checked for a drive, so C:PLAN gives PLAN. A name that ends in a separator gives an empty
  // result.
  if (std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  else if (name.size() >= 2 && name[1] == ':')
    name.remove_prefix(2);
  return name;
}

std::string workFileNameFor(std::string_view argument) {
  if (argument.empty()) return "JOB.DAT";
  const std::string_view last = bareName(argument);
  std::string name(argument);
  // Only the last part is tested, but the whole argument is extended: my.dir/PLAN becomes
  // my.dir/PLAN.DAT. PLAN.TXT has a dot, LONGNAME1 has nine characters and jobs/ has an empty last
  // part, so these stay as they are.
  if (!last.empty() && last.size() <= maximumRootLength && last.find('.') == std::string_view::npos) name += ".DAT";
  return name;
}

namespace {

WorkFileContents readFile(std::string_view name, FileLock* hold) {
  WorkFileContents contents;
  const DosFileSystem files(workingDirectory(), workingDirectory());
  auto fail = [&](int code, int location) {
    contents.errorCode = code;
    contents.failureLocation = location;
    // The entries go but the path stays. WorkFileChange relies on this: "file not found" with a
    // path set means a new file can be made there, while a name that did not resolve leaves the
    // path empty.
    contents.entries.clear();
    return contents;
  };

  DosFileSystem::Resolved resolved = files.resolve(name);
  if (resolved.error) return fail(resolved.error, openForReadingStep);
  contents.path = resolved.path;
  std::string data;
  if (hold) {
    if (int code = hold->acquire(resolved.path)) return fail(code, openForReadingStep);
    // Reading through the lock's descriptor gives the file that is held, even if the path has come
    // to name another one since.
    if (int code = readRestOfFile(hold->descriptor(), data)) return fail(code, openForReadingStep);
  } else if (int code = readWholeFile(resolved.path, data)) {
    return fail(code, openForReadingStep);
  }

  RecordReader reader(std::move(data));
  while (!reader.atEndOfRecords()) {
    auto fields = reader.readRecord(fieldsPerRecord);
    // A record cut short fails the whole read: with 25 fields, two entries are read and then
    // dropped, so no caller can save back a shortened list.
    if (!fields) return fail(errors::inputPastEnd, readRecordStep);
    contents.entries.push_back(entryFromFields(*fields));
  }
  return contents;
}

}  // namespace

WorkFileContents readWorkFile(std::string_view name) { return readFile(name, nullptr); }

WorkFileContents readHeldWorkFile(std::string_view name, FileLock& hold) { return readFile(name, &hold); }

// The texts are literals, so the returned view stays valid for the whole run.
std::string_view errorMeaning(int errorCode) {
  switch (errorCode) {
    case errors::badFileName:
      return "A name that is not a valid file name: empty, with a drive that is not a letter, with wildcards where "
             "one file is meant, or with a part longer than 255 characters.";
    case errors::fileNotFound:
      return "The file does not exist, or no file matches the name.";
    case errors::deviceIoError:
      return "The disk itself failed while reading or writing (input/output error).";
    case errors::fileAlreadyExists:
      return "A file of that name exists already: another program made it while the new work file was written.";
    case errors::diskFull:
      return "The disk is full.";
    case errors::inputPastEnd:
      return "The work file ends in the middle of an entry: it has fewer than ten fields left.";
    case errors::badFileNameSyntax:
      return "A name the file system refuses: too long, or with bytes it cannot store.";
    case errors::permissionDenied:
      return "Permission denied: the file or its folder is protected, or the disk is read-only.";
    case errors::diskNotReady:
      return "The drive is not ready: a drive letter other than A: or C:.";
    case errors::pathFileAccess:
      return "The name is not a regular file (a folder, a device or a pipe), so it cannot be read or replaced as a "
             "work file.";
    case errors::pathNotFound:
      return "A folder on the way does not exist.";
    default:
      return "See the error codes in the man page piptub(1).";
  }
}

}  // namespace piptub::commandline
