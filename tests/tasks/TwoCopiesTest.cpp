// Two copies of the program on one work file, as in two terminals open on the
// same folder. Each copy has its own twin; the second one runs inside the
// first one's wait for a key, as if typed into the other terminal meanwhile.

#include <gtest/gtest.h>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "console/files/FileLock.h"
#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "frame/StartUp.h"
#include "maintenance/FileMaintenanceMenu.h"
#include "support/TempFolder.h"
#include "tasks/AddTask.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

// A work-file line of ten quoted fields.
std::string line(std::initializer_list<std::string> fields) {
  std::string text;
  int count = 0;
  for (const std::string& field : fields) text += (count++ ? ",\"" : "\"") + field + "\"";
  for (; count < 10; ++count) text += ",\"\"";
  return text + "\r\n";
}

struct Copy {
  explicit Copy(const TempFolder& folder) {
    console.useFolders(folder.path(), folder.path());
    console.setColor(7, 1);
    console.clearScreen();
    console.keyboardFlags(ConsoleScreen::capsLock);
    device.setNow(2026, 12, 22, 10, 15);
  }
  // Runs the program from `first` until its script runs out.
  void runFrom(Next first) {
    EXPECT_TRUE(twin.run([&] { runScreens(program, std::move(first)); }));
  }
  // One entry with no comments, typed from the task field on.
  Copy& entry(const std::string& job) {
    device.type(job + "\r\r\rn");
    return *this;
  }
  void expectGeneralError(const std::string& codeAndLocation) {
    device.check([this, codeAndLocation] {
      EXPECT_EQ(twin.text(10, 29, 20), "POSSIBLE ENTRY ERROR");
      EXPECT_EQ(twin.text(11, 29, 15 + static_cast<int>(codeAndLocation.size())), "or TASK ERROR #" + codeAndLocation);
    });
    device.type("\r");
    device.check([this] { EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK"); });
  }

  HeadlessConsole twin;
  ConsoleScreen& console = twin.console;
  HeadlessDevice& device = twin.device;
  Program program{twin.console};
};

class TwoCopiesTest : public ::testing::Test {
 protected:
  // Whether a third copy could start changing the file now.
  bool isFree() {
    FileLock probe;
    return probe.acquire(folder.path() / "JOB.DAT") == 0;
  }

  TempFolder folder;
  Copy a{folder}, b{folder};
  const std::string old = line({"OLD", "12-01-2026", "010126"});  // due, so the start-up shows it
};

TEST_F(TwoCopiesTest, ASecondCopyIsRefusedWhileTheFirstAddsAndBothEntriesAreKept) {
  folder.write("JOB.DAT", old);
  a.device.type("1").type("from a\r");
  a.device.check([&] {
    // B starts meanwhile: reading the file at start-up is not kept waiting.
    b.device.type("e\r\r");
    b.device.check([&] { EXPECT_EQ(b.twin.text(20, 31, 28), "USING : JOB.DAT  (Jobs due)."); });
    b.device.type("1");
    b.expectGeneralError(" 70 - 800 ");
    b.runFrom(Next{startUpSequence});
    EXPECT_EQ(folder.read("JOB.DAT"), old);  // B wrote nothing
  });
  a.device.type("\r\rn\r");  // A finishes its entry and saves
  a.device.check([&] { EXPECT_EQ(a.twin.text(20, 25, 29), "** F I L E   W R I T T E N **"); });
  a.runFrom(mainMenuNormalEntry());

  b.device.type("1");
  b.entry("from b").device.type("\r");
  b.runFrom(mainMenuNormalEntry());
  EXPECT_EQ(folder.read("JOB.DAT"), old + line({"FROM A", "12-22-2026"}) + line({"FROM B", "12-22-2026"}));
}

TEST_F(TwoCopiesTest, EveryOperationThatWritesHoldsTheFileWhileTheListStillShowsIt) {
  struct Case {
    const char* choice;  // of A's main menu
    const char* finish;  // what ends it: an empty task, a kept entry, Esc after an edit
  };
  // The comments from their first "E" on.
  for (Case c : {Case{"1", "\r"}, {"2", "a"}, {"4e", "\r\r\r\r\r\x1B"}}) {
    folder.write("JOB.DAT", old);
    a.device.type(c.choice);
    a.device.check([&] {
      b.device.type("3");
      b.device.check([&] { EXPECT_EQ(b.twin.text(23, 1, 8), "No.  1  ") << c.choice; });
      b.device.type("\x1B");
      for (const char* writer : {"1", "2", "4e"}) {
        b.device.type(writer);
        b.expectGeneralError(" 70 - 800 ");
      }
      b.runFrom(mainMenuNormalEntry());
    });
    a.device.type(c.finish);
    a.runFrom(mainMenuNormalEntry());
    EXPECT_TRUE(isFree()) << c.choice;
    // Five empty rows replace no comments: the file is as it was.
    EXPECT_EQ(folder.read("JOB.DAT"), old) << c.choice;
  }
}

TEST_F(TwoCopiesTest, ReadingTheCommentsHoldsNobodyAndAnEditAfterAnotherCopysSaveIsRefused) {
  folder.write("JOB.DAT", old);
  a.device.type("4");
  a.device.check([&] {
    EXPECT_EQ(a.twin.text(4, 23, 3), "OLD");
    b.device.type("1");
    b.entry("from b").device.type("\r");
    b.runFrom(mainMenuNormalEntry());
  });
  // A's table lacks B's entry: its "E" is refused before a comment is typed.
  a.device.type("e");
  a.expectGeneralError(" 70 - 800 ");
  a.runFrom(mainMenuNormalEntry());
  EXPECT_TRUE(isFree());
  EXPECT_EQ(folder.read("JOB.DAT"), old + line({"FROM B", "12-22-2026"}));
}

TEST_F(TwoCopiesTest, AnEditAfterAnotherCopyDeletedTheFileBringsNothingBack) {
  folder.write("JOB.DAT", old);
  a.device.type("4");
  a.device.check([&] {
    b.device.type("3job\ryes\r");
    b.runFrom(fileMaintenanceMenuEntry());
    EXPECT_FALSE(folder.exists("JOB.DAT"));
  });
  a.device.type("e").check([&] {
    EXPECT_EQ(a.twin.text(22, 31, 15), "FILE NOT FOUND!");
  });
  a.device.type("\r").check([&] { EXPECT_EQ(a.twin.text(7, 31, 21), "1 = Display Directory"); });
  a.runFrom(mainMenuNormalEntry());
  EXPECT_FALSE(folder.exists("JOB.DAT"));
}

TEST_F(TwoCopiesTest, CommentsEditedWithNoOtherSaveAreWrittenAsAlone) {
  folder.write("JOB.DAT", old);
  // B lists the entries meanwhile: that changes nothing.
  a.device.type("4");
  a.device.check([&] {
    b.device.type("3\x1B");
    b.runFrom(mainMenuNormalEntry());
  });
  a.device.type("eNEW NOTE\r\r\r\r\r");
  a.device.check([&] { EXPECT_FALSE(isFree()); });  // the end banner, before the save
  a.device.type("\r");
  a.runFrom(mainMenuNormalEntry());
  EXPECT_TRUE(isFree());
  EXPECT_EQ(folder.read("JOB.DAT"), line({"OLD", "12-01-2026", "010126", "", "", "new note"}));
}

TEST_F(TwoCopiesTest, DeletingOrRenamingAFileAnotherCopyHoldsIsRefusedAndChangesNothing) {
  folder.write("JOB.DAT", old);
  folder.write("OTHER.DAT", old);
  a.device.type("1");
  a.device.check([&] {
    // A pattern that matches the held file among others deletes none of them.
    for (const char* name : {"job", "*", "?ob"}) {
      b.device.type("3").type(std::string(name) + "\ryes\r");
      b.expectGeneralError(" 70 - 1440 ");
      b.device.key(keys::right);  // back to the file menu
    }
    b.device.type("4job\rnew\ryes\r");
    b.expectGeneralError(" 70 - 1490 ");
    b.runFrom(fileMaintenanceMenuEntry());
    EXPECT_EQ(folder.read("JOB.DAT"), old);
    EXPECT_EQ(folder.read("OTHER.DAT"), old);
    EXPECT_FALSE(folder.exists("NEW.DAT"));
  });
  a.entry("from a").device.type("\r");
  a.runFrom(mainMenuNormalEntry());
  EXPECT_EQ(folder.read("JOB.DAT"), old + line({"FROM A", "12-22-2026"}));

  // Once A has let go, both go as ever.
  b.device.type("4job\rnew\ryes\r3other\ryes\r");
  b.runFrom(fileMaintenanceMenuEntry());
  EXPECT_FALSE(folder.exists("JOB.DAT"));
  EXPECT_FALSE(folder.exists("OTHER.DAT"));
  EXPECT_EQ(folder.read("NEW.DAT"), old + line({"FROM A", "12-22-2026"}));
}

TEST_F(TwoCopiesTest, ANewFileOverOneThatAnotherCopyChangesIsRefusedBeforeAnythingIsTyped) {
  folder.write("JOB.DAT", old);
  a.device.type("1");
  a.device.check([&] {
    b.device.type("n\r\r");  // a new JOB.DAT
    b.expectGeneralError(" 70 - 850 ");
    b.runFrom(Next{startUpSequence});
  });
  a.entry("from a").device.type("\r");
  a.runFrom(mainMenuNormalEntry());
  EXPECT_EQ(folder.read("JOB.DAT"), old + line({"FROM A", "12-22-2026"}));
}

TEST_F(TwoCopiesTest, TwoNewFilesOfOneNameNeverWriteOverEachOther) {
  a.device.type("n").type("new\r\r");
  a.entry("from a");
  a.device.check([&] {
    b.device.type("n").type("new\r\r");
    b.entry("from b").device.type("\r");
    b.runFrom(Next{startUpSequence});
  });
  a.device.type("\r");
  // The file B made stays; A is told its name is taken.
  a.expectGeneralError(" 58 - 755 ");
  a.runFrom(Next{startUpSequence});
  EXPECT_EQ(folder.read("NEW.DAT"), line({"FROM B", "12-22-2026"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(TwoCopiesTest, AChangeThatEndsWithoutASaveLetsTheFileGo) {
  // Abandoned by a failure after the load, or back at a screen between
  // operations without a save: each lets another copy change the file.
  folder.write("JOB.DAT", old + "\"cut\",\"short\"\r\n");  // a record the file ends inside
  a.device.type("1");
  a.expectGeneralError(" 62 - 815 ");
  a.device.check([&] { EXPECT_TRUE(isFree()); });
  a.runFrom(mainMenuNormalEntry());

  folder.write("JOB.DAT", old);
  for (Next screen : {mainMenuNormalEntry(), mainMenuStartUpEntry(), fileMaintenanceMenuEntry(), Next{startUpSequence}}) {
    a.program.workFileName = "JOB.DAT";
    loadWorkFile(a.program, WorkFileUse::change);
    EXPECT_FALSE(isFree());
    a.runFrom(screen);
    EXPECT_TRUE(isFree());
  }
}

}  // namespace
}  // namespace piptub
