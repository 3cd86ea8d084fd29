// tub-info on a real terminal: drawn in a private tmux server, ended by a key
// or a signal, with the terminal checked afterwards.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "PaneChecks.h"
#include "ShellScript.h"
#include "support/TempFolder.h"
#include "TmuxSession.h"

namespace piptub::e2e {
namespace {

constexpr const char* tubInfo = TUB_INFO_PATH;

void expectTubInfoScreen(const TmuxSession& tmux) {
  auto screen = tmux.styledScreen();
  const StyledRow& heading = screen[2];
  EXPECT_EQ(textOf(heading, 28, 21), " PIP-TUB INFORMATION.");
  expectStyle(heading, 28, 4, black, cyan, false, "heading ' PIP'");
  expectStyle(heading, 32, 1, brightWhite, cyan, true, "blinking hyphen");
  expectStyle(heading, 33, 16, black, cyan, false, "heading 'TUB INFORMATION.'");

  EXPECT_EQ(textOf(screen[4], 1, 62), " This program contains 3 files;     TUB-INFO.EXE  (this file).");
  expectStyle(screen[4], 1, 62, white, blue, false, "first body row");
  EXPECT_EQ(textOf(screen[21], 1, 25), " a convenient monthly per");
  expectStyle(screen[21], 1, 25, white, blue, false, "last body row");

  EXPECT_EQ(textOf(screen[23], 28, 23), " PRESS ANY KEY TO EXIT ");
  expectStyle(screen[23], 28, 23, black, cyan, false, "exit prompt");
}

class TubInfoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  TmuxSession::Options optionsFor(const std::string& run, int columns = 80, int rows = 25) {
    auto path = folder_.write("run.sh", script(run), true);
    TmuxSession::Options options;
    options.columns = columns;
    options.rows = rows;
    options.command = "sh " + quoted(path.string());
    return options;
  }

  bool finished(const TmuxSession& tmux) const {
    return tmux.waitUntil([&] { return folder_.exists("modes") && tmux.waitForText("done", {}); });
  }

  TempFolder folder_;
};

TEST_F(TubInfoTerminal, DrawsItsScreenOnTheNormalScreenAndLeavesAClearedTerminal) {
  TmuxSession tmux(optionsFor(quoted(tubInfo)));
  ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO EXIT")) << testing::PrintToString(tmux.screen());

  expectTubInfoScreen(tmux);
  EXPECT_FALSE(tmux.alternateScreenOn());
  EXPECT_EQ(tmux.cursor().row, 24);
  EXPECT_EQ(tmux.cursor().column, 51);

  tmux.sendKeys({"Up"});
  ASSERT_TRUE(finished(tmux)) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(folder_.read("status"), "0\n");
  expectTerminalRestored(folder_);

  // The program cleared the screen and left the cursor home, so the only text
  // is what came after it; nothing stray was printed.
  auto screen = tmux.screen();
  EXPECT_EQ(screen[0], "done");
  for (std::size_t row = 1; row < screen.size(); ++row) EXPECT_EQ(screen[row], "") << "row " << row + 1;
  EXPECT_EQ(tmux.cursor().row, 1);
  EXPECT_EQ(tmux.cursor().column, 5);
}

TEST_F(TubInfoTerminal, ShowsANoticeOnASmallTerminalAndTheScreenOnceItFits) {
  TmuxSession tmux(optionsFor(quoted(tubInfo), 60, 20));
  ASSERT_TRUE(tmux.waitForText("needs a terminal of at least 80 x 25")) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(tmux.row(1).rfind("tub-info needs", 0), 0u) << tmux.row(1);

  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO EXIT")) << testing::PrintToString(tmux.screen());
  expectTubInfoScreen(tmux);
  EXPECT_FALSE(tmux.waitForText("needs a terminal", {}));

  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(finished(tmux)) << testing::PrintToString(tmux.screen());
  expectTerminalRestored(folder_);
}

// Stopped from outside, the program restores the terminal, keeps its last
// screen and leaves the shell a row of its own below it: on a terminal of 25
// rows the screen moves up one row to make room.
TEST_F(TubInfoTerminal, ASignalRestoresTheTerminalAndLeavesTheShellARowBelowTheScreen) {
  const struct {
    int signal;
    int rows;
  } cases[] = {{SIGTERM, 25}, {SIGHUP, 25}, {SIGINT, 27}};
  for (const auto& item : cases) {
    SCOPED_TRACE(std::string(strsignal(item.signal)) + " on " + std::to_string(item.rows) + " rows");
    TempFolder folder;
    // The inner shell writes its pid and becomes tub-info, so the signal
    // reaches the program itself; the braces keep the shell's "Terminated"
    // off the pane.
    auto path = folder.write(
        "run.sh", script("{ sh -c 'echo $$ > pid; exec \"$0\"' " + quoted(tubInfo) + "; } 2>/dev/null"), true);
    TmuxSession::Options options;
    options.rows = item.rows;
    options.command = "sh " + quoted(path.string());
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.waitForText("PRESS ANY KEY TO EXIT")) << testing::PrintToString(tmux.screen());
    ASSERT_EQ(kill(std::stoi(folder.read("pid")), item.signal), 0);

    ASSERT_TRUE(tmux.waitUntil([&] { return folder.exists("modes") && tmux.waitForText("done", {}); }))
        << testing::PrintToString(tmux.screen());
    EXPECT_EQ(folder.read("status"), std::to_string(128 + item.signal) + "\n");
    expectTerminalRestored(folder);
    const int scrolled = item.rows == 25 ? 1 : 0;
    EXPECT_EQ(tmux.row(3 - scrolled), std::string(27, ' ') + " PIP-TUB INFORMATION.");
    EXPECT_EQ(tmux.row(24 - scrolled), std::string(27, ' ') + " PRESS ANY KEY TO EXIT");
    EXPECT_EQ(tmux.row(26 - scrolled), "done") << testing::PrintToString(tmux.screen());
    EXPECT_EQ(tmux.cursor().row, 26 - scrolled);
    EXPECT_EQ(tmux.cursor().column, 5);
  }
}

TEST(TubInfoWithoutTerminal, RefusesWithAMessage) {
  TempFolder folder;
  std::string command = quoted(tubInfo) + " < /dev/null > " + quoted((folder / "out").string()) + " 2> " +
                        quoted((folder / "err").string());
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(folder.read("out"), "");
  EXPECT_NE(folder.read("err").find("must be a terminal"), std::string::npos) << folder.read("err");
}

}  // namespace
}  // namespace piptub::e2e
