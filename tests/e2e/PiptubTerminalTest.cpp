// piptub on a real terminal: start-up, the menus, a new work file typed with
// real keys, and the closing screen, with the terminal checked afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PaneChecks.h"
#include "ShellScript.h"
#include "support/PrivatePrintServer.h"
#include "support/TempFolder.h"
#include "TmuxSession.h"

namespace piptub::e2e {
namespace {

constexpr const char* piptub = PIPTUB_PATH;
constexpr const char* sampleWorkFile = SAMPLE_WORK_FILE;

class PiptubTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // piptub in the test folder, which it takes as its start folder.
  TmuxSession start(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    auto path = folder_.write("run.sh", script(quoted(piptub)), true);
    TmuxSession::Options options;
    options.command = "sh " + quoted(path.string());
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return TmuxSession(options);
  }

  bool finished(const TmuxSession& tmux) const {
    return tmux.waitUntil([&] { return folder_.exists("modes") && tmux.waitForText("done", {}); });
  }

  // The marker arrow of the menu on screen row `row`.
  static bool markerOn(const TmuxSession& tmux, int row) { return tmux.row(row).rfind(std::string(28, ' ') + "\u2192", 0) == 0; }

  TempFolder folder_;
};

TEST_F(PiptubTerminal, TitleMenuMarkerAndTheClosingScreen) {
  folder_.write("JOB.DAT", "");
  TmuxSession tmux = start();
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(tmux.row(2), std::string(27, ' ') + "\u2554" + [] {
    std::string rule;
    for (int i = 0; i < 21; ++i) rule += "\u2550";
    return rule;
  }() + "\u2557");
  EXPECT_EQ(tmux.row(3), std::string(27, ' ') + "\u2551      PIP - TUB      \u2551");
  auto title = tmux.styledScreen()[2];
  expectStyle(title, 39, 1, brightWhite, blue, true, "blinking hyphen of the title");
  expectStyle(title, 35, 3, cyan, blue, false, "PIP of the title");
  EXPECT_FALSE(tmux.alternateScreenOn());

  tmux.sendText("e");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?  JOB.DAT"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Program functions are:")) << testing::PrintToString(tmux.screen());
  EXPECT_TRUE(markerOn(tmux, 7));
  EXPECT_EQ(tmux.row(7), std::string(28, ' ') + "\u2192 1 = ADD TASK");

  tmux.sendKeys({"Down"});
  tmux.sendKeys({"Down"});
  ASSERT_TRUE(tmux.waitUntil([&] { return markerOn(tmux, 9); })) << testing::PrintToString(tmux.screen());
  tmux.sendKeys({"Up"});
  ASSERT_TRUE(tmux.waitUntil([&] { return markerOn(tmux, 8); })) << testing::PrintToString(tmux.screen());
  EXPECT_FALSE(markerOn(tmux, 9));

  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux)) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(folder_.read("status"), "0\n");
  expectTerminalRestored(folder_);
  auto screen = tmux.screen();
  for (int row = 1; row <= 25; ++row) {
    std::string expected = row == 12 ? "  PIP-TUB" : row == 15 ? "done" : "";
    EXPECT_EQ(screen[row - 1], expected) << "row " << row;
  }
  auto closing = tmux.styledScreen()[11];
  expectStyle(closing, 3, 3, cyan, black, false, "PIP of the closing screen");
  expectStyle(closing, 6, 1, brightWhite, black, true, "blinking hyphen of the closing screen");
  EXPECT_EQ(folder_.read("JOB.DAT"), "");
}

TEST_F(PiptubTerminal, TheSampleFileHasJobsDue) {
  std::filesystem::copy_file(sampleWorkFile, folder_ / "JOB.DAT");
  TmuxSession tmux = start();
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("USING : JOB.DAT  (Jobs due).")) << testing::PrintToString(tmux.screen());
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux));
}

TEST_F(PiptubTerminal, ANewFileWithOneEntryTypedOnTheKeyboard) {
  TmuxSession tmux = start();
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE"));
  tmux.sendText("n");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendText("errands");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?  ERRANDS.DAT"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Enter new task or press ENTER to end.")) << testing::PrintToString(tmux.screen());
  tmux.sendText("buy milk, eggs");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Enter optional due-date (MMDDYY)."));
  tmux.sendText("12311");
  tmux.sendKeys({"BSpace"});  // Backspace, whatever byte the terminal sends for it
  tmux.sendText("26");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Enter optional number or reference"));
  tmux.sendText("shop");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("DO YOU HAVE COMMENTS TO ENTER?"));
  tmux.sendText("y");
  ASSERT_TRUE(tmux.waitForText("COMMENTS:"));
  tmux.sendText("caf\u00e9 on the corner");  // typed as UTF-8, kept as its code page byte (Caps Lock leaves it)
  for (int row = 16; row <= 20; ++row) tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("NUMBER  2")) << testing::PrintToString(tmux.screen());
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Do you wish to re-run program?")) << testing::PrintToString(tmux.screen());
  EXPECT_NE(tmux.row(20).find("** F I L E   W R I T T E N **"), std::string::npos);
  tmux.sendText("n");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);

  const std::string dated = folder_.read("ERRANDS.DAT").substr(18, 10);
  EXPECT_EQ(folder_.read("ERRANDS.DAT"), "\"BUY MILK, EGGS\",\"" + dated +
                                             "\",\"123126\",\"SHOP\",\"\",\"CAF\x82 ON THE CORNER\",\"\",\"\",\"\",\"\"\r\n");
  EXPECT_EQ(dated.size(), 10u);
  EXPECT_EQ(dated[2], '-');
}

TEST_F(PiptubTerminal, TheTaskListGoesToThePrintSpoolerAsOneJob) {
  PrivatePrintServer server;
  folder_.write("JOB.DAT",
                "\"call bob\",\"12-01-2026\",\"063027\",\"dept:7\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  TmuxSession tmux = start({{"CUPS_SERVER", server.socket()}});
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Program functions are:"));
  tmux.sendText("5");
  ASSERT_TRUE(tmux.waitForText("Press any key to continue")) << testing::PrintToString(tmux.screen());
  tmux.sendText("x");
  ASSERT_TRUE(tmux.waitForText("Do you wish to print another file?"));
  tmux.sendText("n");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("1 = ADD TASK"));
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux));

  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "\r\nFILE: JOB.DAT" + std::string(6, ' ') + " JOB " + std::string(26, ' ') +
                                  "Reference        Due-Date\r\n" + std::string(79, '=') +
                                  "\r\nNUMBER 1      call bob" + std::string(28, ' ') + "dept:7" +
                                  std::string(11, ' ') + "06-30-27\r\n\r\n\f\r\n");
  EXPECT_EQ(server.completedJobs(), 1);
}

}  // namespace
}  // namespace piptub::e2e
