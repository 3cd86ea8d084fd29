#pragma once

#include <string>
#include <string_view>

namespace piptub::commandline {

// The words and exit statuses of piptub's commands, in one place.

// The name every message on the error stream starts with ("piptub: ...").
inline constexpr const char* piptubName = "piptub";

// Exit statuses. A command's status says what became of the whole request.
namespace exitStatus {
inline constexpr int done = 0;
inline constexpr int noneDue = 1;          // --due found no entry due
inline constexpr int libraryMissing = 1;   // --export-ical, --import-ical without libical
inline constexpr int someFailed = 1;       // done in part; the error stream names what was not
inline constexpr int nothingDone = 2;      // refused or failed before anything was written
}  // namespace exitStatus

// What an error code means, in the words of the man page's list of codes.
std::string_view errorMeaning(int errorCode);

// The meaning of a refusal by another copy of the program that holds the file.
inline constexpr std::string_view heldElsewhereMeaning =
    "Another copy of the program is changing the file; try again when it is done.";

// "FILE: error CODE - LOCATION: MEANING", the line of a work file that cannot
// be read or written.
std::string workFileError(std::string_view file, int errorCode, int failureLocation, std::string_view meaning);

// "OPTION needs LIBRARY (SONAME, Debian package PACKAGE), which cannot be
// loaded", for a library loaded at run time that is not there.
std::string missingLibrary(std::string_view option, std::string_view library, std::string_view soname,
                           std::string_view package);

}  // namespace piptub::commandline
