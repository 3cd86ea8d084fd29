#pragma once

#include <signal.h>

namespace piptub::printer {

// libcups writes to its socket; a server that went away must not end the
// program with SIGPIPE. The signal is held while libcups runs, and one that
// came meanwhile is taken before it is let through again.
class PipeSignalHeld {
 public:
  PipeSignalHeld();
  ~PipeSignalHeld();
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

// Holds SIGPIPE on the calling thread for the rest of its life.
void holdPipeSignalForGood();

}  // namespace piptub::printer
