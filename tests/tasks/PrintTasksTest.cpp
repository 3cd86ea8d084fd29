/*
 * Prints the task list from the menus on a scripted console and compares the finished jobs byte
 * for byte with text built here. A test queues keys and screen checks, which the program meets in
 * that order, and places printer faults on a numbered line or on the hand-over. It then runs the
 * program and reads the jobs afterwards. The expected text shares one heading, rule and ending, so
 * a layout change shows in several tests at once.
 */
#include "tasks/PrintTasks.h"

#include "frame/Destinations.h"
#include "frame/FrameFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

// Puts "Reference" at column 51 (13 + 6 + 5 + 26 = 50 characters before it) and "Due-Date" at 68.
// The entries' fields have to start at the same columns. The file name is part of the text, so
// this fits JOB.DAT alone.
const std::string heading = "FILE: JOB.DAT" + std::string(6, ' ') + " JOB " + std::string(26, ' ') + "Reference" +
                            std::string(8, ' ') + "Due-Date\r\n";
const std::string rule = std::string(79, '=') + "\r\n";
const std::string ending = "\r\n\f\r\n";

// Printing the task list from either menu, with Caps Lock on as the program
// runs: the script types unshifted letters for upper case.
class PrintTasksTest : public FrameFixture {
 protected:
  // The second entry has no due date or reference but does have a comment: the list must print
  // "--" for the date and leave the comment out.
  PrintTasksTest() {
    console.keyboardFlags(ConsoleScreen::capsLock);
    folder.write("JOB.DAT", line({"call bob", "12-01-2026", "063027", "dept:7"}) +
                                line({"pay rent", "12-02-2026", "", "", "", "first of the month"}));
  }

  bool printFromMainMenu() { return twin.run([&] { runScreens(program, destinations::mainMenuChoice(5)); }); }
  bool printFromFileMenu() { return twin.run([&] { runScreens(program, destinations::fileMenuChoice(5)); }); }

  // The key after the printout, then the answer to "print another file?".
  void answerAfterPrintout(const std::string& answer) { device.type("x").type(answer + "\r"); }

  // Queues the check rather than making it at once, so call it after the keys that lead to the
  // menu and before the run.
  void expectMainMenu() {
    device.check([&] { EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK"); });
  }
  void expectFileMenu() {
    device.check([&] { EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory"); });
  }

  // Columns for entry 1: "NUMBER 1 " and 5 spaces make 14, so the task starts at 15. Its 8
  // characters and 28 spaces reach 50, the reference starts at 51, and 6 + 11 more put the date at
  // 68. Entry 2 has no reference, so 45 spaces lead from column 22 to the same 68.
  static const std::string& twoEntries() {
    static const std::string job = "\r\n" + heading + rule +
                                   "NUMBER 1 " + std::string(5, ' ') + "call bob" + std::string(28, ' ') + "dept:7" +
                                   std::string(11, ' ') + "06-30-27\r\n" +
                                   "NUMBER 2 " + std::string(5, ' ') + "pay rent" + std::string(45, ' ') + "--\r\n" +
                                   ending;
    return job;
  }
};

TEST_F(PrintTasksTest, TheListIsOneJobByteForByte) {
  answerAfterPrintout("n");
  expectMainMenu();
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.jobs()[0], twoEntries());
  // Nothing may be left in a job begun but not handed over.
  EXPECT_EQ(device.openJob(), "");
}

TEST_F(PrintTasksTest, ScreensWhilePrintingAndAfter) {
  device.check([&] {
    // The printout is complete before the key is asked for.
    EXPECT_EQ(device.jobs().size(), 1u);
    EXPECT_TRUE(showsInColour(twin, 9, 17, "PRINTING FILE:  ", 23, 1));
    EXPECT_TRUE(showsInColour(twin, 9, 33, "JOB.DAT", 7, 0));
    EXPECT_TRUE(showsInColour(twin, 9, 48, "PLEASE WAIT . . .", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 24, 28, " Press any key to continue ", 0, 3));
    EXPECT_TRUE(twin.coloured(1, 1, 80, 7, 1));
  });
  device.type("x");
  device.check([&] {
    EXPECT_EQ(twin.rowText(24), std::string(80, ' '));
    EXPECT_EQ(twin.text(9, 21, 35), "Do you wish to print another file? ");
    EXPECT_EQ(console.cursorRow(), 9);
    // The question takes 35 cells from column 21, its closing space included, so the answer is
    // typed at 56.
    EXPECT_EQ(console.cursorColumn(), 56);
  });
  device.type("no\r");
  expectMainMenu();
  EXPECT_TRUE(printFromMainMenu());
}

TEST_F(PrintTasksTest, TheNoticeIsOnTheDisplayWhileThePrinterWorks) {
  // The display, as opposed to the cells, is brought up to date only when
  // asked; a slow spooler must not keep the menu on view meanwhile.
  struct Display : HeadlessDevice {
    std::string row9;
    std::string shownAtHandOver;
    // Copies row 9 at each refresh, so row9 holds what the user could last see, not what the cells
    // hold by now.
    void present(const ScreenBuffer& screen) override {
      HeadlessDevice::present(screen);
      row9 = screen.text(9);
    }
    // The copy is taken before the base class finishes the job. Taken afterwards, it could include
    // a refresh that came too late for the user.
    int printerFinishJob() override {
      shownAtHandOver = row9;
      return HeadlessDevice::printerFinishJob();
    }
  } display;
  ConsoleScreen screen(display);
  Program p(screen);
  screen.useFolders(folder.path(), folder.path());
  screen.keyboardFlags(ConsoleScreen::capsLock);
  display.type("x").type("n\r");
  // printTasks is called directly, without the twin's run, so the end of the script is caught here
  // and the check below is still reached.
  try {
    printTasks(p, PrintOrigin::mainMenu);
  } catch (const ScriptEnded&) {
  }
  // substr counts from 0, so 16 is column 17, where the notice starts. The 48 characters run to
  // the end of "PLEASE WAIT . . .".
  EXPECT_EQ(display.shownAtHandOver.substr(16, 48), "PRINTING FILE:  JOB.DAT        PLEASE WAIT . . .");
}

TEST_F(PrintTasksTest, AFileWithoutEntriesPrintsHeadingRuleAndFormFeed) {
  folder.write("JOB.DAT", "");
  // A bare Enter at "print another file?" counts as no, and the main menu follows.
  answerAfterPrintout("");
  expectMainMenu();
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.jobs()[0], "\r\n" + heading + rule + ending);
}

TEST_F(PrintTasksTest, TheTaskTextStartsAtColumn15ForEveryEntryNumber) {
  std::string file;
  for (int entry = 1; entry <= 100; ++entry) file += line({"task " + std::to_string(entry), "12-01-2026", "010227"});
  folder.write("JOB.DAT", file);
  answerAfterPrintout("n");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  const std::string& job = device.jobs()[0];
  // The prefix is 9, 10 and 11 characters long for these numbers, so the padding to column 15
  // shrinks from 5 to 4 to 3 spaces.
  for (int entry : {9, 10, 100}) {
    const std::string prefix = "NUMBER " + std::to_string(entry) + " ";
    // The leading line break ties the match to the start of a line, and the space that ends the
    // prefix keeps "NUMBER 10 " from matching entry 100. The 2 added steps over the line break.
    const std::size_t start = job.find("\r\n" + prefix) + 2;
    const std::string printed = job.substr(start, job.find("\r\n", start) - start);
    // From column 15 to the date at 68 there are 53 cells. For entry 9 the task text takes 6 of
    // them and 47 spaces follow.
    EXPECT_EQ(printed, prefix + std::string(14 - prefix.size(), ' ') + "task " + std::to_string(entry) +
                           std::string(53 - 5 - std::to_string(entry).size(), ' ') + "01-02-27")
        << entry;
  }
}

TEST_F(PrintTasksTest, OverlongFieldsFromElsewhereGoOnAtTheirColumn) {
  const std::string job(70, 'j');
  folder.write("JOB.DAT", line({job, "12-01-2026", "1231", std::string(35, 'r')}));
  answerAfterPrintout("n");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  // Columns 15 to 80 hold 66 of the 70 j's, leaving 4. Columns 51 to 80 hold 30 of the 35 r's,
  // leaving 5. After those 5, which end at column 55, 12 spaces bring the date to 68 as usual. The
  // four digits 1231 print as 12-31-31.
  EXPECT_EQ(device.jobs()[0], "\r\n" + heading + rule +
                                  // the task text fills columns 15 to 80, its last 4 go on at column 15
                                  "NUMBER 1 " + std::string(5, ' ') + job.substr(0, 66) + "\r\n" +
                                  std::string(14, ' ') + "jjjj" + std::string(32, ' ') +
                                  // so does the reference at 51, and the due date follows on its second line
                                  std::string(30, 'r') + "\r\n" + std::string(50, ' ') + "rrrrr" +
                                  std::string(12, ' ') + "12-31-31\r\n" + ending);
}

TEST_F(PrintTasksTest, APrinterFaultOnALineShowsItsMessageAndTheRetryPrintsEachLineOnce) {
  struct Case {
    int code;
    int column;
    std::string message;
  };
  const Case cases[] = {
      {27, 5, "Turn on printer or put paper in printer and press any key to continue."},
      {24, 10, "Device timeout - Make printer ready and press any key to continue."},
      {25, 10, "Device fault - Make printer ready and press any key to continue."},
  };
  for (const Case& item : cases) {
    // A fresh console for each case, so that jobs and faults of one error code don't carry over to
    // the next.
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.useFolders(folder.path(), folder.path());
    fresh.console.keyboardFlags(ConsoleScreen::capsLock);
    // Line 5 is the second entry; it is refused twice before it goes.
    fresh.device.failPrinterLine(5, item.code, 2);
    // Two rounds for the two refusals: each shows the message again and needs its own key before
    // the line is tried once more.
    for (int time = 0; time < 2; ++time) {
      fresh.device.check([&] {
        const int length = static_cast<int>(item.message.size());
        EXPECT_EQ(fresh.text(24, item.column, length), item.message) << item.code;
        EXPECT_TRUE(fresh.coloured(24, item.column, 10, 7, 1)) << item.code;
      });
      fresh.device.type(" ");
    }
    // The message is gone; only the prompt after the printout stands on row 24.
    fresh.device.check([&] {
      EXPECT_EQ(fresh.rowText(24), std::string(27, ' ') + " Press any key to continue " + std::string(26, ' '))
          << item.code;
    });
    fresh.device.type("x").type("n\r");
    fresh.run([&] { runScreens(p, destinations::mainMenuChoice(5)); });
    ASSERT_EQ(fresh.device.jobs().size(), 1u) << item.code;
    // Equal to an undisturbed printout: the four lines already sent are not repeated, and the
    // refused line appears once.
    EXPECT_EQ(fresh.device.jobs()[0], twoEntries()) << item.code;
  }
}

TEST_F(PrintTasksTest, AFaultAtTheFirstLineShowsOnABlankScreen) {
  device.failPrinterLine(1, errors::deviceFault);
  device.check([&] {
    // The notice would start at these cells. They are still blank, because the first line goes to
    // the printer before the notice is drawn.
    EXPECT_EQ(twin.text(9, 17, 16), std::string(16, ' '));
    EXPECT_EQ(twin.text(24, 10, 12), "Device fault");
  });
  device.type(" ");
  answerAfterPrintout("n");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.jobs()[0], twoEntries());
}

TEST_F(PrintTasksTest, AJobThatCannotBeHandedOverIsRetriedWhole) {
  // The fault comes after the lines were accepted, at the hand-over. One key sends the job again,
  // and a single complete copy must result.
  device.failJobFinish(errors::deviceFault);
  device.check([&] { EXPECT_EQ(twin.text(24, 10, 12), "Device fault"); });
  device.type(" ");
  answerAfterPrintout("n");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(device.jobs()[0], twoEntries());
}

TEST_F(PrintTasksTest, EscAtAPrinterMessageLeavesNoJobAndShowsTheFileMenuFromEitherOrigin) {
  for (bool fromMainMenu : {true, false}) {
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.useFolders(folder.path(), folder.path());
    fresh.device.failPrinterLine(4, errors::outOfPaper);
    fresh.device.key("\x1B");
    // The clock's five characters are read back from the screen itself, so the row can be compared
    // without knowing the time.
    fresh.device.check([&] {
      EXPECT_EQ(fresh.text(7, 31, 21), "1 = Display Directory");
      // The message is gone; the menu's clock stands there alone.
      EXPECT_EQ(fresh.rowText(24).substr(0, 79),
                std::string(30, ' ') + "TIME :  " + fresh.text(24, 39, 5) + std::string(36, ' '));
    });
    fresh.run([&] {
      runScreens(p, fromMainMenu ? destinations::mainMenuChoice(5) : destinations::fileMenuChoice(5));
    });
    EXPECT_TRUE(fresh.device.jobs().empty());
    EXPECT_EQ(fresh.device.openJob(), "");
    EXPECT_EQ(fresh.device.cancelledJobs(), 1);
  }
}

TEST_F(PrintTasksTest, FromTheFileMenuNoRedrawsThatMenuOnACleanScreen) {
  answerAfterPrintout("n");
  device.check([&] {
    EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory");
    EXPECT_EQ(twin.text(9, 21, 10), std::string(10, ' '));  // the question is gone
    EXPECT_EQ(twin.text(9, 56, 3), "   ");                 // and the answer
  });
  EXPECT_TRUE(printFromFileMenu());
  EXPECT_EQ(device.jobs().size(), 1u);
}

TEST_F(PrintTasksTest, PrintingAnotherFileMakesItTheCurrentOne) {
  folder.write("OTHER.DAT", line({"other task", "12-03-2026"}));
  answerAfterPrintout("yes");
  // The name is typed without an extension and in unshifted letters. Caps Lock and the dialog turn
  // it into OTHER.DAT.
  device.type("other\r\r");
  answerAfterPrintout("n");
  device.check([&] { EXPECT_EQ(twin.text(20, 31, 17), "USING : OTHER.DAT"); });
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_EQ(device.jobs().size(), 2u);
  EXPECT_EQ(device.jobs()[0], twoEntries());
  // The 18 characters are the line break, "FILE: ", the nine of OTHER.DAT and one space, so the
  // heading must name the new file.
  EXPECT_EQ(device.jobs()[1].substr(0, 18), "\r\nFILE: OTHER.DAT ");
  EXPECT_NE(device.jobs()[1].find("\r\nNUMBER 1      other task"), std::string::npos);
  EXPECT_EQ(program.workFileName, "OTHER.DAT");
  // Each job is named by the file it lists.
  EXPECT_EQ(device.jobTitles(), (std::vector<std::string>{"JOB.DAT task list", "OTHER.DAT task list"}));
}

TEST_F(PrintTasksTest, PrintingAnotherFileThatIsMissingEndsAtTheFileMenu) {
  answerAfterPrintout("Y");  // a shifted y arrives as lower case, which counts too
  device.type("nothere\r\r");
  device.check([&] { EXPECT_EQ(twin.text(22, 31, 15), "FILE NOT FOUND!"); });
  device.type("\r");
  expectFileMenu();
  EXPECT_TRUE(printFromMainMenu());
  // The one job is JOB.DAT's: a missing file sends nothing to the printer, yet its name stays the
  // current one.
  EXPECT_EQ(device.jobs().size(), 1u);
  EXPECT_EQ(program.workFileName, "NOTHERE.DAT");
}

}  // namespace
}  // namespace piptub
