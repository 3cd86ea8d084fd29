/*
 * Plays scripted keys into the start-up box and the work-file name prompts on a headless console,
 * then compares screen cells, program state and the files in a test folder. A test first queues
 * keys and checks on the device in the order they are to happen; none of them runs until runFrom
 * or twin.run starts a screen. Each check sees the screen as the keys queued before it left it,
 * and expectations after the run look at what the dialog leaves behind.
 */
#include "tasks/WorkFileDialogs.h"

#include "frame/FrameFixture.h"
#include "frame/StartUp.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

// The start-up dialogs, run as the program runs them. Caps Lock is on, so
// an unshifted "n" arrives as "N" (the script types what the terminal sends).
class WorkFileDialogsTest : public FrameFixture {
 protected:
  WorkFileDialogsTest() {
    console.keyboardFlags(ConsoleScreen::capsLock);
    // The clock decides which entries count as due: with 22 December 2026 as today, a due text of
    // 110126 has passed and 010127 is still ahead.
    device.setNow(2026, 12, 22, 9, 30);
  }

  // Runs the program from the start-up box; true when the script ran out.
  bool runFrom(Screen screen) {
    return twin.run([&] { runScreens(program, Next{std::move(screen)}); });
  }

  void expectMainMenu(const std::string& usingText) {
    // The text is captured by value because the check runs only when the script reaches it, after
    // this call has returned and a temporary string passed by the caller is gone.
    device.check([this, usingText] {
      EXPECT_EQ(twin.text(4, 29, 24), " Program functions are: ");
      // Only as many cells as usingText has are compared, so its length decides how much of the
      // row counts.
      EXPECT_EQ(twin.text(20, 31, static_cast<int>(usingText.size())), usingText);
    });
  }
};

TEST_F(WorkFileDialogsTest, StartUpBoxCellByCell) {
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 16, 10, "\xC9\xCD\xBB", 3, 1));
    EXPECT_EQ(twin.text(16, 67, 3), "\xC9\xCD\xBB");
    EXPECT_TRUE(showsInColour(twin, 17, 10, "\xBA", 3, 1));
    EXPECT_TRUE(showsInColour(twin, 17, 11, "N", 7, 1));  // N and E in white until one is chosen
    EXPECT_TRUE(showsInColour(twin, 17, 12, "\xBA", 3, 1));
    EXPECT_TRUE(showsInColour(twin, 17, 13, " = MAKE A NEW WORK FILE  or  USE EXISTING WORK FILE = ", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 17, 67, "\xBA", 3, 1));
    EXPECT_TRUE(showsInColour(twin, 17, 68, "E", 7, 1));
    EXPECT_EQ(twin.text(17, 69, 1), "\xBA");
    EXPECT_EQ(twin.text(18, 10, 3), "\xC8\xCD\xBC");
    EXPECT_TRUE(showsInColour(twin, 18, 67, "\xC8\xCD\xBC", 3, 1));
    EXPECT_EQ(program.choiceLetterColour, 10);
  });
  device.type("e");  // "E": the letter turns light green and the name is asked
  device.check([&] {
    EXPECT_TRUE(twin.coloured(17, 68, 1, 10, 1));
    EXPECT_TRUE(twin.coloured(17, 11, 1, 7, 1));
    // The prompt takes 36 cells from column 18, one blank follows in column 54, and the eight-cell
    // field starts in column 55.
    EXPECT_EQ(twin.text(20, 18, 45), "ENTER NAME OF FILE YOU WANT TO USE: " + std::string(1, ' ') + "________");
    EXPECT_TRUE(twin.coloured(20, 55, 8, 3, 1));
  });
  EXPECT_TRUE(runFrom(chooseWorkFile));
}

TEST_F(WorkFileDialogsTest, OnlyCapitalNOrEIsTaken) {
  device.type("N");  // a shifted n arrives as "n"
  device.check([&] { EXPECT_EQ(twin.text(20, 26, 29), "ENTER ONLY CHARACTER  N or E."); });
  device.type("x\r");  // Enter counts as E
  device.check([&] { EXPECT_TRUE(twin.coloured(17, 68, 1, 10, 1)); });
  EXPECT_TRUE(runFrom(chooseWorkFile));
}

TEST_F(WorkFileDialogsTest, EnterTwiceOpensJobDatAndShowsItsDueJobs) {
  folder.write("JOB.DAT", line({"due", "11-01-2026", "110126"}) + line({"later", "11-01-2026", "010127"}));
  // The first Enter chooses E, the second leaves the name empty, which stands for JOB.DAT; the
  // question is then open for the Enter below.
  device.type("\r\r");
  device.check([&] {
    // The name starts in column 50 and ends in 56; the eight blanks after it show that the input
    // field, which reached column 62, is wiped.
    EXPECT_EQ(twin.text(20, 18, 47), "IS THIS THE CORRECT FILE-NAME?  JOB.DAT" + std::string(8, ' '));
    EXPECT_TRUE(twin.coloured(20, 50, 7, 7, 0));
  });
  device.type("\r");
  expectMainMenu("USING : JOB.DAT  (Jobs due).");
  // USING : JOB.DAT ends in column 45, so the 13 cells from 46 are two blanks and the notice.
  device.check([&] { EXPECT_TRUE(twin.coloured(20, 46, 13, 3, 1)); });
  EXPECT_TRUE(runFrom(chooseWorkFile));
  EXPECT_EQ(program.dueCount, 1);
  EXPECT_EQ(program.workFileName, "JOB.DAT");
}

TEST_F(WorkFileDialogsTest, NoJobsDueNoNotice) {
  folder.write("WORK.DAT", line({"later", "11-01-2026", "010127"}));
  device.type("\rwork.dat\r\r");  // "work.dat" typed unshifted arrives as WORK.DAT
  expectMainMenu("USING : WORK.DAT  ");
  EXPECT_TRUE(runFrom(chooseWorkFile));
}

TEST_F(WorkFileDialogsTest, ExistingFileNameRules) {
  struct Case {
    const char* typed;
    const char* name;  // the name confirmed
  };
  const Case cases[] = {{"", "JOB.DAT"}, {"job.dat", "JOB.DAT"}, {"tasks", "TASKS.DAT"}, {"abcdefgh", "ABCDEFGH.DAT"}};
  for (const Case& item : cases) {
    // Each case gets its own console and program, so no keys, screen or name carry over from the
    // one before.
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.keyboardFlags(ConsoleScreen::capsLock);
    fresh.device.type(std::string(item.typed) + "\r");
    // Without this flag a run that never reached the check would pass unnoticed.
    bool checked = false;
    fresh.device.check([&] {
      checked = true;
      EXPECT_EQ(fresh.text(20, 50, static_cast<int>(std::string(item.name).size())), item.name) << item.typed;
    });
    fresh.run([&] { runScreens(p, Next{openExistingWorkFile}); });
    EXPECT_TRUE(checked) << item.typed;
  }
}

TEST_F(WorkFileDialogsTest, NineCharactersAreRefusedAndTheFieldOfferedAgain) {
  device.type("abcdefghi\r");
  device.check([&] {
    EXPECT_EQ(twin.text(21, 18, 41), "Maximum Root-Name length is 8 characters.");
    // Nine cells are read for a field of eight: the last shows that nothing of the ninth character
    // stays in column 63.
    EXPECT_EQ(twin.text(20, 55, 9), "________ ");
  });
  EXPECT_TRUE(runFrom(openExistingWorkFile));
}

TEST_F(WorkFileDialogsTest, ConfirmationYesAndNo) {
  // "y" (shifted: a lower-case y) and "N" mean no: the title and the name again.
  folder.write("JOB.DAT", "");
  device.type("\rY\r");
  device.check([&] {
    EXPECT_EQ(twin.text(2, 28, 1), "\xC9");
    EXPECT_EQ(twin.text(16, 10, 3), "   ");  // the start-up box is not drawn again
    EXPECT_EQ(twin.text(20, 18, 36), "ENTER NAME OF FILE YOU WANT TO USE: ");
  });
  device.type("\ryes\r");  // "YES" is yes
  expectMainMenu("USING : JOB.DAT");
  EXPECT_TRUE(runFrom(openExistingWorkFile));
}

TEST_F(WorkFileDialogsTest, MissingFileEndsAtTheFileMaintenanceMenu) {
  device.type("\rnothere\r\r");
  device.check([&] {
    EXPECT_EQ(twin.text(22, 31, 15), "FILE NOT FOUND!");
    EXPECT_EQ(device.beeps(), 1);
  });
  device.type("\r");
  device.check([&] { EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory"); });
  EXPECT_TRUE(runFrom(chooseWorkFile));
  EXPECT_EQ(program.workFileName, "NOTHERE.DAT");
}

TEST_F(WorkFileDialogsTest, AskNameInNewFileModeOnAFreeName) {
  device.type("fresh\r\r");
  twin.run([&] { askWorkFileName(program, NameMode::newFile); });
  EXPECT_EQ(program.workFileName, "FRESH.DAT");
  EXPECT_EQ(device.beeps(), 0);
  // Row 23 is where the question about clearing an existing file appears, so a blank row and no
  // beep mean it was not asked.
  EXPECT_EQ(twin.rowText(23), std::string(80, ' '));
  EXPECT_FALSE(folder.exists("FRESH.DAT"));
}

TEST_F(WorkFileDialogsTest, AskNameAppendsDatAndTakesNothingAsJob) {
  struct Case {
    const char* typed;
    const char* name;
  };
  // Unlike openExistingWorkFile, this prompt adds .DAT even to a name typed with it: job.dat
  // becomes JOB.DAT.DAT.
  for (const Case& item : {Case{"", "JOB.DAT"}, Case{"job", "JOB.DAT"}, Case{"job.dat", "JOB.DAT.DAT"}}) {
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.useFolders(folder.path(), folder.path());
    fresh.console.keyboardFlags(ConsoleScreen::capsLock);
    fresh.device.type(std::string(item.typed) + "\r\r");
    fresh.run([&] { askWorkFileName(p, NameMode::select); });
    EXPECT_EQ(p.workFileName, item.name) << item.typed;
  }
}

TEST_F(WorkFileDialogsTest, AskNameRefusesNineCharacters) {
  device.type("abcdefghi\r");
  device.check([&] {
    EXPECT_EQ(twin.text(21, 22, 37), "Maximum Legal length is 8 characters.");
    EXPECT_EQ(twin.text(20, 55, 8), std::string(8, '\xDB'));
  });
  twin.run([&] { askWorkFileName(program, NameMode::newFile); });
}

TEST_F(WorkFileDialogsTest, ExistingFileInNewFileModeAsksToClearIt) {
  folder.write("OLD.DAT", line({"keep"}));
  device.type("old\r\r");
  device.check([&] {
    EXPECT_EQ(device.beeps(), 1);
    EXPECT_EQ(twin.text(23, 9, 64), "FILE OLD.DAT ALREADY EXISTS!  DO YOU WANT TO CLEAR IT? (Y OR N) ");
  });
  device.type("y");
  // False means that askWorkFileName returned by itself instead of waiting for more keys: y, which
  // arrives as Y, needs no Enter.
  EXPECT_FALSE(twin.run([&] { askWorkFileName(program, NameMode::newFile); }));
  EXPECT_EQ(program.workFileName, "OLD.DAT");
}

TEST_F(WorkFileDialogsTest, RefusingToClearGoesBackToTheStartUpBoxAndKeepsTheFile) {
  folder.write("OLD.DAT", line({"keep"}));
  device.type("old\r\rn");
  device.check([&] {
    EXPECT_EQ(twin.text(3, 28, 23), "\xBA      PIP - TUB      \xBA");
    EXPECT_EQ(twin.text(17, 13, 10), " = MAKE A ");
    EXPECT_EQ(twin.rowText(23), std::string(80, ' '));
  });
  EXPECT_TRUE(runFrom(newWorkFile));
  EXPECT_EQ(folder.read("OLD.DAT"), line({"keep"}));
}

TEST_F(WorkFileDialogsTest, SelectModeNeverAsksToClear) {
  folder.write("OLD.DAT", line({"keep"}));
  device.type("old\r\r");
  EXPECT_FALSE(twin.run([&] { askWorkFileName(program, NameMode::select); }));
  EXPECT_EQ(device.beeps(), 0);
  EXPECT_EQ(twin.rowText(23), std::string(80, ' '));
}

TEST_F(WorkFileDialogsTest, A27thCharacterInTheNameFieldGivesTheGeneralErrorScreen) {
  // No Enter follows: the 27th character alone brings up the error screen.
  device.type(std::string(27, 'x'));
  device.check([&] { EXPECT_EQ(twin.text(11, 29, 26), "or TASK ERROR # 5 - 1605  "); });
  device.type("\r");
  // The program goes on with JOB.DAT, although no name was confirmed.
  expectMainMenu("USING : JOB.DAT");
  EXPECT_TRUE(runFrom(openExistingWorkFile));
}

}  // namespace
}  // namespace piptub
