// The host's errno values in the program's own error codes.

#include "console/files/HostErrors.h"

#include <cerrno>

#include "console/Failure.h"

namespace piptub {


int errorCodeForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
      return errors::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return errors::permissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return errors::badFileNameSyntax;
    case EEXIST:
      return errors::fileAlreadyExists;
    // A missing folder on the way to a file being created. Callers that open
    // a file for reading tell a missing file (53) apart themselves.
    case ENOENT:
    case ENOTDIR:
      return errors::pathNotFound;
    case EIO:
      return errors::deviceIoError;
    default:
      return errors::pathFileAccess;
  }
}

}  // namespace piptub
