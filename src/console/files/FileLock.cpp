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

// Opened without waiting, so that a pipe under the name cannot hang the
// program; for writing where that is allowed, since some network file
// systems give an exclusive lock only to a descriptor that may write.
int openToLock(const std::filesystem::path& path) {
  constexpr int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY || errno == EISDIR))
    fd = ::open(path.c_str(), O_RDONLY | flags);
  return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
    int fd = openToLock(path);
    if (fd < 0) return openFailure(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return errors::pathFileAccess;
    }
    const LockOutcome outcome = tryExclusiveLock(fd);
    if (outcome == LockOutcome::heldElsewhere) {
      ::close(fd);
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
  return errors::permissionDenied;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = false;
}

}  // namespace piptub
