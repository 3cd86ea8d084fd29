/*
 * Plays scripted keys against the file maintenance menu on a headless console and compares the
 * screens that result. Each test queues its keys and checks on the device first; nothing happens
 * until the run call, which plays them in order and returns true once the script has run out.
 * Expectations after that call see the program's final state. Two tests build a fresh console and
 * program for each case, so no case starts from the path or screen of the one before.
 */
#include "maintenance/FileMaintenanceMenu.h"

#include <cctype>
#include <filesystem>

#include "frame/FrameFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

// Row checks compare all 80 cells, so text left over to the right of a line also fails the test.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class FileMaintenanceMenuTest : public FrameFixture {
 protected:
  // Letters typed in lower case reach the program as capitals, which the expected paths below rely
  // on. A test that builds its own console has to set the lock again.
  FileMaintenanceMenuTest() { console.keyboardFlags(ConsoleScreen::capsLock); }

  bool runMenu() {
    return twin.run([&] { runScreens(program, fileMaintenanceMenuEntry()); });
  }
  void expectMenu() {
    device.check([&] { EXPECT_EQ(twin.text(7, 31, 21), "1 = Display Directory"); });
  }
};

TEST_F(FileMaintenanceMenuTest, MenuCellByCell) {
  program.workFileName = "TASKS.DAT";
  device.check([&] {
    EXPECT_EQ(twin.rowText(4), padded(std::string(28, ' ') + " Program functions are: "));
    EXPECT_TRUE(twin.coloured(4, 29, 24, 0, 3));
    const char* entries[] = {"1 = Display Directory", "2 = Change default Drive", "3 = Delete file",
                             "4 = Rename file",       "5 = Print file",           "6 = Program Information",
                             "7 = Main Menu.",        "8 = Blank Screen.",        "9 = Change system Date/Time."};
    for (int i = 0; i < 9; ++i) {
      // Twenty-eight blanks put the marker in column 29 and the entry in column 31. Entry i stands
      // in row 7 + i, so the ninth is in row 15.
      EXPECT_EQ(twin.rowText(7 + i), padded(std::string(28, ' ') + (i == 0 ? "\x1A " : "  ") + entries[i]));
      EXPECT_TRUE(twin.coloured(7 + i, 31, 20, 7, 1));
    }
    EXPECT_EQ(twin.rowText(18), padded(std::string(28, ' ') + "ENTER THE NUMBER OF YOUR CHOICE: "));
    EXPECT_EQ(twin.rowText(20), padded(std::string(30, ' ') + "USING : TASKS.DAT"));
    EXPECT_TRUE(twin.coloured(20, 31, 8, 3, 1));
    EXPECT_TRUE(twin.coloured(20, 39, 9, 7, 1));
    EXPECT_EQ(twin.rowText(22), padded(std::string(30, ' ') + "DRIVE : A:\\"));
    EXPECT_TRUE(twin.coloured(22, 31, 8, 3, 1));
    EXPECT_TRUE(twin.coloured(22, 39, 3, 7, 1));
  });
  EXPECT_TRUE(runMenu());
}

TEST_F(FileMaintenanceMenuTest, DirectoryListingOfTheStartFolder) {
  folder.write("JOB.DAT", "x");
  folder.write("OTHER.DAT", "");
  std::filesystem::create_directory(folder.path() / "OLD");
  device.type("1");
  device.check([&] {
    EXPECT_EQ(twin.rowText(5), padded("A:\\"));
    // An entry takes 18 cells: JOB padded to 8, then .DAT and 6 blanks. The three entries fill 54
    // cells and stand in order of name, the folder among the files.
    EXPECT_EQ(twin.rowText(6), padded("JOB     .DAT      OLD         <DIR> OTHER   .DAT      "));
    EXPECT_EQ(twin.text(7, 1, 1), " ");
    EXPECT_NE(twin.rowText(7).find(" Bytes free"), std::string::npos);
    EXPECT_EQ(twin.text(24, 27, 25), " Press Enter to Continue ");
  });
  device.key(keys::up);
  expectMenu();
  EXPECT_TRUE(runMenu());
}

TEST_F(FileMaintenanceMenuTest, ListingAFolderWithoutFilesSaysThePathIsNotCorrect) {
  device.type("2\\nothere\r1");
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 22, 26, "DRIVE (or PATH) NOT CORRECT!", 14, 1));
    EXPECT_EQ(twin.text(24, 27, 25), " Press Enter to Continue ");
  });
  device.type("\r");
  expectMenu();
  EXPECT_TRUE(runMenu());
  // The path stays as entered, in capitals and with the added backslash, although listing it
  // failed.
  EXPECT_EQ(program.workPath, "\\NOTHERE\\");
}

TEST_F(FileMaintenanceMenuTest, ListingADriveThatIsNotReady) {
  device.type("2b:\r1");
  device.check([&] { EXPECT_EQ(twin.text(22, 31, 16), "DRIVE NOT READY!"); });
  device.type("\r");
  expectMenu();
  EXPECT_TRUE(runMenu());
}

TEST_F(FileMaintenanceMenuTest, ListingABadNameSaysFileNotFound) {
  device.type("2c:\\a*b\r1");
  device.check([&] {
    EXPECT_EQ(twin.text(22, 31, 15), "FILE NOT FOUND!");
    EXPECT_EQ(twin.text(5, 1, 3), "   ");  // nothing was listed
  });
  device.type("\r");
  expectMenu();
  EXPECT_TRUE(runMenu());
}

TEST_F(FileMaintenanceMenuTest, ChangingThePathAddsTheBackslash) {
  struct Case {
    const char* typed;
    const char* path;
  };
  // The backslash is added when it is missing and not doubled when already typed; an empty answer
  // becomes a lone backslash.
  for (const Case& item : {Case{"c:\\jobs", "C:\\JOBS\\"}, Case{"a:\\old\\", "A:\\OLD\\"}, Case{"", "\\"}}) {
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.keyboardFlags(ConsoleScreen::capsLock);
    fresh.device.type("2");
    fresh.device.check([&] { EXPECT_EQ(fresh.text(10, 20, 25), "ENTER THE COMPLETE PATH, "); });
    fresh.device.type(std::string(item.typed) + "\r");
    fresh.device.check([&] {
      EXPECT_EQ(fresh.text(22, 39, static_cast<int>(std::string(item.path).size())), item.path) << item.typed;
    });
    // The run belongs inside the loop, because the queued checks hold item and fresh by reference.
    fresh.run([&] { runScreens(p, fileMaintenanceMenuEntry()); });
    EXPECT_EQ(p.workPath, item.path);
  }
}

TEST_F(FileMaintenanceMenuTest, BackToTheMainMenuWithChoice7OrTheLeftArrow) {
  program.dueCount = 3;
  // Both rounds are queued before the run. The 7 typed at the end of a round is pressed in the
  // main menu and leads back to the file menu, where the next key is tried.
  for (const std::string& key : {std::string("7"), keys::left}) device.key(key).check([&] {
      EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK");
      EXPECT_EQ(twin.text(20, 39, 9), "JOB.DAT  ");  // no "(Jobs due)." after the normal entry
    }).type("7");
  EXPECT_TRUE(runMenu());
}

TEST_F(FileMaintenanceMenuTest, ChoicesLeadToTheirScreens) {
  struct Case {
    const char* key;
    int row, column;
    const char* text;
  };
  const Case cases[] = {
      {"3", 10, 20, "Enter file name to be deleted. "},
      {"4", 10, 10, "Enter the EXISTING file name, (no extension)  "},
      {"6", 3, 33, "TUB INFORMATION. "},
      {"8", 2, 31, "TIME :  "},
      {"9", 10, 17, "If you are sure you want to make System changes"},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.device.type(item.key).check([&] {
      EXPECT_EQ(fresh.text(item.row, item.column, static_cast<int>(std::string(item.text).size())), item.text)
          << item.key;
    });
    fresh.run([&] { runScreens(p, fileMaintenanceMenuEntry()); });
    EXPECT_EQ(fresh.device.beeps(), 0);
  }
}

TEST_F(FileMaintenanceMenuTest, ALongPathKeepsEveryMenuRowInPlace) {
  // Typed with Caps Lock on: lower-case keys arrive as capitals.
  std::string typed = "c:\\";
  while (typed.size() < 300) typed += "longfoldername\\";
  // Folder names of 15 characters were added to the first 3 until at least 300 were reached: 3 +
  // 20 * 15 = 303. The text already ends in a backslash, so none is added.
  std::string path = typed;
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  device.type("2" + typed + "\r").check([&] {
    // The path starts in column 39, which leaves 80 - 38 = 42 cells; the rest must be cut off and
    // not wrap into row 23.
    EXPECT_EQ(twin.rowText(22), padded(std::string(30, ' ') + "DRIVE : " + path.substr(0, 42)));
    EXPECT_EQ(twin.rowText(23), padded(""));
    EXPECT_EQ(twin.rowText(24).substr(0, 30), std::string(30, ' '));
    EXPECT_EQ(twin.text(4, 29, 24), " Program functions are: ");
    EXPECT_EQ(twin.text(7, 29, 23), "\x1A 1 = Display Directory");
    EXPECT_EQ(twin.text(15, 31, 28), "9 = Change system Date/Time.");
    EXPECT_EQ(twin.text(20, 31, 15), "USING : JOB.DAT");
  });
  // The marker and the choice Enter takes still agree: the second row is choice 2.
  device.key(keys::down).type("\r").check([&] { EXPECT_EQ(twin.text(10, 20, 25), "ENTER THE COMPLETE PATH, "); });
  EXPECT_TRUE(runMenu());
  EXPECT_EQ(program.workPath, path);
}

}  // namespace
}  // namespace piptub
