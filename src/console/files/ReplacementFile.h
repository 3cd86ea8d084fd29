#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace piptub {

// A new version of a file, written beside it under a temporary name and put
// in its place only when complete: commit() flushes it to the disk, gives it
// the old file's permissions and renames it over the old file. Until then, and
// whenever anything fails, the old file stays exactly as it was. A file that
// is not committed is removed. Methods return 0 or the error code of the
// failure (61 disk full, 70 permission denied, 76 path not found, ...).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  int open(const std::filesystem::path& target);
  int write(std::string_view bytes);
  int commit();
  void discard();
  bool isOpen() const;

 private:
  // Writes out what is buffered; 0 or an error code.
  int flush();
  // Drops the temporary file after a failure and remembers the code, which
  // write() and commit() then keep returning.
  int fail(int code);

  std::filesystem::path target_;     // the file replaced: a symbolic link's final target
  std::filesystem::path temporary_;  // the new version, until it is renamed over target_
  int fd_ = -1;
  std::string buffer_;
  int failure_ = 0;
};

}  // namespace piptub
