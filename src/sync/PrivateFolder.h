#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace piptub::sync {

// A folder only its user can touch, and the files in it, which only the user
// can read: the sync's state. The folder is made 0700 when missing (its
// parents too), whatever the umask; one that is a symbolic link, is not the
// user's, or that others can write in is refused, since whoever can change
// it could make the sync write where it should not or read back a state of
// their own. Files are opened in it by name (openat) without following a
// symbolic link, and written 0600 through a temporary beside them, flushed
// to the disk and renamed over them.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  // Opens (and makes) the folder; empty, or why it is refused or cannot be
  // made, for people.
  std::string open(const std::filesystem::path& path);

  enum class Read { read, missing, refused, failed };
  // Reads the file `name` into `data`. `problem` says why it was refused (a
  // symbolic link, another user's, writable by others, no regular file) or
  // could not be read.
  Read read(const std::string& name, std::string& data, std::string& problem) const;

  // Replaces the file `name` by `data` (0600); 0 or an error code (61 disk
  // full, 70 permission denied, ...).
  int write(const std::string& name, std::string_view data) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace piptub::sync
