#pragma once

#include <filesystem>
#include <functional>

namespace piptub {

// Advisory locks on open files, the way copies of the program keep out of
// one another's way. They are never waited for, and they belong to an open
// descriptor, so a crash or a kill releases them at once and nothing is left
// on the disk.
enum class LockOutcome {
  held,           // the descriptor now holds the exclusive lock
  heldElsewhere,  // another open descriptor holds a lock on the file
  unsupported,    // the file system keeps no locks
};
LockOutcome tryExclusiveLock(int fd);

// The exclusive lock of a copy that is changing a file, held on a descriptor
// that the file's contents can also be read from. A save replaces the file
// by a rename, which leaves a lock on the old file behind; so after locking,
// the lock checks that the name still names the file it locked, and starts
// again when it does not.
class FileLock {
 public:
  FileLock() = default;
  // For tests: `opened` is called between each opening of the file and its
  // lock, where another copy's save may replace it.
  explicit FileLock(std::function<void()> opened) : opened_(std::move(opened)) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Opens and locks the file: 0 when the lock is held, or when the file
  // system keeps no locks (then the file is open without one); 70 when
  // another copy holds it; 53 when the file does not exist; 75 when it is no
  // regular file; another error code when it cannot be opened.
  int acquire(const std::filesystem::path& path);
  void release();
  // Whether the last acquire() failed because another copy holds the file
  // (rather than because it could not be opened).
  bool refusedByHolder() const { return refusedByHolder_; }
  // The open file, positioned at its start after acquire(); -1 when none.
  int descriptor() const { return fd_; }
  bool isLocked() const { return locked_; }

 private:
  std::function<void()> opened_;
  int fd_ = -1;
  bool locked_ = false;
  bool refusedByHolder_ = false;
};

}  // namespace piptub
