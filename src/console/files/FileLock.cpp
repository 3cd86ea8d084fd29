// Exclusive advisory locks that copies of the program take before they change
// a file.

#include "console/files/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/Failure.h"
#include "console/files/HostErrors.h"

namespace piptub {

namespace {

// How often the name may turn out to name a newer file before giving up;
// each time another copy has replaced the file in the instant between our
// open and our lock.
constexpr int maxAttempts = 100;

constexpr int openFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Some network file systems give an exclusive lock only to a descriptor
// that may write. The file is opened for reading first, since a file held
// open for writing would keep its file system from being made read-only;
// only where reading cannot lock is it opened again for writing, if that is
// allowed, and locked through that.
LockOutcome lockMaybeWritable(const std::filesystem::path& path, int& fd, const struct stat& opened) {
  LockOutcome outcome = tryExclusiveLock(fd);
  if (outcome != LockOutcome::unsupported) return outcome;
  int writable = ::open(path.c_str(), O_RDWR | openFlags);
  struct stat again {};
  if (writable < 0) return outcome;
  if (::fstat(writable, &again) != 0 || !sameFile(opened, again)) {
    ::close(writable);
    return outcome;
  }
  const LockOutcome second = tryExclusiveLock(writable);
  if (second == LockOutcome::unsupported) {
    ::close(writable);
    return outcome;
  }
  ::close(fd);
  fd = writable;
  return second;
}

int openFailure(int errnoValue) { return errnoValue == ENOENT ? errors::fileNotFound : errorCodeForErrno(errnoValue); }

}  // namespace

LockOutcome tryExclusiveLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockOutcome::held;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockOutcome::heldElsewhere;
    // ENOLCK, EOPNOTSUPP and the like: this file system keeps no locks.
    return LockOutcome::unsupported;
  }
}

FileLock::~FileLock() { release(); }

int FileLock::acquire(const std::filesystem::path& path) {
  release();
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    // Opened without waiting, so that a pipe under the name cannot hang the
    // program.
    int fd = ::open(path.c_str(), O_RDONLY | openFlags);
    if (fd < 0) return openFailure(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return errors::pathFileAccess;
    }
    if (opened_) opened_();
    const LockOutcome outcome = lockMaybeWritable(path, fd, opened);
    if (outcome == LockOutcome::heldElsewhere) {
      ::close(fd);
      refusedByHolder_ = true;
      return errors::permissionDenied;
    }
    if (outcome == LockOutcome::held) {
      // A lock on a file that a save has since renamed away keeps nobody
      // out of the file now under the name.
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0) {
        int failure = errno;
        ::close(fd);
        return openFailure(failure);
      }
      if (!sameFile(opened, named)) {
        ::close(fd);
        continue;
      }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    locked_ = outcome == LockOutcome::held;
    return 0;
  }
  // Another copy keeps replacing the file: it is as busy as a held lock.
  refusedByHolder_ = true;
  return errors::permissionDenied;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = false;
  refusedByHolder_ = false;
}

}  // namespace piptub
