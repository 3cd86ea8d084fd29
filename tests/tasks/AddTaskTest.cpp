/*
 * Plays sessions of adding entries on a headless console and compares the screen and the written
 * work file with what a user should get. A test first queues keys and checks on the device in the
 * order they are to happen; nothing runs until the run call at its end, which plays the queue
 * against the program. A check therefore sees the screen as it stands after the keys queued before
 * it. Files have to be in the folder before the run, and their final contents are compared after
 * it.
 */
#include "tasks/AddTask.h"

#include "frame/FrameFixture.h"
#include "frame/StartUp.h"
#include "support/ShowsInColour.h"
#include "tasks/WorkFileDialogs.h"

namespace piptub {
namespace {

// Adding entries as a user does, from the main menu or a new file, with Caps
// Lock on: the script types unshifted (lower-case) letters for upper case.
class AddTaskTest : public FrameFixture {
 protected:
  // Entries are dated from this clock, hence 12-22-2026 in the expected records. Naming the work
  // file here lets a test start at addTasks without choosing a file first.
  AddTaskTest() {
    console.keyboardFlags(ConsoleScreen::capsLock);
    device.setNow(2026, 12, 22, 10, 15);
    program.workFileName = "JOB.DAT";
  }

  // True means that the script ran out while the program was still waiting for a key, false that
  // the program ended by itself.
  bool runFrom(Screen screen) {
    return twin.run([&] { runScreens(program, Next{std::move(screen)}); });
  }

  // One entry with no comments: task, due date, reference, then "n".
  void entry(const std::string& job, const std::string& due = "", const std::string& reference = "") {
    // Empty arguments still send their Enter: entry("second") types second, three Enters and n.
    device.type(job + "\r" + due + "\r" + reference + "\r" + "n");
  }

  // Queued like the keys, so it belongs after the Enter that ends the entries.
  void expectRerunQuestion() {
    device.check([&] {
      EXPECT_EQ(twin.text(20, 25, 29), "** F I L E   W R I T T E N **");
      EXPECT_EQ(twin.text(17, 25, 31), "Do you wish to re-run program? ");
    });
  }
};

TEST_F(AddTaskTest, EntryScreenCellByCell) {
  // One entry is in the file already, so the new one is number 2.
  folder.write("JOB.DAT", line({"one", "12-01-2026"}));
  device.check([&] {
    EXPECT_EQ(twin.text(3, 21, 11), "NUMBER  2  ");
    EXPECT_EQ(twin.text(3, 42, 14), "FILE = JOB.DAT");
    // "FILE = " fills columns 42 to 48, so the seven cells of the name start at 49.
    EXPECT_TRUE(twin.coloured(3, 49, 7, 3, 1));
    EXPECT_EQ(twin.text(6, 21, 37), "Enter new task or press ENTER to end.");
    // The " : " takes columns 20 to 22; the 35 cells of the field, and the cursor, start at 23.
    EXPECT_EQ(twin.text(8, 20, 38), " : " + std::string(35, '_'));
    EXPECT_TRUE(twin.coloured(8, 23, 35, 3, 1));
    EXPECT_TRUE(twin.screen().cursorVisible());
    EXPECT_EQ(console.cursorRow(), 8);
    EXPECT_EQ(console.cursorColumn(), 23);
  });
  device.type("call bob\r");
  device.check([&] {
    EXPECT_EQ(twin.text(10, 21, 33), "Enter optional due-date (MMDDYY).");
    EXPECT_EQ(twin.text(12, 20, 9), " : ______");
  });
  device.type("\r");
  device.check([&] {
    EXPECT_EQ(twin.text(14, 21, 56), "Enter optional number or reference (Doc., Dept:, Other).");
    EXPECT_EQ(twin.text(16, 20, 13), " : __________");
  });
  device.type("\r");
  device.check([&] { EXPECT_EQ(twin.text(18, 21, 31), "DO YOU HAVE COMMENTS TO ENTER? "); });
  EXPECT_TRUE(runFrom(addTasks));
}

TEST_F(AddTaskTest, ANewFileWithTwoEntriesIsWrittenExactly) {
  device.type("n");  // the start-up box: a new file
  // The name is typed without an extension; the file read below is TASKS.DAT.
  device.type("tasks\r\r");
  device.type("call ").type("BOB\r");  // a shifted BOB arrives as "bob"
  device.type("063027\r");
  // The comma must stay inside the quoted reference and not start a new field.
  device.type("dept:7, 2\r");
  device.type("y");
  // Comment 1 ends by the wrap at a blank past column 60, comment 2 is a full
  // hyphenated row, comment 3 ends with Enter, and 4 and 5 stay empty.
  const std::string first = std::string(46, 'a') + " word";  // the blank lands in column 61
  device.type(first);
  // WORD already stands in comment 2, so 46 of these 50 letters fill it up to 50 characters and
  // the hyphen takes the 51st cell. The 4 letters left over open comment 3, in front of LAST.
  device.type(std::string(50, 'b'));
  device.type("last\r\r\r");
  entry("second");
  // An empty task ends the adding and has the file written.
  device.type("\r");
  expectRerunQuestion();
  EXPECT_TRUE(runFrom(chooseWorkFile));

  // A record has ten quoted fields, empty ones included: task, date, due date, reference, one that
  // stays empty here, and five comments.
  const std::string expected =
      "\"CALL bob\",\"12-22-2026\",\"063027\",\"DEPT:7, 2\",\"\",\"" + std::string(46, 'A') + "\",\"WORD" +
      std::string(46, 'B') + "-\",\"" + std::string(4, 'B') + "LAST\",\"\",\"\"\r\n" +
      "\"SECOND\",\"12-22-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
  EXPECT_EQ(folder.read("TASKS.DAT"), expected);
}

TEST_F(AddTaskTest, FieldBoundaries) {
  // Each run: one entry whose fields are typed as given, then Enter to end.
  struct Run {
    // Names the run in failure messages; the fields below are what the file must hold, not what
    // was typed.
    const char* what;
    std::string typed;
    std::string job, due, reference;
  };
  // An answer that is too long is dropped whole, not cut: 36 letters and then abc leave ABC. The
  // due dates turn on the month in front: 06, 7 and +5 pass, while 13, 0A and -5 are asked for
  // again. An accepted date is kept as typed, so +51226 keeps its plus sign.
  const Run runs[] = {
      {"35 characters", std::string(35, 'j') + "\r\r\rn\r", std::string(35, 'J'), "", ""},
      {"36 characters then 3", std::string(36, 'j') + "\r" + "abc\r\r\rn\r", "ABC", "", ""},
      {"35 characters with blanks", "call the landlord about the heating\r\r\rn\r",
       "CALL THE LANDLORD ABOUT THE HEATING", "", ""},
      {"36 characters with blanks then 3", "call the landlords about the heating\rabc\r\r\rn\r", "ABC", "", ""},
      {"due 06...", "x\r063095\r\rn\r", "X", "063095", ""},
      {"due 13... refused", "x\r133095\r063095\r\rn\r", "X", "063095", ""},
      {"due 0A refused", "x\r0a\r7\r\rn\r", "X", "7", ""},
      {"due 7 accepted", "x\r7\r\rn\r", "X", "7", ""},
      {"due +5 reads as 5", "x\r+51226\r\rn\r", "X", "+51226", ""},
      {"due -5 refused", "x\r-5\r05\r\rn\r", "X", "05", ""},
      {"seven digits", "x\r1234567\r12\r\rn\r", "X", "12", ""},
      {"empty due", "x\r\r\rn\r", "X", "", ""},
      {"reference of 10", "x\r\r0123456789\rn\r", "X", "", "0123456789"},
      {"reference of 11", "x\r\r01234567890\rref\rn\r", "X", "", "REF"},
  };
  for (const Run& run : runs) {
    // A folder, console and program for each run, so that keys left over or entries written by one
    // cannot reach the next. The fixture's settings belong to its own console and are made again
    // here.
    TempFolder own;
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.useFolders(own.path(), own.path());
    fresh.console.keyboardFlags(ConsoleScreen::capsLock);
    fresh.device.setNow(2026, 12, 22);
    own.write("JOB.DAT", "");
    fresh.device.type(run.typed);
    fresh.run([&] { runScreens(p, Next{addTasks}); });
    // line() fills up the fields it is not given with empty ones, so four values stand for a whole
    // record.
    EXPECT_EQ(own.read("JOB.DAT"), line({run.job, "12-22-2026", run.due, run.reference})) << run.what;
  }
}

TEST_F(AddTaskTest, RefusalMessages) {
  folder.write("JOB.DAT", "");
  device.type(std::string(36, 'j') + "\r");
  device.check([&] {
    EXPECT_EQ(twin.text(9, 23, 8), "TOO LONG");
    // The field is drawn anew, and the blank after it shows that the 36th letter is wiped too.
    EXPECT_EQ(twin.text(8, 23, 36), std::string(35, '_') + " ");
  });
  device.type("job\r133095\r");
  device.check([&] {
    EXPECT_EQ(twin.text(13, 23, 42), "Data entered is invalid. Please re-enter. ");
    EXPECT_EQ(device.beeps(), 1);  // the sound cue, where music cannot play
  });
  device.type("1234567\r");
  device.check([&] {
    EXPECT_EQ(twin.text(13, 23, 8), "Data ent");  // seven digits bring the prompt back without a new message
    // Six empty cells and 30 blanks: nothing of the seven digits is left on the row.
    EXPECT_EQ(twin.text(12, 23, 36), "______" + std::string(30, ' '));
  });
  device.type("\r");
  // An accepted answer, here an empty one, clears the message.
  device.check([&] { EXPECT_EQ(twin.text(13, 22, 43), std::string(43, ' ')); });
  device.type("01234567890\r");
  device.check([&] { EXPECT_EQ(twin.text(17, 23, 8), "TOO LONG"); });
  device.type("ok\r");
  device.check([&] { EXPECT_EQ(twin.text(17, 23, 10), std::string(10, ' ')); });
  EXPECT_TRUE(runFrom(addTasks));
}

TEST_F(AddTaskTest, EscInTheSecondCommentLineStartsTheCommentsOver) {
  folder.write("JOB.DAT", "");
  device.type("job\r\r\ry");
  device.type("first line\r");
  device.type("sec\x1B");
  device.check([&] {
    // The mark is back in the first cell of comment 1, so Esc drops the finished first line as
    // well as the one being typed.
    EXPECT_EQ(twin.text(16, 15, 51), "\xDC" + std::string(50, '_'));
    EXPECT_EQ(twin.text(17, 15, 51), std::string(51, '_'));
  });
  // Six Enters: one ends "again", four leave comments 2 to 5 empty, and the last ends the adding
  // at the next task.
  device.type("again\r\r\r\r\r\r");
  EXPECT_TRUE(runFrom(addTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), line({"JOB", "12-22-2026", "", "", "", "AGAIN"}));
}

TEST_F(AddTaskTest, CommentScreen) {
  folder.write("JOB.DAT", "");
  // The last Enter answers the comment question, where it counts as yes and opens this screen.
  device.type("job\r0101\rref\r\r");
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 3, 15, "NUMBER  1 ", 7, 0));
    EXPECT_EQ(twin.text(5, 15, 11), "Job:    JOB");
    EXPECT_EQ(twin.text(7, 15, 11), "Ref:    REF");
    EXPECT_EQ(twin.text(9, 15, 12), "Due:    0101");
    EXPECT_TRUE(showsInColour(twin, 13, 15, " COMMENTS: ", 0, 3));
    // Comments 2 to 5; row 16 is left out because the typing mark stands in it.
    for (int row = 17; row <= 20; ++row) EXPECT_EQ(twin.text(row, 15, 51), std::string(51, '_'));
  });
  EXPECT_TRUE(runFrom(addTasks));
}

TEST_F(AddTaskTest, AnyOtherKeySkipsTheComments) {
  folder.write("JOB.DAT", "");
  // One key answers the question, with no Enter after it; an extra Enter would be taken as an
  // empty next task and end the adding.
  for (const std::string& key : {std::string("\x1B"), std::string("n"), keys::down}) device.type("x\r\r\r").key(key);
  device.type("\r");
  EXPECT_TRUE(runFrom(addTasks));
  const std::string x = line({"X", "12-22-2026"});
  EXPECT_EQ(folder.read("JOB.DAT"), x + x + x);
}

TEST_F(AddTaskTest, EnterOnTheFirstTaskSavesTheFileUnchanged) {
  // Already in the written form, so loading and saving must give the same bytes, with the comma
  // still inside its comment.
  const std::string old = line({"keep", "01-01-2020", "", "", "", "comment, with comma"});
  folder.write("JOB.DAT", old);
  device.type("\r");
  expectRerunQuestion();
  EXPECT_TRUE(runFrom(addTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), old);
}

TEST_F(AddTaskTest, AFullFileIsSavedUnchanged) {
  std::string full;
  // 500 entries are the limit for adding, so no task is asked for and the script types nothing.
  for (int i = 1; i <= 500; ++i) full += line({"job " + std::to_string(i), "01-01-2026"});
  folder.write("JOB.DAT", full);
  // The notice stands during a pause and not while a key is awaited, so it is looked at there.
  device.checkAtPause([&] {
    EXPECT_TRUE(showsInColour(twin, 9, 33, "THIS FILE IS FULL!", 23, 1));
  });
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 20, 25, "** F I L E   W R I T T E N **", 23, 1));  // in the colours of the notice
  });
  EXPECT_TRUE(runFrom(addTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), full);
}

TEST_F(AddTaskTest, AFileOfMoreThan500EntriesLosesNothing) {
  std::string big;
  // 120 entries above the limit: it stops adding, but must not cut what was loaded when the file
  // is saved.
  for (int i = 1; i <= 620; ++i) big += line({"job " + std::to_string(i)});
  folder.write("JOB.DAT", big);
  EXPECT_TRUE(runFrom(addTasks));
  EXPECT_EQ(folder.read("JOB.DAT"), big);
}

TEST_F(AddTaskTest, RerunWithLowerCaseYAsksForTheNextFileOnTheSameScreen) {
  folder.write("JOB.DAT", "");
  folder.write("NEXT.DAT", line({"n", "01-01-2026", "010126"}));
  device.type("\r");
  device.type("Y");  // shifted: arrives as "y", which counts too
  device.check([&] {
    EXPECT_EQ(twin.text(17, 25, 31), "Do you wish to re-run program? ");
    // The prompt takes the row where the FILE WRITTEN notice stood, while the question stays above
    // it.
    EXPECT_EQ(twin.text(20, 18, 36), "ENTER NAME OF FILE YOU WANT TO USE: ");
  });
  device.type("next\r\r");
  device.check([&] { EXPECT_EQ(twin.text(20, 31, 29), "USING : NEXT.DAT  (Jobs due)."); });
  EXPECT_TRUE(runFrom(addTasks));
}

TEST_F(AddTaskTest, AnyOtherKeyAtTheRerunQuestionEnds) {
  for (const std::string& key : {std::string("\r"), std::string("n"), std::string("\x1B"), keys::up}) {
    TempFolder own;
    HeadlessConsole fresh;
    Program p(fresh.console);
    fresh.console.useFolders(own.path(), own.path());
    own.write("JOB.DAT", "");
    fresh.device.type("\r").key(key);
    // False because the program ended by itself; the PIP-TUB text below is then on the screen.
    EXPECT_FALSE(fresh.run([&] { runScreens(p, Next{addTasks}); }));
    EXPECT_EQ(fresh.text(12, 3, 7), "PIP-TUB");
  }
}

TEST_F(AddTaskTest, ChoiceNineLeavesTheWorkFileUntouched) {
  const std::string old = line({"keep", "01-01-2020", "010120"});
  folder.write("JOB.DAT", old);
  // Comparing the contents alone would not notice a file rewritten with the same bytes; the time
  // of the last write does.
  const auto before = std::filesystem::last_write_time(folder.path() / "JOB.DAT");
  device.type("e\r\r9");
  // Runs the program from its start-up box, so the script has to choose the file before it reaches
  // the menu.
  EXPECT_FALSE(twin.run([&] { runPiptub(console); }));
  EXPECT_EQ(folder.read("JOB.DAT"), old);
  EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "JOB.DAT"), before);
}

TEST_F(AddTaskTest, NewFileFromTheMainMenu) {
  folder.write("JOB.DAT", "");
  device.type("e\r\r");  // start-up: existing JOB.DAT
  device.type("6");
  device.check([&] {
    EXPECT_EQ(twin.text(7, 31, 12), "1 = ADD TASK");  // written over the menu's lower lines
    EXPECT_EQ(twin.text(20, 55, 8), std::string(8, '\xDB'));
  });
  // Once the new file is named, the program goes straight on to adding, so the first entry can
  // follow at once.
  device.type("new\r\r");
  entry("first");
  device.type("\r");
  // True, as the script stops at the re-run question after the file has been written.
  EXPECT_TRUE(twin.run([&] { runPiptub(console); }));
  EXPECT_EQ(folder.read("NEW.DAT"), line({"FIRST", "12-22-2026"}));
}

}  // namespace
}  // namespace piptub
