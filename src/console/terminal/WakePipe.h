#pragma once

namespace piptub::terminal {

// A pipe that a signal handler writes a byte to, so that a poll() on its read
// end wakes up and the signal is dealt with outside the handler.
class WakePipe {
 public:
  // Throws std::system_error when no pipe can be made.
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // To poll for POLLIN.
  int readFd() const { return readFd_; }
  // For the handler's wake().
  int writeFd() const { return writeFd_; }

  // Writes one byte to `fd` (a writeFd(), or -1 for none), with
  // async-signal-safe calls only and errno kept, for a signal handler.
  static void wake(int fd);
  // Empties the pipe; true if it held anything.
  bool takePending();

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace piptub::terminal
