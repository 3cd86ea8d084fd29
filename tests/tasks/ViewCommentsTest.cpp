/*
 * Plays scripted keys through the comments screen and compares the twin's screen, the printed
 * sheets and the bytes left in JOB.DAT. Keys and checks are queued on the device first and nothing
 * happens until the run plays them in order, so a check sees the program as the keys queued before
 * it have left it. Most of the tests enter at viewComments directly; those that need a painted
 * menu behind the banner, or a second operation afterwards, enter at the main menu. Whether a save
 * took place is read from the file itself, since a save writes its records quoted.
 */
#include <sys/stat.h>

#include <algorithm>

#include "frame/MainMenu.h"
#include "support/ShowsInColour.h"
#include "support/SmallDisk.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/ViewComments.h"

namespace piptub {
namespace {

class ViewCommentsTest : public TaskScreenFixture {
 protected:
  // Written by hand, unquoted: any save of it would change its bytes.
  const std::string handMade =
      "Buy paper,12-01-2026,123126,Doc. 7,,two reams,,,,x\r\n"
      "Call service,12-02-2026,,,,ask for Jo,,,,\r\n"
      "File taxes,12-03-2026,041527,Dept:7,,,,,,\r\n";
  // The quoted form that a save gives the first and third hand-made records. Comments are fields
  // six to ten, so "two reams" is the first comment and "x" the fifth.
  const std::string buyPaper = line({"Buy paper", "12-01-2026", "123126", "Doc. 7", "", "two reams", "", "", "", "x"});
  const std::string fileTaxes = line({"File taxes", "12-03-2026", "041527", "Dept:7"});

  // Runs before each test body, so a test that needs other contents simply writes JOB.DAT again
  // before its run.
  ViewCommentsTest() { folder.write("JOB.DAT", handMade); }

  // Fits one-digit numbers: eight characters of label, the digit and a blank fill the ten columns
  // read. A two-digit number would make eleven characters and never match.
  void expectEntryScreen(int number) { EXPECT_EQ(twin.text(2, 15, 10), "NUMBER  " + std::to_string(number) + " "); }
  void expectEndBanner() {
    EXPECT_TRUE(showsInColour(twin, 23, 5, "              End of file . . . Press any key to continue              ", 0, 3));
  }
  // The five input rows as they stand before anything is typed. Row 16 has the cursor block in
  // column 15 and fifty underscores after it; the other rows have underscores in all 51 columns.
  // The colour is checked from column 16 on, which leaves the cursor's cell out.
  void expectEmptyCommentRows() {
    for (int row = 16; row <= 20; ++row) {
      EXPECT_EQ(twin.text(row, 15, 51), row == 16 ? "\xDC" + std::string(50, '_') : std::string(51, '_')) << row;
      EXPECT_TRUE(twin.coloured(row, 16, 50, 3, 1)) << row;
    }
  }
};

TEST_F(ViewCommentsTest, EntryScreenCellByCell) {
  struct Piece {
    int row, column;
    std::string text;
    int colour, background;
  };
  // Values stand on background 0 and labels on 1. "Buy paper" fills columns 23 to 31, so the blank
  // at 32 in 7 on 1 shows that the value's background ends with its last letter. The due date
  // 123126 appears as 12-31-26. Comments one and five land on rows 16 and 20, and the empty second
  // one leaves row 17 in the screen's own colours.
  const Piece pieces[] = {
      {2, 15, "NUMBER  1 ", 7, 1},
      {2, 55, "FILE: ", 7, 1},
      {2, 61, "JOB.DAT", 3, 1},
      {4, 15, "Job:    ", 7, 1},
      {4, 23, "Buy paper", 7, 0},
      {4, 32, " ", 7, 1},
      {6, 15, "Dated:  ", 7, 1},
      {6, 23, "12-01-2026", 7, 0},
      {8, 15, "Ref:    ", 7, 1},
      {8, 23, "Doc. 7", 7, 0},
      {10, 15, "Due:    ", 7, 1},
      {10, 23, "12-31-26", 7, 0},
      {13, 15, " COMMENTS: ", 0, 3},
      {16, 15, "two reams", 7, 0},
      {17, 15, " ", 7, 1},
      {20, 15, "x", 7, 0},
      {23, 6, " Press ENTER for next file, ESC to exit. Type  P to print,  E to edit. ", 0, 3},
  };
  device.check([&] {
    for (const Piece& piece : pieces) {
      EXPECT_TRUE(showsInColour(twin, piece.row, piece.column, piece.text, piece.colour, piece.background));
    }
    EXPECT_EQ(twin.rowText(1), std::string(80, ' '));
    EXPECT_EQ(console.foreground(), 7);
    EXPECT_EQ(console.background(), 1);
  });
  // Entry 2 has neither due date nor reference: the due line keeps its two dashes without digits.
  device.type("\r");
  device.check([&] {
    expectEntryScreen(2);
    EXPECT_EQ(twin.text(10, 15, 10), "Due:    --");
    EXPECT_EQ(twin.text(8, 23, 2), "  ");  // an empty reference shows nothing
  });
  EXPECT_TRUE(runFrom(viewComments));
}

TEST_F(ViewCommentsTest, KeysAtTheEntryPrompt) {
  struct Case {
    std::string key;
    int sheets;  // entry sheets printed
  };
  // Only upper-case P and E act; P prints the sheet of the entry on screen.
  const Case cases[] = {{"\r", 0}, {"p", 0}, {"e", 0}, {keys::down, 0}, {"x", 0}, {"P", 1}};
  // A console and program of its own for each case, so that beeps and printed text count from
  // nothing. All the keys lead on to entry 2, P included, which prints entry 1 on the way.
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    Program p{fresh.console};
    fresh.console.useFolders(folder.path(), folder.path());
    fresh.device.key(item.key);
    fresh.device.check([&] {
      EXPECT_EQ(fresh.text(2, 15, 10), "NUMBER  2 ");
      EXPECT_EQ(fresh.device.beeps(), 0);
      const std::string& printed = fresh.device.printed();
      // Form feeds stand for sheets here: one for P, none for the other keys.
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), item.sheets) << printed;
      if (item.sheets) {
        EXPECT_NE(printed.find("ENTRY #     1 \r\n"), std::string::npos) << printed;
      }
    });
    fresh.device.key("\x1B");
    fresh.device.check([&] { EXPECT_EQ(fresh.text(4, 29, 24), " Program functions are: "); });
    EXPECT_TRUE(fresh.run([&] { runScreens(p, Next{viewComments}); }));
    EXPECT_TRUE(fresh.device.scriptDone());
  }
  EXPECT_EQ(folder.read("JOB.DAT"), handMade);
}

TEST_F(ViewCommentsTest, EscAtTheFirstPromptWritesNothing) {
  program.commentsEdited = true;  // even when left set by an earlier walk-through
  device.key("\x1B");
  device.check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom(viewComments));
  EXPECT_EQ(folder.read("JOB.DAT"), handMade);
  EXPECT_FALSE(program.commentsEdited);
}

TEST_F(ViewCommentsTest, CommentsReplacedOnOneEntryAreSavedAtEscWithoutANotice) {
  // Enter passes entry 1, then E opens entry 2 for editing.
  device.type("\rE");
  device.check([&] {
    expectEntryScreen(2);
    EXPECT_EQ(twin.text(4, 15, 20), "Job:    Call service");
    EXPECT_TRUE(showsInColour(twin, 6, 15, " OLD COMMENTS; ", 0, 3));
    EXPECT_TRUE(showsInColour(twin, 8, 15, "ask for Jo", 7, 0));
    EXPECT_EQ(twin.text(14, 15, 15), " NEW COMMENTS; ");
    EXPECT_TRUE(showsInColour(twin, 23, 13, " ANY OLD COMMENTS WILL ALL BE REPLACED BY NEW COMMENTS. ", 0, 3));
    expectEmptyCommentRows();
    EXPECT_EQ(twin.rowText(10), std::string(80, ' '));  // no due line here
  });
  // Five Enters, one for each row: "new one", empty, "third", empty, empty. The fifth ends the
  // edit and brings up entry 3. The empty second row stays an empty field in the file, so "third"
  // is not moved up.
  device.type("new one\r\rthird\r\r\r");
  device.check([&] { expectEntryScreen(3); });
  device.key("\x1B");
  // Straight to the main menu: the written notice would pause, and the
  // re-run question poll, before it.
  device.check([&] {
    EXPECT_TRUE(mainMenuShown());
    EXPECT_FALSE(program.commentsEdited);
  });
  EXPECT_TRUE(runFrom(viewComments));
  // The save writes the whole table, so the two entries that were not edited come back quoted as
  // well.
  EXPECT_EQ(folder.read("JOB.DAT"),
            buyPaper + line({"Call service", "12-02-2026", "", "", "", "new one", "", "third"}) + fileTaxes);
}

TEST_F(ViewCommentsTest, EditingTheLastEntryShowsTheBannerOverTheEditScreenThenSaves) {
  folder.write("JOB.DAT", buyPaper);
  // With no entry after this one, the fifth Enter leads to the end banner. The save waits for the
  // key pressed there.
  device.type("E\r\r\r\r\r");  // five empty rows: no comments at all
  device.check([&] {
    expectEndBanner();
    EXPECT_EQ(twin.text(14, 15, 15), " NEW COMMENTS; ");
    EXPECT_EQ(twin.text(8, 15, 9), "two reams");  // the old comments still on screen
  });
  device.type(" ");
  device.check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom(viewComments));
  EXPECT_EQ(folder.read("JOB.DAT"), line({"Buy paper", "12-01-2026", "123126", "Doc. 7"}));
}

TEST_F(ViewCommentsTest, EscInTheThirdRowStartsTheNewCommentsAgain) {
  folder.write("JOB.DAT", buyPaper);
  // Two rows are finished and the third is half typed when Esc arrives. The check then finds the
  // table's comments empty as well as the rows on screen: neither "first" and "second" nor the old
  // "two reams" comes back.
  device.type("Efirst\rsecond\rthi\x1B");
  device.check([&] {
    expectEmptyCommentRows();
    for (const std::string& comment : program.table.row(1).comments) EXPECT_EQ(comment, "");
    EXPECT_EQ(program.commentLineNumber, 1);
  });
  device.type("only\r\r\r\r\r");
  device.check([&] { expectEndBanner(); });
  device.type("\r");
  EXPECT_TRUE(runFrom(viewComments));
  EXPECT_EQ(folder.read("JOB.DAT"), line({"Buy paper", "12-01-2026", "123126", "Doc. 7", "", "only"}));
}

TEST_F(ViewCommentsTest, AnEmptyFileShowsTheBannerOverTheMainMenuAndWritesNothing) {
  folder.write("JOB.DAT", "");
  // The inode is compared because the contents could not tell: saving an empty table would give an
  // empty file again.
  struct stat before {};
  ::stat((folder.path() / "JOB.DAT").c_str(), &before);
  device.type("4");
  device.check([&] {
    expectEndBanner();
    EXPECT_EQ(twin.text(4, 29, 24), " Program functions are: ");
  });
  device.type("\r");
  device.check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom([](Program&) { return mainMenuNormalEntry(); }));
  struct stat after {};
  ::stat((folder.path() / "JOB.DAT").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a save would have put a new file in its place
}

// Values longer than the input screens allow (a file written elsewhere) end
// at the row's end instead of running on over the rows below.
TEST_F(ViewCommentsTest, OverlongValuesStayOnTheirRows) {
  // A job starts in column 23, which leaves 58 columns up to 80, and a comment starts in column
  // 15, which leaves 66. Unclipped, the 300 letters of the job would run on into row 5, and the 70
  // of the second comment would put four on row 18.
  folder.write("JOB.DAT",
               line({std::string(300, 'J'), "12-01-2026", "", "", "", std::string(200, 'a'), std::string(70, 'b')}));
  device.check([&] {
    EXPECT_EQ(twin.rowText(4), rowOf({{15, "Job:    " + std::string(58, 'J')}}));
    EXPECT_EQ(twin.rowText(5), std::string(80, ' '));
    EXPECT_EQ(twin.rowText(16), rowOf({{15, std::string(66, 'a')}}));
    EXPECT_EQ(twin.rowText(17), rowOf({{15, std::string(66, 'b')}}));
    EXPECT_EQ(twin.rowText(18), std::string(80, ' '));
  });
  device.type("E");
  device.check([&] {
    EXPECT_EQ(twin.rowText(5), std::string(80, ' '));
    EXPECT_EQ(twin.rowText(8), rowOf({{15, std::string(66, 'a')}}));
    EXPECT_EQ(twin.rowText(13), std::string(80, ' '));
  });
  EXPECT_TRUE(runFrom(viewComments));
}

// A walk-through abandoned after an edit (here its save fails) leaves no
// comment save pending: the next save, by add task, shows its notice and asks
// the re-run question.
TEST_F(ViewCommentsTest, AnAbandonedWalkThroughLeavesLaterSavesAlone) {
  SmallDisk disk;
  if (!disk.mount(folder.path(), "size=64k")) GTEST_SKIP() << "needs root to mount a small file system";
  { std::ofstream(disk.path() / "JOB.DAT", std::ios::binary) << buyPaper; }
  console.useFolders(disk.path(), disk.path());
  device.type("4E\r\r\r\r\r");
  // The disk turns read-only while the banner waits for a key: the file has been loaded and edited
  // by then, and the save is still to come. It must be writable again before add task runs, or
  // that save would fail too.
  device.check([&] {
    expectEndBanner();
    disk.remountReadOnly();
  });
  device.type(" ");
  device.check([&] {
    EXPECT_EQ(twin.text(11, 29, 26), "or TASK ERROR # 70 - 735  ");
    EXPECT_FALSE(program.commentsEdited);
    disk.remountWritable();
  });
  device.type("\r");
  // Were the comment save still pending, add task's save would go straight to the main menu, as
  // after Esc in a walk-through, and neither text below would appear.
  device.type("1\r");  // add task, and at once the end of adding
  device.check([&] {
    EXPECT_EQ(twin.text(20, 25, 29), "** F I L E   W R I T T E N **");
    EXPECT_EQ(twin.text(17, 25, 31), "Do you wish to re-run program? ");
  });
  EXPECT_TRUE(runFrom([](Program&) { return mainMenuNormalEntry(); }));
  std::ifstream in(disk.path() / "JOB.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), buyPaper);  // the lost edit was never written
}

}  // namespace
}  // namespace piptub
