/*
 * Blocks SIGPIPE through the calling thread's signal mask, for a scope or for good.
 */
#include "console/printer/PipeSignal.h"

#include <ctime>

namespace piptub::printer {

PipeSignalHeld::PipeSignalHeld() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
}

PipeSignalHeld::~PipeSignalHeld() {
  sigset_t pending;
  sigpending(&pending);
  // If SIGPIPE was already blocked before, a pending one is left pending.
  if (sigismember(&pending, SIGPIPE) && !sigismember(&previous_, SIGPIPE)) {
    timespec none{};
    // The zero timeout makes this return at once.
    sigtimedwait(&pipe_, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void holdPipeSignalForGood() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace piptub::printer
