/*
 * Takes one timer through arming, re-arming and disarming, polling its descriptor to see whether a
 * firing is pending.
 */
#include "console/terminal/WallClockTimer.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

namespace piptub::terminal {
namespace {

using namespace std::chrono_literals;

// Whether the timer's descriptor is readable within `timeoutMs`.
bool fires(const WallClockTimer& timer, int timeoutMs) {
  pollfd fd{timer.fd(), POLLIN, 0};
  // The descriptor is polled but not read, so checking does not use up a firing; a timeout or a
  // poll error gives false.
  return poll(&fd, 1, timeoutMs) == 1;
}

TEST(WallClockTimer, FiresOnceArmedTimeHasComeAndNotAfterDisarm) {
  WallClockTimer timer;
  if (!timer.available()) GTEST_SKIP() << "no timerfd on this system";
  ASSERT_TRUE(timer.arm(0ms));
  EXPECT_TRUE(fires(timer, 5000)) << "a time already reached";
  ASSERT_TRUE(timer.arm(60s));
  EXPECT_FALSE(fires(timer, 0)) << "re-armed: the earlier firing is gone";
  ASSERT_TRUE(timer.arm(20ms));
  EXPECT_TRUE(fires(timer, 5000));
  timer.disarm();
  EXPECT_FALSE(fires(timer, 0)) << "disarmed";
  ASSERT_TRUE(timer.arm(20ms));
  timer.disarm();
  // Waiting 100 ms outlasts the 20 ms armed, so a firing that survived disarm() would show.
  EXPECT_FALSE(fires(timer, 100)) << "disarmed before its time";
}

}  // namespace
}  // namespace piptub::terminal
