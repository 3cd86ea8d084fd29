#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace piptub {

// The program speaks DOS names: an optional drive letter, "\" (or "/")
// between folders, 8.3 names typed in upper case, wildcards. This maps them
// onto the host's file system:
//   - C: is the host's root folder and the current drive, so "\" is the root
//     and a Unix path such as /home/me/jobs works as itself; a name without a
//     drive is relative to the current directory.
//   - A: is the folder the program was started in, as if it had been started
//     from a diskette in A:, so A:\OLD is its subfolder OLD.
//   - Any other letter is a drive that is not ready (71).
// Host names are case-sensitive: when no file or folder has the exact name,
// one whose name differs only in case is used (the first in byte order).
// Every method returns 0 or an error code.
class DosFileSystem {
 public:
  // `rootFolder` is the folder C:\ stands for: the host's root, except in a
  // test that must keep every name it types inside a folder of its own (the
  // current directory then lies inside it too).
  DosFileSystem(std::filesystem::path startFolder, std::filesystem::path currentDirectory,
                std::filesystem::path rootFolder = "/");

  struct Resolved {
    int error = 0;
    std::filesystem::path path;
  };
  // The host path of a file that exists or is to be created. A new name is
  // taken as typed unless a case variant of it exists already.
  Resolved resolve(std::string_view dosName) const;

  struct Listing {
    int error = 0;               // 53 when no name matched (the directory line still stands)
    std::string directoryLine;   // the current directory of the pattern's drive, e.g. "A:\"
    std::vector<std::string> slots;  // 18 columns each: root (8), ".ext" (4), "<DIR> " or 6 blanks
    std::uintmax_t bytesFree = 0;
  };
  // The names matching a pattern (DOS wildcards; a pattern ending in "\" is
  // every name in that folder), folders included, hidden names (a leading
  // dot) left out, in name order.
  Listing list(std::string_view pattern) const;

  // Deletes every file (never a folder) matching the pattern in its folder.
  // 53 when nothing matched; 70, deleting nothing, when another copy of the
  // program holds one of the files to change it (FileLock).
  int deleteFiles(std::string_view pattern) const;

  // Renames a file; never replaces one: 53 when the old name is missing, 58
  // when the new name exists, 70 when another copy of the program holds the
  // old file to change it, and both files stay as they were.
  int rename(std::string_view oldName, std::string_view newName) const;

 private:
  // A DOS name taken apart: its drive, the host folder it names (case
  // resolved) and its last component as typed.
  struct Location;
  Location locate(std::string_view dosName) const;

  // The host folders as components below "/".
  std::vector<std::string> startFolder_;
  std::vector<std::string> currentDirectory_;
  std::vector<std::string> rootFolder_;
};

}  // namespace piptub
