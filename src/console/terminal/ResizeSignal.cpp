/*
 * Passes SIGWINCH to a WakePipe through a file-wide descriptor, because a signal handler is given
 * no object.
 */
#include "console/terminal/ResizeSignal.h"

#include <signal.h>

namespace piptub::terminal {
namespace {

volatile sig_atomic_t wakeFd = -1;
struct sigaction previousAction {};

extern "C" void onWindowChange(int) { WakePipe::wake(wakeFd); }

}  // namespace

ResizeSignal::ResizeSignal() {
  // Set before the handler that reads it is installed.
  wakeFd = pipe_.writeFd();

  struct sigaction action {};
  action.sa_handler = onWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousAction);
}

ResizeSignal::~ResizeSignal() {
  // Restored first, so onWindowChange no longer needs wakeFd.
  sigaction(SIGWINCH, &previousAction, nullptr);
  wakeFd = -1;
}

}  // namespace piptub::terminal
