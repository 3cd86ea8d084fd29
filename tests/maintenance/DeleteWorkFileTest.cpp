/*
 * Plays the deletion screen through a scripted console and then looks at which files are left in
 * the folder. Keys and screen checks are queued on `device` in the order they are to happen, and
 * nothing runs until runFrom starts the screen, so the expectations come before that call and the
 * file checks after it. A name is typed first, then an answer; only YES deletes and leads to the
 * start-up box, while another answer leads back to the file menu.
 */
#include "maintenance/DeleteWorkFile.h"

#include <filesystem>

#include "maintenance/MaintenanceFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class DeleteWorkFileTest : public MaintenanceFixture {
 protected:
  // Queues its check like the tests do, so it must be called before runFrom and after the keys
  // that lead to the box.
  void expectStartUpBox() {
    device.check([&] {
      EXPECT_EQ(twin.text(3, 35, 3), "PIP");
      EXPECT_EQ(twin.text(17, 13, 24), " = MAKE A NEW WORK FILE ");
      EXPECT_EQ(twin.text(12, 20, 4), "    ");  // nothing of the deletion is left
    });
  }
};

TEST_F(DeleteWorkFileTest, DeletesTheTypedNameAfterYesAndStartsOver) {
  folder.write("OLDJOBS.DAT", "x");
  folder.write("KEEP.DAT", "x");
  device.check([&] {
    EXPECT_EQ(twin.text(10, 20, 31), "Enter file name to be deleted. ");
    EXPECT_EQ(twin.text(11, 20, 26), "(no extension; i.e.  .DAT)");
    EXPECT_EQ(twin.screen().cursorRow(), 12);
    EXPECT_EQ(twin.screen().cursorColumn(), 20);
    EXPECT_TRUE(twin.screen().cursorVisible());
  });
  device.type("O").check([&] {
    EXPECT_EQ(twin.text(12, 20, 2), "O ");
    EXPECT_FALSE(twin.screen().cursorVisible());
  });
  device.type("LDJOBS\r").check([&] {
    EXPECT_TRUE(showsInColour(twin, 20, 14, "**", 30, 1));
    EXPECT_TRUE(showsInColour(twin, 20, 16, " Deleting files will clear any In-Memory information.", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 12, 20, "Type  YES  to ", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 12, 34, "delete", 12, 1));
    EXPECT_TRUE(showsInColour(twin, 12, 40, "  A:\\OLDJOBS.DAT  ", 7, 1));
    // The name with its two blanks on either side is 18 characters long, so from column 40 the
    // cursor lands on 58.
    EXPECT_EQ(twin.screen().cursorColumn(), 58);  // the answer follows on the row
  });
  device.type("YES\r");
  expectStartUpBox();
  runFrom(deleteWorkFile);
  EXPECT_FALSE(folder.exists("OLDJOBS.DAT"));
  EXPECT_TRUE(folder.exists("KEEP.DAT"));
  EXPECT_EQ(program.deleteName, "A:\\OLDJOBS.DAT");
}

TEST_F(DeleteWorkFileTest, AStarDeletesEveryWorkFileOfTheMaintenanceFolder) {
  std::filesystem::create_directory(folder / "SUB");
  folder.write("SUB/A.DAT", "x");
  folder.write("SUB/b.dat", "x");
  folder.write("SUB/C.TXT", "x");
  folder.write("TOP.DAT", "x");
  program.workPath = "A:\\SUB\\";
  // The extension is added to the star as to a name, so C.TXT stays. The lower-case b.dat must
  // match too, and TOP.DAT lies outside the work path.
  device.type("*\rYES\r");
  expectStartUpBox();
  runFrom(deleteWorkFile);
  EXPECT_FALSE(folder.exists("SUB/A.DAT"));
  EXPECT_FALSE(folder.exists("SUB/b.dat"));
  EXPECT_TRUE(folder.exists("SUB/C.TXT"));
  EXPECT_TRUE(folder.exists("TOP.DAT"));
}

TEST_F(DeleteWorkFileTest, AnythingButUpperCaseYesKeepsTheFile) {
  folder.write("OLD.DAT", "x");
  // Lower case, an empty answer and a blank after YES are refused: the answer is compared exactly,
  // without trimming.
  for (const char* answer : {"yes", "", "YES "}) {
    device.type(std::string("OLD\r") + answer + "\r");
    expectFileMenu();
    // Picks the deletion again from the file menu, so that the next answer starts at the name
    // prompt.
    device.type("3");
  }
  runFrom(deleteWorkFile);
  EXPECT_TRUE(folder.exists("OLD.DAT"));
}

TEST_F(DeleteWorkFileTest, BackspaceTakesBackTheLastCharacter) {
  folder.write("AB.DAT", "x");
  // As the first key it changes nothing.
  device.check([&] { EXPECT_EQ(twin.text(12, 1, 80), std::string(80, ' ')); });
  device.key("\b").check([&] {
    EXPECT_EQ(twin.text(12, 1, 80), std::string(80, ' '));
    EXPECT_EQ(twin.screen().cursorColumn(), 20);
  });
  device.type("ABC\b").check([&] {
    EXPECT_EQ(twin.text(12, 20, 3), "AB ");
    EXPECT_EQ(twin.screen().cursorColumn(), 22);
  });
  device.type("\r").check([&] { EXPECT_EQ(twin.text(12, 40, 14), "  A:\\AB.DAT   "); });
  device.type("YES\r");
  runFrom(deleteWorkFile);
  EXPECT_FALSE(folder.exists("AB.DAT"));
}

TEST_F(DeleteWorkFileTest, BackspaceOverANameThatWrappedOntoTheNextRow) {
  // 62 characters from column 20 end at row 13, column 1.
  device.type(std::string(62, 'X')).check([&] { EXPECT_EQ(twin.text(13, 1, 1), "X"); });
  // The first Backspace clears column 1 of row 13; the second has to go back to column 80 of the
  // row above. 60 characters are left.
  device.type("\b\b").check([&] {
    EXPECT_EQ(twin.text(13, 1, 1), " ");
    EXPECT_EQ(twin.text(12, 79, 2), "X ");
  });
  // Row 12 has room for 39 characters from column 42: the drive and 36 of the name. The other 24
  // go on in row 13, which shows that both erased characters left the name too and not just the
  // screen.
  device.type("\r").check([&] {
    EXPECT_EQ(twin.text(12, 42, 39), "A:\\" + std::string(36, 'X'));
    EXPECT_EQ(twin.text(13, 1, 30), std::string(24, 'X') + ".DAT  ");
  });
  device.type("\r");
  expectFileMenu();
  runFrom(deleteWorkFile);
}

TEST_F(DeleteWorkFileTest, ANameThatMatchesNothingIsReportedWithTheMenuNext) {
  folder.write("OLD.DAT", "x");
  struct Case {
    std::string keys;
    std::string name;
  };
  // Esc does not cancel: it is part of the name. An empty name is ".DAT".
  for (const Case& item : {Case{"\x1BOLD", "A:\\\x1BOLD.DAT"}, Case{"", "A:\\.DAT"}, Case{"NONE", "A:\\NONE.DAT"}}) {
    // A new console for each name, so that the tune and the beep counted below come from this one
    // message.
    HeadlessConsole fresh;
    fresh.console.useFolders(folder.path(), folder.path());
    fresh.console.setColor(7, 1);
    Program p(fresh.console);
    fresh.device.type(item.keys + "\rYES\r").check([&] {
      const std::string shown = item.name + "   Not found! ";
      EXPECT_EQ(fresh.text(16, 25, static_cast<int>(shown.size())), shown) << item.name;
      EXPECT_EQ(fresh.text(24, 27, 25), " Press Enter to Continue ");
    });
    fresh.device.type("\r").check([&] { EXPECT_EQ(fresh.text(7, 31, 21), "1 = Display Directory"); });
    fresh.run([&] { runScreens(p, Next{deleteWorkFile}); });
    EXPECT_EQ(fresh.device.tunes(), std::vector<std::string>{"MB O1 L6"});
    EXPECT_EQ(fresh.device.beeps(), 1);  // the cue, where music cannot play
  }
  // Had the Esc been dropped from the first name, this file would have been deleted.
  EXPECT_TRUE(folder.exists("OLD.DAT"));
}

// A name with a folder separator, a drive or a leading dot is a bad name:
// nothing outside the maintenance folder (nor in it) is deleted. Wildcards
// stay, within the folder.
TEST_F(DeleteWorkFileTest, NamesThatLeaveTheFolderDeleteNothing) {
  const char* refused[] = {"../*", "..\\p*", "..", "..\\P", "\\*", "/*", "C:*", "A:*", ".*", "work\\*", "*\\.."};
  for (bool onDriveC : {false, true}) {
    useWorkFolder(onDriveC);
    // Taken after the folder is set up and before a key is handled, for comparison with what is
    // left at the end.
    const auto before = everyFile();
    for (const char* name : refused) {
      // Each name is confirmed with YES, so it is the name and not the answer that keeps the
      // files.
      device.type(std::string(name) + "\rYES\r");
      expectFileNotFound(name);
      device.type("3");
    }
    // A plain star then does delete, which proves that the refused names failed in a folder where
    // a deletion works.
    device.type("*\rYES\r");
    expectStartUpBox();
    runFrom(deleteWorkFile);
    auto after = before;
    // Just this one file may be missing; its path depends on which drive holds the work folder.
    after.erase(onDriveC ? "jobs/work/KEEP.DAT" : "WORK-PARENT/work/KEEP.DAT");
    EXPECT_EQ(everyFile(), after) << onDriveC;
  }
}

}  // namespace
}  // namespace piptub
