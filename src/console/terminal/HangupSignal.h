#pragma once

#include "console/terminal/WakePipe.h"

namespace piptub::terminal {

// Turns SIGHUP and SIGTERM into a hang-up that the program sees at its next
// wait, instead of an end in the middle of what it is doing. The handler
// notes the first of them and writes a byte to a pipe that every wait of the
// terminal device polls; the device then raises TerminalHangup, the program
// unwinds (an operation on the way may keep what the user entered), and
// endBySignal() ends it by the signal it got. Signals after the first change
// nothing, so none of them cuts short a save under way.
//
// Made after TerminalRestore, it takes over that one's handlers for these two
// signals and hands the signal back to it at the end, which then ends the
// process as it would have at once (the caller has put the terminal right by
// then, where no second signal cuts that short). Signals the caller ignores
// (nohup) stay ignored. One may exist at a time; the handlers before it come
// back when it goes.
class HangupSignal {
 public:
  HangupSignal();
  ~HangupSignal();
  HangupSignal(const HangupSignal&) = delete;
  HangupSignal& operator=(const HangupSignal&) = delete;

  // The read end, to poll for POLLIN: readable once a signal has come.
  int fd() const { return pipe_.readFd(); }
  // SIGHUP or SIGTERM, whichever came first, or 0 while neither has.
  int received() const;

  // The terminal went away without a signal (its input reads end of file
  // or fails): taken as the SIGHUP a hang-up sends, unless a signal came
  // first, so that the end is the same. Where SIGHUP is ignored, endBySignal
  // then returns.
  void takeAsHangup();

  // When a signal has come, ends the process by it: the handler that was
  // there before this one (or the default action) takes it as it would have
  // at once. Returns when none has come, or when that handler returns.
  void endBySignal();

 private:
  WakePipe pipe_;
};

}  // namespace piptub::terminal
