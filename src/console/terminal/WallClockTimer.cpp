#include "console/terminal/WallClockTimer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace piptub::terminal {

WallClockTimer::WallClockTimer() { fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC); }

WallClockTimer::~WallClockTimer() {
  if (fd_ >= 0) ::close(fd_);
}

bool WallClockTimer::arm(std::chrono::milliseconds wait) {
  if (fd_ < 0) return false;
  disarm();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nanoseconds = now.tv_nsec + wait.count() % 1000 * 1'000'000;
  itimerspec at{};
  at.it_value.tv_sec = now.tv_sec + static_cast<time_t>(wait.count() / 1000 + nanoseconds / 1'000'000'000);
  at.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
  // An absolute time, cancelled when the clock is set: the read then fails
  // with ECANCELED, but the descriptor is readable all the same.
  return timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) == 0;
}

void WallClockTimer::disarm() {
  if (fd_ < 0) return;
  itimerspec off{};
  timerfd_settime(fd_, 0, &off, nullptr);
  std::uint64_t expirations = 0;
  [[maybe_unused]] ssize_t count = read(fd_, &expirations, sizeof expirations);
}

}  // namespace piptub::terminal
