/*
 * Tries a single rename first and turns to linking and unlinking only on EINVAL or ENOSYS; any
 * other failure, EEXIST included, is returned at once.
 */
#include "console/files/MoveWithoutReplacing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

namespace piptub {

int moveWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(fromFolder, from, toFolder, to, 0) != 0) return errno;
  if (::unlinkat(fromFolder, from, 0) != 0) {
    // Saved first, since the cleanup below may overwrite errno.
    const int failure = errno;
    ::unlinkat(toFolder, to, 0);
    return failure;
  }
  return 0;
}

}  // namespace piptub
