#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "console/files/OwnerAndMode.h"

namespace piptub {

// A new version of a file, written beside it and put in its place only when
// complete: commit() flushes it to the disk, gives it the old file's owner
// and permissions (where the file system keeps them: see OwnerAndMode.h),
// names it and renames it over the old file. Until then, and
// whenever anything fails, the old file stays exactly as it was. A file that
// is not committed is removed. Methods return 0 or the error code of the
// failure (61 disk full, 70 permission denied, 76 path not found, ...).
//
// The new version is an unnamed file until it is complete, so a kill while
// it is written leaves nothing behind. Where the file system has no unnamed
// files it is a hidden named one from the start. A kill after the naming can
// still leave a named copy; every open() removes such leftovers of its
// target, except the ones a running replacement holds (each keeps a lock on
// its own temporary file for as long as it lives).
class ReplacementFile {
 public:
  // The moments of a replacement, in order, for tests that stop one there.
  enum class Stage {
    created,  // the temporary file exists, empty
    writing,  // part of the contents has been written out to it
    synced,   // all of it is on the disk, not yet named
    named,    // it has its temporary name in the folder
    renamed,  // it has replaced the old file
  };
  struct Options {
    // False: a named temporary from the start, as on a file system without
    // unnamed files.
    bool unnamedTemporary = true;
    // Called as each stage is reached.
    std::function<void(Stage)> reached;
    // How the new version gets its owner and mode.
    OwnerAndModeCalls ownerAndMode;
  };

  ReplacementFile() = default;
  explicit ReplacementFile(Options options) : options_(std::move(options)) {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // What a file found under the target name at commit() means.
  enum class Existing {
    replace,  // the old version, to be replaced
    keep,     // somebody else's file: it stays, and the commit fails with 58
  };
  int open(const std::filesystem::path& target, Existing existing = Existing::replace);
  int write(std::string_view bytes);
  int commit();
  void discard();
  bool isOpen() const;

 private:
  // Makes the temporary file in folder_: 0 or an error code.
  int createUnnamed();
  int createNamed();
  // Gives the unnamed temporary its name in the folder.
  int name();
  // Writes out what is buffered; 0 or an error code.
  int flush();
  // Drops the temporary file after a failure and remembers the code, which
  // write() and commit() then keep returning.
  int fail(int code);
  void reach(Stage stage) const;

  Options options_;
  Existing existing_ = Existing::replace;
  std::filesystem::path target_;     // the file replaced: a symbolic link's final target
  std::filesystem::path folder_;     // the folder it is in
  std::string prefix_;               // ".<name>.", the start of its temporaries' names
  std::filesystem::path temporary_;  // the named temporary, until it is renamed over target_
  int fd_ = -1;
  std::string buffer_;
  int failure_ = 0;
};

}  // namespace piptub
