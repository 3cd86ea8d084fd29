// The owner and mode of a new version of a file, where its file system keeps
// them.

#include "console/files/OwnerAndMode.h"

#include <linux/magic.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace piptub {

namespace {

int changeOwner(const OwnerAndModeCalls& calls, int fd, uid_t owner, gid_t group) {
  return calls.changeOwner ? calls.changeOwner(fd, owner, group) : ::fchown(fd, owner, group);
}

int changeMode(const OwnerAndModeCalls& calls, int fd, mode_t mode) {
  return calls.changeMode ? calls.changeMode(fd, mode) : ::fchmod(fd, mode);
}

long fileSystemType(const OwnerAndModeCalls& calls, int fd) {
  if (calls.fileSystemType) return calls.fileSystemType(fd);
  struct statfs info {};
  return ::fstatfs(fd, &info) == 0 ? static_cast<long>(info.f_type) : -1;
}

// The file systems that store no Unix modes and answer a change of one they
// cannot represent with EPERM.
bool storesNoModes(long type) {
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
    case MSDOS_SUPER_MAGIC:  // FAT, as vfat or msdos
    case EXFAT_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether the file system of `fd`, a file made with createdMode and not
// given another mode yet, holds no Unix modes: it shows permission bits
// beyond the ones the file was made with (a file system that keeps modes
// never adds any, one that makes them up from its mount options does), or
// its type is one that stores none.
bool holdsNoModes(const OwnerAndModeCalls& calls, int fd, const struct stat& now) {
  if ((now.st_mode & 07777 & ~createdMode) != 0) return true;
  return storesNoModes(fileSystemType(calls, fd));
}

// Whether a change of mode that failed with `error` only says that the file
// system cannot hold modes (see the header).
bool modeCannotBeHeld(const OwnerAndModeCalls& calls, int fd, mode_t wanted, int error) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_mode & 07777) == wanted) return true;
  // ENOTSUP is the same number as EOPNOTSUPP here.
  if (error == ENOSYS || error == EOPNOTSUPP) return true;
  if (error != EPERM) return false;
  return holdsNoModes(calls, fd, now);
}

}  // namespace

int giveOwnerAndMode(int fd, const struct stat* old, mode_t mode, const OwnerAndModeCalls& calls) {
  // The owner first, since changing it may clear set-id bits. When the
  // owner cannot be given, the group alone may still be allowed.
  if (old && changeOwner(calls, fd, old->st_uid, old->st_gid) != 0)
    (void)changeOwner(calls, fd, static_cast<uid_t>(-1), old->st_gid);
  if (changeMode(calls, fd, mode) == 0) return 0;
  const int error = errno;
  return modeCannotBeHeld(calls, fd, mode, error) ? 0 : error;
}

bool writeRefusedForSpace(int fd, const OwnerAndModeCalls& calls) {
  struct stat now {};
  struct statvfs space {};
  if (::fstat(fd, &now) != 0 || !holdsNoModes(calls, fd, now)) return false;
  return ::fstatvfs(fd, &space) == 0 && space.f_bavail == 0;
}

}  // namespace piptub
