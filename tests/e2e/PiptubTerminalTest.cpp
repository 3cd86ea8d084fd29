// piptub on a real terminal: start-up, the menus, a new work file typed with
// real keys, and the closing screen, with the terminal checked afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "PaneChecks.h"
#include "ShellScript.h"
#include "support/FaultProxy.h"
#include "support/PrivatePrintServer.h"
#include "support/SilentServer.h"
#include "support/TempFolder.h"
#include "StartUpDialog.h"
#include "TmuxSession.h"

namespace piptub::e2e {
namespace {

// Runs the program from a generated shell script in a tmux pane and plays a user against it. A
// test prepares files in its own folder, starts the session, then alternates keys with waits for
// the text that shows the program is ready for the next key. The pane and the folder are the two
// places where results are read: screen rows during the run, then the work file and the script's
// status and terminal-mode files after it. Those last files are complete only once finished() has
// returned true, so the checks on them come after it. The printing tests also put a print server,
// a proxy or a silent socket behind CUPS_SERVER before the program starts.
constexpr const char* piptub = PIPTUB_PATH;
constexpr const char* sampleWorkFile = SAMPLE_WORK_FILE;

class PiptubTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps googletest from running the test body, so the tests need no
    // check of their own.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // piptub in the test folder, which it takes as its start folder.
  TmuxSession start(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    // The script changes to the folder it lies in, so writing it into folder_ is what makes that
    // folder the program's working folder. The files before, status, after and modes land there
    // too.
    auto path = folder_.write("run.sh", script(quoted(piptub)), true);
    TmuxSession::Options options;
    options.command = "sh " + quoted(path.string());
    // Appended to the entries Options already holds, which stay in place.
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return TmuxSession(options);
  }

  bool finished(const TmuxSession& tmux) const {
    // The script writes status, after and modes in that order once the program has ended, then
    // prints "done". The file shows that a "done" on the pane is the script's and not the
    // program's text, and the text shows that modes is written to its end. The inner wait gets a
    // zero duration because the outer one does the polling.
    return tmux.waitUntil([&] { return folder_.exists("modes") && tmux.waitForText("done", {}); });
  }

  // From "Press any key to continue" after the list: no other file, the main
  // menu, the program's end.
  void endPrintingAndProgram(TmuxSession& tmux) {
    // The pane must already show the prompt for a key. A failed ASSERT returns from this helper
    // only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    tmux.sendText("x");
    ASSERT_TRUE(tmux.waitForText("Do you wish to print another file?"));
    // This question takes the letter and then Enter, unlike "Do you wish to re-run program?",
    // where the other tests send the n alone.
    tmux.sendText("n");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForText("1 = ADD TASK"));
    tmux.sendText("9");
    ASSERT_TRUE(finished(tmux));
  }

  // Prints the list to an office queue through a proxy holding every answer.
  void printThroughASlowNetwork(std::chrono::milliseconds delay);

  // The marker arrow of the menu on screen row `row`.
  static bool markerOn(const TmuxSession& tmux, int row) { return tmux.row(row).rfind(std::string(28, ' ') + "\u2192", 0) == 0; }

  // Googletest builds a new fixture for each test, so no files carry over from one to the next.
  // The session is a local of the test body and is destroyed before this member, so the folder
  // object outlives it.
  TempFolder folder_;
};

TEST_F(PiptubTerminal, TitleMenuMarkerAndTheClosingScreen) {
  folder_.write("JOB.DAT", "");
  TmuxSession tmux = start();
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(tmux.row(2), std::string(27, ' ') + "\u2554" + [] {
    std::string rule;
    // The rule character takes three bytes in UTF-8, so the string constructor that repeats a
    // single char cannot build this line.
    for (int i = 0; i < 21; ++i) rule += "\u2550";
    return rule;
  }() + "\u2557");
  EXPECT_EQ(tmux.row(3), std::string(27, ' ') + "\u2551      PIP - TUB      \u2551");
  // styledScreen() counts rows from 0 and row() from 1, so index 2 is row 3. The border stands in
  // column 28 and six blanks follow, which puts PIP in columns 35 to 37 and the hyphen in column
  // 39.
  auto title = tmux.styledScreen()[2];
  expectStyle(title, 39, 1, brightWhite, blue, true, "blinking hyphen of the title");
  expectStyle(title, 35, 3, cyan, blue, false, "PIP of the title");
  // On the normal screen the last picture stays after the program ends, and the checks of the
  // closing screen depend on that.
  EXPECT_FALSE(tmux.alternateScreenOn());

  tmux.sendText("e");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?  JOB.DAT"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Program functions are:")) << testing::PrintToString(tmux.screen());
  EXPECT_TRUE(markerOn(tmux, 7));
  EXPECT_EQ(tmux.row(7), std::string(28, ' ') + "\u2192 1 = ADD TASK");

  // Choice 1 is on row 7, so two Downs lead to row 9 and one Up back to row 8. The waits are
  // needed because the program redraws some time after the key is sent.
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
  // The script prints "done" without moving the cursor first, so finding it at the start of row 15
  // also checks where the program left the cursor. All other rows except the name on row 12 must
  // be blank.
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
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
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
  // Five digits less one, then two more: 12311 becomes 1231 and then 123126, the value expected in
  // the file. A Backspace that was ignored or misread would change the saved date.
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
  // The first Enter ends the typed comment and the other four leave their lines empty, which gives
  // the four empty fields at the end of the record.
  for (int row = 16; row <= 20; ++row) tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("NUMBER  2")) << testing::PrintToString(tmux.screen());
  // Enter on an empty task ends the input, and the file is written with the one entry.
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Do you wish to re-run program?")) << testing::PrintToString(tmux.screen());
  EXPECT_NE(tmux.row(20).find("** F I L E   W R I T T E N **"), std::string::npos);
  tmux.sendText("n");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);

  // The entry date depends on the day of the run, so it is read back and put into the expected
  // record. The quoted task takes 16 characters, then come a comma and a quote, so the date starts
  // at offset 18. A file shorter than that makes substr throw, which fails the test.
  const std::string dated = folder_.read("ERRANDS.DAT").substr(18, 10);
  EXPECT_EQ(folder_.read("ERRANDS.DAT"), "\"BUY MILK, EGGS\",\"" + dated +
                                             "\",\"123126\",\"SHOP\",\"\",\"CAF\x82 ON THE CORNER\",\"\",\"\",\"\",\"\"\r\n");
  EXPECT_EQ(dated.size(), 10u);
  EXPECT_EQ(dated[2], '-');
}

TEST_F(PiptubTerminal, TheSampleListedWithItsDueEntryBlinkingThenOneEntryDeleted) {
  std::filesystem::copy_file(sampleWorkFile, folder_ / "JOB.DAT");
  // Read before the start, because the deletion later rewrites JOB.DAT and the expected result is
  // built from these bytes.
  const std::string sample = folder_.read("JOB.DAT");
  TmuxSession tmux = start();
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));

  // The list: the first entry is due (November of the sample's year).
  tmux.sendText("3");
  ASSERT_TRUE(tmux.waitForText("No.  1")) << testing::PrintToString(tmux.screen());
  EXPECT_NE(tmux.row(1).find("FILE JOB.DAT CONTAINS  6  ENTRIES OF WHICH  1  ARE DUE"), std::string::npos)
      << tmux.row(1);
  EXPECT_EQ(tmux.row(23).substr(0, 44), "No.  1    Renew parking permit at city hall ");
  // Columns 45 and 46 are not compared. This part starts in column 47, which puts the due date in
  // columns 72 to 79, the range checked for blinking below.
  EXPECT_EQ(tmux.row(23).substr(46), "05-10-26    PRK-2291     11-01-26");
  expectStyle(tmux.styledScreen()[22], 72, 8, white, black, true, "the due date of entry 1");
  for (int key = 1; key <= 6; ++key) tmux.sendKeys({"Space"});
  ASSERT_TRUE(tmux.waitForText("This is the end of the file,")) << testing::PrintToString(tmux.screen());
  // Entry 1 was first drawn on row 23, and the five entries after it have pushed it up to row 18.
  EXPECT_EQ(tmux.row(18).substr(0, 6), "No.  1");
  EXPECT_EQ(tmux.row(23).substr(0, 6), "No.  6");
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Program functions are:"));

  // Delete: entry 4 goes, the others stay. Caps Lock is on, so the
  // unshifted letters arrive as A and D.
  tmux.sendText("2");
  ASSERT_TRUE(tmux.waitForText("As files are displayed press 'A' to accept")) << testing::PrintToString(tmux.screen());
  const char* answers = "aaadaa";
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string number = "#  " + std::to_string(entry) + " ";
    // Each answer waits until its own entry is shown, so the d, fourth in the string, reaches
    // entry 4. The blank after the number keeps 1 from matching a longer number that starts with
    // it.
    ASSERT_TRUE(tmux.waitUntil([&] { return tmux.row(14).rfind(" " + number, 0) == 0; }))
        << testing::PrintToString(tmux.screen());
    tmux.sendText(std::string(1, answers[entry - 1]));
  }
  ASSERT_TRUE(tmux.waitForText("Do you wish to re-run program?")) << testing::PrintToString(tmux.screen());
  EXPECT_NE(tmux.row(4).find("** F I L E S   C O P I E D **"), std::string::npos);
  tmux.sendText("n");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);

  std::string kept = sample;
  const std::size_t fourth = kept.find("\"Call plumber");
  // Cuts from the opening quote of the entry through its line end; the 2 covers the CR and LF. The
  // remaining text must match the file byte for byte, so a change to a kept entry fails too.
  kept.erase(fourth, kept.find("\r\n", fourth) + 2 - fourth);
  EXPECT_EQ(folder_.read("JOB.DAT"), kept);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 5);
}

// The file menu's screens with real keys. The date and time screen is left
// with Enter only: a test never sets the machine's clock.
TEST_F(PiptubTerminal, FileMenuInformationBlankerAndDeletion) {
  folder_.write("JOB.DAT", "");
  folder_.write("OLD.DAT", "");
  TmuxSession tmux = start();
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("7");
  ASSERT_TRUE(tmux.waitForText("1 = Display Directory"));

  tmux.sendText("6");
  ASSERT_TRUE(tmux.waitForText("Press Enter to Continue")) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(tmux.row(3), std::string(27, ' ') + " PIP-TUB INFORMATION.");
  EXPECT_EQ(tmux.row(22).size(), 71u);
  // An arrow key leaves this screen as well, although the prompt names Enter.
  tmux.sendKeys({"Down"});
  ASSERT_TRUE(tmux.waitForText("1 = Display Directory"));

  tmux.sendText("9");
  ASSERT_TRUE(tmux.waitForText("If you are sure you want to make System changes"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("1 = Display Directory"));

  tmux.sendText("8");
  ASSERT_TRUE(tmux.waitUntil([&] {
    // One snapshot serves the whole check, so a clock that moves between two reads is not counted
    // twice. A picture caught half drawn returns false and is polled again.
    auto screen = tmux.screen();
    int clocks = 0;
    for (int row = 1; row <= 25; ++row) {
      const std::string& text = screen[row - 1];
      if (text.empty()) continue;
      // The clock may stand on any even row, but always after 30 blanks: 30, the 8 characters of
      // the label and 8 for the time make 46.
      if (row % 2 == 1 || text.rfind(std::string(30, ' ') + "TIME :  ", 0) != 0 || text.size() != 46) return false;
      ++clocks;
    }
    return clocks == 1;
  })) << testing::PrintToString(tmux.screen());
  tmux.sendText("x");
  ASSERT_TRUE(tmux.waitForText("1 = ADD TASK")) << testing::PrintToString(tmux.screen());

  // Both digits go out together: the 7 opens the file menu and the 3, typed ahead, picks the
  // deletion there.
  tmux.sendText("73");
  ASSERT_TRUE(tmux.waitForText("Enter file name to be deleted."));
  tmux.sendText("oldx");
  tmux.sendKeys({"BSpace"});
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Type  YES  to delete  A:\\OLD.DAT")) << testing::PrintToString(tmux.screen());
  tmux.sendText("yes");  // Caps Lock is on
  tmux.sendKeys({"Enter"});
  // After a deletion the program returns to the start-up dialog, so a work file has to be chosen
  // again before choice 9 can end it.
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE")) << testing::PrintToString(tmux.screen());
  EXPECT_FALSE(folder_.exists("OLD.DAT"));
  EXPECT_TRUE(folder_.exists("JOB.DAT"));

  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("1 = ADD TASK"));
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);
}


TEST_F(PiptubTerminal, TheCalendarPagesWithHeldArrowsAndLeadsToTheFileMenu) {
  folder_.write("JOB.DAT", "");
  TmuxSession tmux = start();
  ASSERT_TRUE(tmux.waitForText("USE EXISTING WORK FILE"));
  tmux.sendText("e");
  ASSERT_TRUE(tmux.waitForText("ENTER NAME OF FILE YOU WANT TO USE:"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("IS THIS THE CORRECT FILE-NAME?"));
  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("Program functions are:"));

  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  const std::string month = names[today.tm_mon];
  tmux.sendText("8");
  ASSERT_TRUE(tmux.waitForText("TODAY'S DATE :")) << testing::PrintToString(tmux.screen());
  // tm_mon counts from 0, as the array does, and tm_year counts from 1900.
  EXPECT_NE(tmux.row(18).find("** " + month + ", " + std::to_string(today.tm_year + 1900) + " **"), std::string::npos)
      << tmux.row(18);
  EXPECT_EQ(tmux.row(3), std::string(17, ' ') + "SAT    SUN    MON   TUES   WED   THURS   FRI");
  EXPECT_EQ(tmux.row(22), std::string(13, ' ') + " Month = \u2191 \u2193,      Year = \u2192 \u2190,       <ESC> to Quit");

  // Twenty-four Downs in one burst, as from a held key: two years on, same month.
  std::vector<std::string> burst = {"send-keys", "-t", "e2e"};
  for (int i = 0; i < 24; ++i) burst.push_back("Down");
  tmux.tmux(burst);
  // 1902 is the 1900 offset plus the two years that 24 months make: from May 2026 the title must
  // reach May 2028. A lost key press would stop on an earlier month.
  const std::string later = "** " + month + ", " + std::to_string(today.tm_year + 1902) + " **";
  ASSERT_TRUE(tmux.waitForText(later)) << testing::PrintToString(tmux.screen());
  EXPECT_EQ(tmux.row(24), "");  // the today line is gone

  tmux.sendKeys({"Enter"});
  ASSERT_TRUE(tmux.waitForText("1 = Display Directory")) << testing::PrintToString(tmux.screen());
  tmux.sendKeys({"Left"});
  ASSERT_TRUE(tmux.waitForText("1 = ADD TASK"));
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);
}

TEST_F(PiptubTerminal, TheTaskListGoesToThePrintSpoolerAsOneJob) {
  PrivatePrintServer server;
  folder_.write("JOB.DAT",
                "\"call bob\",\"12-01-2026\",\"063027\",\"dept:7\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  // libcups takes its server from CUPS_SERVER, so the job goes to the private server and not to
  // the machine's own printers.
  TmuxSession tmux = start({{"CUPS_SERVER", server.socket()}});
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("5");
  ASSERT_TRUE(tmux.waitForText("Press any key to continue")) << testing::PrintToString(tmux.screen());
  ASSERT_NO_FATAL_FAILURE(endPrintingAndProgram(tmux));

  ASSERT_TRUE(server.waitUntilIdle());
  // The reference starts in column 51 and the due date in column 68, both in the heading and in
  // the entry: 14 + 8 + 28 characters come before dept:7. The stored 063027 is printed as
  // 06-30-27, and the entry date is left out.
  EXPECT_EQ(server.printed(), "\r\nFILE: JOB.DAT" + std::string(6, ' ') + " JOB " + std::string(26, ' ') +
                                  "Reference        Due-Date\r\n" + std::string(79, '=') +
                                  "\r\nNUMBER 1      call bob" + std::string(28, ' ') + "dept:7" +
                                  std::string(11, ' ') + "06-30-27\r\n\r\n\f\r\n");
  EXPECT_EQ(server.completedJobs(), 1);
}

// A print server on a slow network, behind a proxy that holds each piece of
// every answer: the list goes to the office queue once and the printout ends
// normally, however late the answers (a server that keeps sending is waited
// for).
void PiptubTerminal::printThroughASlowNetwork(std::chrono::milliseconds delay) {
  PrivatePrintServer server;
  server.addOfficeQueue();
  ASSERT_EQ(server.command("lpadmin -d Office"), 0);
  FaultProxy proxy(FaultProxy::Upstream::unixSocket(server.socket()));
  // Set before the program starts, so its very first request already meets the delay.
  proxy.set(FaultProxy::Fault::delayEveryAnswer(delay));
  folder_.write("JOB.DAT",
                "\"call bob\",\"12-01-2026\",\"063027\",\"dept:7\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  TmuxSession tmux = start({{"CUPS_SERVER", proxy.address()}});
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  tmux.sendText("5");
  // Waits for either outcome, so a device message ends the wait at once and the next check shows
  // it. The limit is long because the delays of several answers add up.
  ASSERT_TRUE(tmux.waitUntil(
      [&] {
        return tmux.row(24).find("Press any key to continue") != std::string::npos ||
               tmux.row(24).find("Device") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << testing::PrintToString(tmux.screen());
  EXPECT_NE(tmux.row(24).find("Press any key to continue"), std::string::npos) << tmux.row(24);
  EXPECT_GT(proxy.requests(), 3);  // it went through the proxy
  ASSERT_NO_FATAL_FAILURE(endPrintingAndProgram(tmux));

  ASSERT_TRUE(server.waitUntilIdle());
  const auto jobs = server.jobs("Office");
  // Stops here on any other count, since jobs[0] is read next.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(jobs[0].title, "JOB.DAT task list");
}

TEST_F(PiptubTerminal, ThroughANetworkLate200msTheListPrintsOnceAndEndsNormally) {
  printThroughASlowNetwork(std::chrono::milliseconds(200));
}

TEST_F(PiptubTerminal, ThroughANetworkLateASecondTheListPrintsOnceAndEndsNormally) {
  printThroughASlowNetwork(std::chrono::milliseconds(1000));
}

// A print server that takes the connection and never answers holds the
// program for its answer limit of about five seconds, not for the half
// minute and more of libcups' own time-outs, and Esc during such a wait gets
// out at once.
TEST_F(PiptubTerminal, ASilentPrintServerTimesOutInSecondsAndEscDuringTheWaitGetsOut) {
  SilentServer silent;
  folder_.write("JOB.DAT", "\"call bob\",\"12-01-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  TmuxSession tmux = start({{"CUPS_SERVER", silent.socket()}});
  ASSERT_NO_FATAL_FAILURE(openJobDat(tmux));
  using Clock = std::chrono::steady_clock;
  // This variable hides the fixture's start() from here on, so the session has to be created above
  // it.
  auto start = Clock::now();
  tmux.sendText("5");
  // The wait is longer than the 8 seconds allowed below, so a time-out that comes late is reported
  // as too slow and not as a missing message.
  ASSERT_TRUE(tmux.waitForText("Device timeout - Make printer ready", std::chrono::seconds(20)))
      << testing::PrintToString(tmux.screen());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
  tmux.sendText("x");  // try again: the program waits on the server once more
  // The message has to go first, which shows that the new attempt has begun.
  ASSERT_TRUE(tmux.waitUntil([&] { return tmux.row(24).find("Device timeout") == std::string::npos; }));
  // Lets the program get well into its wait of about five seconds. Some 3.5 seconds are then left,
  // so a return within the 2 seconds checked below comes from Esc and not from the time-out.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  start = Clock::now();
  tmux.sendKeys({"Escape"});
  ASSERT_TRUE(tmux.waitForText("1 = Display Directory")) << testing::PrintToString(tmux.screen());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  tmux.sendKeys({"Left"});
  ASSERT_TRUE(tmux.waitForText("1 = ADD TASK"));
  tmux.sendText("9");
  ASSERT_TRUE(finished(tmux));
  expectTerminalRestored(folder_);
}

}  // namespace
}  // namespace piptub::e2e
