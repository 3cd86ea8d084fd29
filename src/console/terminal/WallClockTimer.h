#pragma once

#include <chrono>

namespace piptub::terminal {

// A timer on the wall clock, for a wait that ends when a clock on screen
// changes: it fires when the clock reaches the time, however the machine
// got there (a suspend in between, a clock put forward), and also as soon
// as the clock is set, so that the screen reads its clock afresh. A wait on
// poll() alone counts time that the machine runs and may come late then.
// Where the system has no such timer, available() is false.
class WallClockTimer {
 public:
  WallClockTimer();
  ~WallClockTimer();
  WallClockTimer(const WallClockTimer&) = delete;
  WallClockTimer& operator=(const WallClockTimer&) = delete;

  bool available() const { return fd_ >= 0; }
  // The descriptor, to poll for POLLIN: readable once the timer has fired.
  int fd() const { return fd_; }
  // Arms the timer to fire `wait` from now on the wall clock; false when it
  // cannot be armed.
  bool arm(std::chrono::milliseconds wait);
  // Stops it and takes back a firing not yet seen.
  void disarm();

 private:
  int fd_ = -1;
};

}  // namespace piptub::terminal
