/*
 * Builds the wording of error messages for the commands. The functions only return text and print
 * nothing; the caller adds the program's name and picks the stream. errorMeaning supplies the
 * usual last part of workFileError, but a caller may pass another meaning where the general one
 * does not fit.
 */
#include "commandline/Messages.h"

#include "console/Failure.h"

namespace piptub::commandline {

// The views point to string literals, so they stay valid for the whole run. A code without a case
// of its own gets the pointer to the man page, so the result is not empty.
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

// For JOB.DAT, code 70 and location 800 this gives "JOB.DAT: error 70 - 800: " followed by the
// meaning.
std::string workFileError(std::string_view file, int errorCode, int failureLocation, std::string_view meaning) {
  return std::string(file) + ": error " + std::to_string(errorCode) + " - " + std::to_string(failureLocation) + ": " +
         std::string(meaning);
}

// --import-ical, libical and libical3 give "--import-ical needs libical (SONAME, Debian package
// libical3), which cannot be loaded", with `soname` in place of SONAME.
std::string missingLibrary(std::string_view option, std::string_view library, std::string_view soname,
                           std::string_view package) {
  return std::string(option) + " needs " + std::string(library) + " (" + std::string(soname) + ", Debian package " +
         std::string(package) + "), which cannot be loaded";
}

}  // namespace piptub::commandline
