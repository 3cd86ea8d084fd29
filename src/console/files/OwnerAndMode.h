#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

namespace piptub {

// The mode a new version of a file is created with, before it is given the
// mode of the file it replaces: private to its maker.
inline constexpr mode_t createdMode = 0600;

// The calls that give a new file its owner and mode and tell its file
// system's type. Each answers as the system call does (0, or -1 with errno
// set); an empty one is the host's own (fchown, fchmod, fstatfs's f_type).
// Tests put in calls that refuse the way a file system without Unix owners
// and modes does.
struct OwnerAndModeCalls {
  std::function<int(int fd, uid_t owner, gid_t group)> changeOwner;
  std::function<int(int fd, mode_t mode)> changeMode;
  std::function<long(int fd)> fileSystemType;
};

// Gives `fd`, a file just created with createdMode, the owner and group of
// `old` (when it replaces a file) and then `mode`, as far as its file system
// keeps them. Returns 0, or the errno of a refusal that must stop the save.
//
// An owner is kept where it can be given: a user who is not root cannot give
// a file away, and a file system without owners has none to give, so a
// failure leaves the file ours, as when it is made anew.
//
// A mode is another matter, since it decides who may read the file. A
// failure of fchmod is taken for a file system that cannot hold modes, and
// the save goes on without them, only when
//   - the file has the wanted mode already (nothing is lost), or
//   - the answer is ENOSYS or EOPNOTSUPP: the file system has no such
//     operation (FAT through FUSE, for one), or
//   - the answer is EPERM and either the file system's type is one that
//     stores no Unix modes (FAT, exFAT, SMB and CIFS), or the new file shows
//     permission bits beyond the ones it was created with: a file system
//     that keeps modes never adds any, one that makes them up from its mount
//     options does.
// On a file system that keeps modes, the owner of a file may always change
// its mode, and the new file is ours: EPERM there is a deliberate refusal (a
// security module, say), and it stops the save like any other error.
int giveOwnerAndMode(int fd, const struct stat* old, mode_t mode, const OwnerAndModeCalls& calls);

// Whether a write to `fd`, a file made with createdMode and not given its
// mode yet, that failed with EPERM ran into a full disk. A file system
// without Unix modes may answer a write past its space so (FAT through
// FUSE, for one, does); it is taken for a full disk there when the file
// system has no block left (fstatvfs). Anywhere else EPERM stays a refusal.
bool writeRefusedForSpace(int fd, const OwnerAndModeCalls& calls);

}  // namespace piptub
