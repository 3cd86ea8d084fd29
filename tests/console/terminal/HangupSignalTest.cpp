// SIGHUP and SIGTERM noted instead of ending the program at once: a second
// signal changes nothing, the terminal device raises the hang-up at its next
// wait, and the first signal ends the process in the end. Each case runs in a
// child that the signal may end.

#include "console/terminal/HangupSignal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "console/terminal/TerminalDevice.h"
#include "console/terminal/TerminalRestore.h"
#include "support/PseudoTerminal.h"

namespace piptub::terminal {
namespace {

using namespace std::chrono_literals;

// Runs `body` in a child and returns its wait status. The body ends the
// child with _exit(0) when all went well and with another code at the first
// check that failed, unless a signal ends it first.
int inChild(const std::function<void()>& body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

void require(bool ok, int code) {
  if (!ok) _exit(code);
}

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

TEST(HangupSignal, TheFirstSignalIsNotedLaterOnesChangeNothingAndItEndsTheProcessAtTheEnd) {
  for (int first : {SIGHUP, SIGTERM}) {
    const int second = first == SIGHUP ? SIGTERM : SIGHUP;
    SCOPED_TRACE(strsignal(first));
    const int status = inChild([&] {
      HangupSignal hangup;
      require(hangup.received() == 0 && !readable(hangup.fd()), 10);
      raise(first);
      require(hangup.received() == first && readable(hangup.fd()), 11);
      for (int i = 0; i < 100; ++i) raise(i % 2 ? first : second);
      require(hangup.received() == first, 12);
      hangup.endBySignal();
      _exit(13);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), first);
  }
}

TEST(HangupSignal, IgnoredSignalsStayIgnoredAndTheHandlersBeforeComeBack) {
  int status = inChild([] {
    signal(SIGHUP, SIG_IGN);
    {
      HangupSignal hangup;
      raise(SIGHUP);
      require(hangup.received() == 0, 10);
      hangup.endBySignal();  // nothing came: it returns
    }
    raise(SIGHUP);  // still ignored
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  status = inChild([] {
    { HangupSignal hangup; }
    raise(SIGTERM);  // the default action again
    _exit(10);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Once the signal has come, every wait of the device raises the hang-up, even
// with keys typed ahead, and TerminalRestore still puts the terminal right
// when the signal ends the process.
TEST(HangupSignal, TheTerminalDeviceRaisesItAtItsNextWaitBeforeKeysTypedAhead) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.opened());
  // Typed before the program starts; the device's output is small enough to
  // fit the pty's buffer unread.
  ASSERT_EQ(write(pty.master(), "abc", 3), 3);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  const int status = inChild([&] {
    pty.closeMaster();
    setenv("LC_ALL", "C.UTF-8", 1);
    TerminalRestore restore(pty.slave());
    HangupSignal hangup;
    TerminalOptions options = pty.deviceOptions();
    options.hangupSignal = &hangup;
    TerminalDevice device(std::move(options));
    require(device.pollKey(2000ms) == "a", 10);  // "b" and "c" wait in the device
    raise(SIGTERM);
    for (int i = 0; i < 3; ++i) {
      bool raised = false;
      try {
        if (i == 0) device.pollKey(std::nullopt);
        if (i == 1) device.waitingKey();
        if (i == 2) device.pause(1000ms);
      } catch (const TerminalHangup&) {
        raised = true;
      }
      require(raised, 11 + i);
    }
    hangup.endBySignal();
    _exit(20);
  });
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  pty.closeSlave();
  pty.closeMaster();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
}  // namespace piptub::terminal
