#include "console/files/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/Failure.h"
#include "console/files/HostErrors.h"

namespace piptub {

int readRestOfFile(int fd, std::string& data) {
  data.clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errorCodeForErrno(errno);
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

int readWholeFile(const std::filesystem::path& path, std::string& data) {
  // Opened without waiting, so that a name which turns out to be a pipe or a
  // device cannot hang the program; only regular files are read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? errors::fileNotFound : errorCodeForErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return errors::pathFileAccess;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int code = readRestOfFile(fd, data);
  ::close(fd);
  return code;
}

}  // namespace piptub
