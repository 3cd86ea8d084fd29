#include "support/ShowsInColour.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/ViewTasks.h"

namespace piptub {
namespace {

class ViewTasksTest : public TaskScreenFixture {
 protected:
  // The list row of one entry as it stands in the window.
  static std::string listed(const std::string& number, const std::string& job, const std::string& dated,
                            const std::string& reference, const std::string& due) {
    return rowOf({{1, "No. " + number}, {11, job}, {47, dated}, {59, reference}, {72, due}});
  }

  static std::string statistics(int entries, int due) {
    return " FILE JOB.DAT CONTAINS  " + std::to_string(entries) + "  ENTRIES OF WHICH  " + std::to_string(due) +
           "  ARE DUE ";
  }

  // Rows 1 to 3 and 25 as the list leaves them, whatever it scrolled.
  void expectFrameStands(int entries, int due) {
    const std::string line = statistics(entries, due);
    EXPECT_EQ(twin.text(1, 10, static_cast<int>(line.size())), line);
    EXPECT_EQ(twin.rowText(2),
              rowOf({{1, " #"}, {18, "JOB or TASK"}, {48, "Dated"}, {59, "Reference"}, {72, "Due-Date"}}));
    EXPECT_EQ(twin.rowText(3), std::string(79, '\xCD') + " ");
    EXPECT_EQ(twin.rowText(25), rowOf({{29, " Press any key to continue "}}));
  }

  void expectEndMessage() {
    EXPECT_TRUE(showsInColour(twin, 25, 1, "          This is the end of the file,        press ENTER to continue.         ", 0, 3));
    EXPECT_EQ(console.windowTop(), 1);
    EXPECT_EQ(console.windowBottom(), 24);
  }
};

TEST_F(ViewTasksTest, OneRowPerKeyWithDueDatesBlinkingAndCounted) {
  folder.write("JOB.DAT", line({"Pay rent", "12-20-2026", "122226", "Flat 2"}) +       // due today
                              line({"Renew lease", "12-31-1995", "122326", "R-17"}) +  // due tomorrow
                              line({"Old plan", "06-14-2026", "123195"}) +             // 1995: long past
                              line({"Someday", "01-02-2026"}));
  device.check([&] {
    expectFrameStands(4, 1);
    EXPECT_TRUE(twin.coloured(1, 10, 6, 0, 3));
    EXPECT_TRUE(twin.coloured(1, 16, 7, 15, 3));
    EXPECT_TRUE(twin.coloured(2, 1, 80, 7, 1));
    EXPECT_TRUE(twin.coloured(25, 29, 27, 0, 3));
    EXPECT_EQ(twin.rowText(23), listed(" 1 ", "Pay rent", "20-12-26", "Flat 2", "12-22-26"));
    EXPECT_TRUE(twin.coloured(23, 72, 8, 23, 0));
    EXPECT_TRUE(twin.coloured(23, 1, 71, 7, 1));
    EXPECT_EQ(twin.rowText(24), std::string(80, ' '));
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(device.tunes(), std::vector<std::string>{"MB O2 L6"});
    EXPECT_EQ(device.beeps(), 1);  // the headless speaker plays no music strings
  });
  device.type(" ");
  device.check([&] {
    EXPECT_EQ(twin.rowText(22), listed(" 1 ", "Pay rent", "20-12-26", "Flat 2", "12-22-26"));
    EXPECT_EQ(twin.rowText(23), listed(" 2 ", "Renew lease", "31-12-95", "R-17", "12-23-26"));
    EXPECT_TRUE(twin.coloured(23, 72, 8, 7, 1));
  });
  device.key(keys::down);
  device.type("x");
  device.check([&] {
    EXPECT_EQ(twin.rowText(22), listed(" 3 ", "Old plan", "14-06-26", "", "12-31-95"));
    EXPECT_TRUE(twin.coloured(22, 72, 8, 23, 0));
    EXPECT_EQ(twin.rowText(23), listed(" 4 ", "Someday", "02-01-26", "", "--"));
    expectFrameStands(4, 2);
  });
  device.type("\r");
  device.check([&] { expectEndMessage(); });
  device.type("ab\r");  // typing before Enter is ignored
  device.check([&] {
    EXPECT_TRUE(mainMenuShown());
    EXPECT_EQ(program.dueCount, 0);
  });
  EXPECT_TRUE(runFrom(viewTasks));
  EXPECT_TRUE(device.scriptDone());
}

TEST_F(ViewTasksTest, AnEmptyFileGoesStraightToTheEndMessage) {
  folder.write("JOB.DAT", "");
  device.check([&] {
    EXPECT_EQ(twin.text(1, 10, 56), statistics(0, 0));
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(twin.rowText(row), std::string(80, ' ')) << row;
    expectEndMessage();
  });
  device.type("\r");
  device.check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom(viewTasks));
}

// The end message fills row 25 up to column 79: what is typed before Enter
// echoes in column 80 and goes no further, whatever its length.
TEST_F(ViewTasksTest, TheLineTypedAtTheEndEchoesOnlyInsideRow25) {
  folder.write("JOB.DAT", line({"only", "12-01-2026"}));
  device.type(" ").type(std::string(100, 'w')).check([&] {
    expectEndMessage();
    EXPECT_EQ(twin.text(25, 80, 1), "w");
  });
  device.type(std::string(100, '\b') + "z").check([&] {
    expectEndMessage();
    EXPECT_EQ(twin.text(25, 80, 1), "z");
  });
  device.type("\r").check([&] { EXPECT_TRUE(mainMenuShown()); });
  EXPECT_TRUE(runFrom(viewTasks));
}

TEST_F(ViewTasksTest, EscapeLeavesAtOnceWithOnlyTheShownDueEntriesCounted) {
  folder.write("JOB.DAT", line({"first", "12-01-2026", "120126"}) + line({"second", "12-01-2026", "120226"}));
  device.check([&] { EXPECT_EQ(twin.text(1, 10, 56), statistics(2, 1)); });
  device.key("\x1B");
  device.check([&] {
    EXPECT_TRUE(mainMenuShown());
    EXPECT_EQ(twin.text(20, 31, 30), "USING : JOB.DAT               ");  // no "(Jobs due)."
    EXPECT_EQ(console.windowTop(), 1);
    EXPECT_EQ(console.windowBottom(), 24);
  });
  EXPECT_TRUE(runFrom(viewTasks));
  EXPECT_EQ(device.tunes().size(), 1u);
}

TEST_F(ViewTasksTest, LongListsScrollInsideTheWindowOnly) {
  std::string data;
  for (int i = 1; i <= 25; ++i) data += line({"job " + std::to_string(i), "12-01-2026"});
  folder.write("JOB.DAT", data);
  device.type(std::string(24, ' '));
  device.check([&] {
    // Rows 4 to 23 hold the last 20 rows shown; row 24 waits for the next.
    for (int i = 6; i <= 25; ++i) {
      const std::string number = " " + std::to_string(i) + " ";
      EXPECT_EQ(twin.rowText(i - 2), listed(number, "job " + std::to_string(i), "01-12-26", "", "--")) << i;
    }
    EXPECT_EQ(twin.rowText(24), std::string(80, ' '));
    expectFrameStands(25, 0);
  });
  EXPECT_TRUE(runFrom(viewTasks));
}

// Files written elsewhere may hold fields longer than the input screens
// allow: their rows run on inside the window, and the frame around it stays.
TEST_F(ViewTasksTest, OverlongFieldsRunOnInsideTheWindowOnly) {
  const std::string longJob(300, 'J');
  folder.write("JOB.DAT", line({longJob, "12-01-2026", "120126", std::string(100, 'R')}) +
                              line({std::string(100000, 'x'), "12-01-2026", std::string(5000, '7')}) +
                              line({"after", "12-02-2026", "", "ok"}));
  device.check([&] {
    expectFrameStands(3, 1);
    // 300 characters from column 11 fill the rest of one row and three
    // more; each later value that finds its column passed starts a new row.
    EXPECT_EQ(twin.rowText(18), rowOf({{1, "No.  1 "}, {11, std::string(70, 'J')}}));
    EXPECT_EQ(twin.rowText(21), rowOf({{1, std::string(70, 'J')}}));
    EXPECT_EQ(twin.rowText(22), rowOf({{47, "01-12-26"}, {59, std::string(22, 'R')}}));
    // The due mark goes back to column 72 of the row it is on.
    EXPECT_EQ(twin.rowText(23), std::string(71, 'R') + "12-01-26 ");
  });
  device.type("  ");
  device.check([&] {
    expectFrameStands(3, 1);
    EXPECT_EQ(twin.rowText(23), listed(" 3 ", "after", "02-12-26", "ok", "--"));
  });
  EXPECT_TRUE(runFrom(viewTasks));
}

}  // namespace
}  // namespace piptub
