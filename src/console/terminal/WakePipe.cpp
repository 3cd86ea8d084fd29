/*
 * Turns events into a readable descriptor: wake() writes a byte to a pipe, and takePending()
 * empties it.
 */
#include "console/terminal/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace piptub::terminal {

WakePipe::WakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

WakePipe::~WakePipe() {
  ::close(readFd_);
  ::close(writeFd_);
}

void WakePipe::wake(int fd) {
  if (fd < 0) return;
  // A signal handler may call this between a failed call and the interrupted code's look at errno.
  int savedErrno = errno;
  char byte = 1;
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  errno = savedErrno;
}

// Several wakes count as one; O_NONBLOCK makes the last read fail instead of hanging.
bool WakePipe::takePending() {
  bool any = false;
  char buffer[64];
  while (read(readFd_, buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace piptub::terminal
