#include "console/terminal/ResizeSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace piptub::terminal {
namespace {

volatile sig_atomic_t wakeFd = -1;
struct sigaction previousAction {};

extern "C" void onWindowChange(int) {
  int savedErrno = errno;
  int fd = wakeFd;
  if (fd >= 0) {
    char byte = 1;
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

ResizeSignal::ResizeSignal() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  readFd_ = fds[0];
  writeFd_ = fds[1];
  wakeFd = writeFd_;

  struct sigaction action {};
  action.sa_handler = onWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousAction);
}

ResizeSignal::~ResizeSignal() {
  sigaction(SIGWINCH, &previousAction, nullptr);
  wakeFd = -1;
  ::close(readFd_);
  ::close(writeFd_);
}

bool ResizeSignal::takePending() {
  bool any = false;
  char buffer[64];
  while (read(readFd_, buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace piptub::terminal
