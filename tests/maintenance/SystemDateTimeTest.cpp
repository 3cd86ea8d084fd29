/*
 * Checks the screen that sets the system time and date, first on a headless console with an
 * adjustable clock, then against the clock of the machine. The dialog goes from YES to the time to
 * the date, and the time is set before the date is asked for, so a bad date leaves the new time in
 * place. A badly shaped text starts the screen over, while one that only the clock rejects ends at
 * the general error screen. The last test forks a child without root rights and reads its verdict
 * from the exit status.
 */
#include "maintenance/SystemDateTime.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "console/terminal/TerminalDevice.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/PseudoTerminal.h"
#include "support/WithoutRoot.h"

namespace piptub {
namespace {

// Each case on a fresh twin at 08:00:00 on 12-22-2026, the screen entered
// from the file menu in white on blue.
struct DateTimeRun {
  DateTimeRun() {
    twin.console.setColor(7, 1);
    twin.device.setNow(2026, 12, 22, 8, 0, 0);
  }
  void run() {
    EXPECT_TRUE(twin.run([&] { runScreens(program, Next{setDateTime}); }));
  }
  std::string today() { return twin.console.todayText(); }
  std::string time() { return twin.console.timeText(); }
  bool showsFileMenu() const { return twin.text(7, 31, 21) == "1 = Display Directory"; }
  // Row 14 must be blank because the time prompt appears there; the text in row 11 could still be
  // standing when the dialog is already past YES.
  bool showsYesQuestion() const {
    return twin.text(11, 17, 48) == "then type  YES  else press  <ENTER>  to exit,   " &&
           twin.rowText(14) == std::string(80, ' ');
  }

  // Declared before program, which is constructed from twin.console; members are initialised in
  // the order of declaration.
  HeadlessConsole twin;
  Program program{twin.console};
};

TEST(SetDateTimeTest, ShowsTheClockAndAsksForYes) {
  DateTimeRun run;
  run.twin.device.check([&] {
    EXPECT_EQ(run.twin.rowText(4), std::string(13, ' ') + "SYSTEM DATE : 12-22-2026       SYSTEM TIME : 08:00:00" +
                                       std::string(14, ' '));
    EXPECT_EQ(run.twin.text(10, 17, 47), "If you are sure you want to make System changes");
    EXPECT_TRUE(run.showsYesQuestion());
    EXPECT_TRUE(run.twin.coloured(11, 17, 48, 7, 1));
  });
  run.twin.device.type("YES\r").check([&] {
    EXPECT_EQ(run.twin.text(14, 17, 40), "TYPE THE NEW SYSTEM TIME AS,  HH:MM:SS  ");
  });
  run.twin.device.type("10:15\r").check([&] {
    EXPECT_EQ(run.twin.text(16, 17, 40), "TYPE THE NEW SYSTEM DATE AS,  MM-DD-YY  ");
  });
  run.twin.device.type("06-30-95\r").check([&] { EXPECT_TRUE(run.showsFileMenu()); });
  run.run();
  EXPECT_EQ(run.today(), "06-30-1995");
  EXPECT_EQ(run.time(), "10:15:00");
}

TEST(SetDateTimeTest, AnythingButYesLeavesTheClockAlone) {
  for (const char* answer : {"", "yes", "YES "}) {
    DateTimeRun run;
    run.twin.device.type(std::string(answer) + "\r").check([&] { EXPECT_TRUE(run.showsFileMenu()) << answer; });
    run.run();
    EXPECT_EQ(run.time(), "08:00:00");
  }
}

TEST(SetDateTimeTest, TimeShapes) {
  struct Case {
    const char* typed;
    const char* set;  // nullptr: refused, the screen starts over
  };
  // Hour and minute need two digits with a colon between them. Seconds may be missing or have one
  // digit, so 09:30:5 becomes 09:30:05.
  const Case cases[] = {
      {"9:30", nullptr},     {"09:3", nullptr},         {"09.30", nullptr}, {"09:30:000", nullptr},
      {"09:30", "09:30:00"}, {"09:30:00", "09:30:00"}, {"09:30:5", "09:30:05"},
  };
  for (const Case& item : cases) {
    DateTimeRun run;
    run.twin.device.type(std::string("YES\r") + item.typed + "\r").check([&] {
      if (item.set) {
        EXPECT_EQ(run.twin.text(16, 17, 28), "TYPE THE NEW SYSTEM DATE AS,") << item.typed;
        EXPECT_EQ(run.time(), item.set) << item.typed;
      } else {
        EXPECT_TRUE(run.showsYesQuestion()) << item.typed;
        EXPECT_EQ(run.time(), "08:00:00") << item.typed;
      }
    });
    run.run();
  }
}

TEST(SetDateTimeTest, DateShapes) {
  struct Case {
    const char* typed;
    const char* set;  // nullptr: refused, the screen starts over
  };
  // Two-digit years from 80 to 99 belong to the 1900s and those from 00 to 79 to the 2000s:
  // 01-01-80 gives 1980, 12-31-79 gives 2079. The months 13 and 00 count as a wrong shape and
  // start the screen over.
  const Case cases[] = {
      {"1-05-93", nullptr},    {"13-05-93", nullptr}, {"00-05-93", nullptr},   {"01-05-1993", nullptr},
      {"01/05/93", nullptr},   {"AB-05-93", nullptr}, {"01-05-93", "01-05-1993"},
      {"12-31-99", "12-31-1999"}, {"12-22-26", "12-22-2026"}, {"01-01-80", "01-01-1980"},
      {"12-31-79", "12-31-2079"}, {"01-01-00", "01-01-2000"},
  };
  for (const Case& item : cases) {
    DateTimeRun run;
    run.twin.device.type(std::string("YES\r10:00\r") + item.typed + "\r").check([&] {
      if (item.set) {
        EXPECT_TRUE(run.showsFileMenu()) << item.typed;
        EXPECT_EQ(run.today(), item.set) << item.typed;
      } else {
        // The time set before the date was asked stays set, and shows.
        EXPECT_TRUE(run.showsYesQuestion()) << item.typed;
        EXPECT_EQ(run.twin.text(4, 45, 22), "SYSTEM TIME : 10:00:00") << item.typed;
        EXPECT_EQ(run.today(), "12-22-2026") << item.typed;
      }
    });
    run.run();
    EXPECT_EQ(run.time(), "10:00:00");
  }
}

TEST(SetDateTimeTest, TextsTheClockRefusesGoToTheGeneralErrorScreen) {
  struct Case {
    const char* keys;
    int refusal;  // what the device answers when asked to set the clock
    const char* error;
    const char* time;  // the clock afterwards
  };
  // A refusal of 0 lets the device take valid times. 25:00 passes the shape test and fails at 485,
  // while 02-30-93 has a valid month but no such day and fails at 495, after 10:00 was already
  // set.
  const Case cases[] = {
      {"25:00\r", 0, " 5 - 485 ", "08:00:00"},
      {"09:61\r", 0, " 5 - 485 ", "08:00:00"},
      {"10:00\r02-30-93\r", 0, " 5 - 495 ", "10:00:00"},
      {"10:00\r 1-05-93\r", 0, " 5 - 495 ", "10:00:00"},
      {"10:00\r01-05-2X\r", 0, " 5 - 495 ", "10:00:00"},
      {"10:00\r", errors::permissionDenied, " 70 - 485 ", "08:00:00"},
  };
  for (const Case& item : cases) {
    DateTimeRun run;
    run.twin.device.refuseClockWith(item.refusal);
    const std::string error = item.error;
    run.twin.device.type(std::string("YES\r") + item.keys).check([&] {
      EXPECT_EQ(run.twin.text(10, 29, 20), "POSSIBLE ENTRY ERROR");
      EXPECT_EQ(run.twin.text(11, 29, static_cast<int>(15 + error.size())), "or TASK ERROR #" + error) << item.keys;
    });
    run.twin.device.type("\r").check([&] { EXPECT_EQ(run.twin.text(7, 31, 12), "1 = ADD TASK"); });
    run.run();
    EXPECT_EQ(run.time(), item.time) << item.keys;
    EXPECT_EQ(run.today(), "12-22-2026") << item.keys;
  }
}

// --- The refusal of a real clock to a user without the rights ---------------

// In the forked child: drops root for good, makes sure it is gone, and only
// then asks the terminal's clock to take the time it already has. Exits 0
// when the console raised 70 at the step, WithoutRoot::skipped when the rights
// could not be shed.
[[noreturn]] void setClockWithoutRights(const PseudoTerminal& pty) {
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // test process.
  if (!WithoutRoot::dropRights()) _exit(WithoutRoot::skipped);
  int code = 0;
  int location = 0;
  try {
    TerminalDevice device(pty.deviceOptions());
    ConsoleScreen console(device);
    try {
      // The step object has a name so that it lives until the clock call is done; the failure is
      // expected to carry its number, 485.
      const auto at = console.step(485);
      console.setSystemTime(console.timeText());
    } catch (const Failure& failure) {
      code = failure.errorCode();
      location = failure.failureLocation();
    }
    device.close();
  } catch (...) {
    // Status 2 stands for anything thrown other than a Failure from the clock step, and the parent
    // counts it as a failed test.
    _exit(2);
  }
  if (code == errors::permissionDenied && location == 485) _exit(0);
  std::fprintf(stderr, "the clock's refusal came as error %d at %d\n", code, location);
  _exit(1);
}

TEST(SetDateTimeTest, ARealClockRefusesAUserWithoutRightsWith70) {
  PseudoTerminal pty;
  if (!pty.opened()) GTEST_SKIP() << "no pseudo-terminal";
  // Pending output is written before the fork, or the child would hold a second copy of it.
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pty.closeMaster();
    setClockWithoutRights(pty);
  }
  // With the slave open in the child alone, the master reports a hang-up once the child is gone.
  pty.closeSlave();

  // What the child's terminal writes is read away, so its output never blocks.
  int status = 0;
  // The steady clock does not follow changes to the system time, so the limit holds even if the
  // child did set the clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      pty.closeMaster();
      FAIL() << "the child did not finish";
    }
    pollfd ready{pty.master(), POLLIN, 0};
    if (poll(&ready, 1, 20) > 0) {
      char buffer[4096];
      // After a hang-up poll returns at once and read gives 0 or less; the short sleep keeps the
      // loop from spinning until waitpid sees the end.
      if (read(pty.master(), buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  pty.closeMaster();
  // The exit status means something only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == WithoutRoot::skipped) GTEST_SKIP() << "the rights could not be dropped";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace piptub
