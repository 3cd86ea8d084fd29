#pragma once

namespace piptub {

// The error code the program reports for a failure of the host's file system,
// given its errno: 61 disk full, 70 permission denied or read-only, 64 bad
// file name, 58 file already exists, 76 path not found, 53 file not found,
// 75 for any other access error.
int errorCodeForErrno(int errnoValue);

}  // namespace piptub
