#pragma once

#include "console/terminal/WakePipe.h"

namespace piptub::terminal {

// Turns SIGWINCH into a byte on a pipe, so that the poll that waits for keys
// wakes up when the terminal changes size and the resize is handled outside
// the signal handler. One may exist at a time; the previous handler comes back
// when it goes.
class ResizeSignal {
 public:
  ResizeSignal();
  ~ResizeSignal();
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // The read end, to poll for POLLIN.
  int fd() const { return pipe_.readFd(); }
  // Empties the pipe; true if the size changed since the last call.
  bool takePending() { return pipe_.takePending(); }

 private:
  WakePipe pipe_;
};

}  // namespace piptub::terminal
