// One due text on one day gets the same answer wherever the program tells
// what is due: the main menu's "(Jobs due)." after the file is opened, the
// blinking due date and the count of View tasks, --due, and the DUE of the
// export as a calendar program reads it against the same day.

#include <ctime>
#include <sstream>
#include <string>

#include "commandline/WorkFileCommands.h"
#include "frame/ScreenFlow.h"
#include "tasks/DueDates.h"
#include "tasks/TaskScreenFixture.h"
#include "tasks/ViewTasks.h"
#include "tasks/WorkFileDialogs.h"

namespace piptub::commandline {
namespace {

struct Day {
  int year, month, day;
  const char* text;  // as the clock gives it
};
const Day todays[] = {
    {1999, 12, 31, "12-31-1999"},
    {2000, 1, 1, "01-01-2000"},
    {2026, 12, 24, "12-24-2026"},
    {2079, 12, 31, "12-31-2079"},
    {2080, 1, 1, "01-01-2080"},  // past the window, every due date is past
};

struct Case {
  const char* due;
  bool dueOn[std::size(todays)];  // on each of the days above
};
const Case cases[] = {
    {"123199", {true, true, true, true, true}},
    {"010180", {true, true, true, true, true}},
    {"123179", {false, false, false, true, true}},
    {"010100", {false, true, true, true, true}},
    // No dates: compared piece by piece, a two-digit year in its century.
    {"022926", {false, false, true, true, true}},  // no 29 February in 2026
    {"1231", {false, false, false, true, true}},   // year 31 is 2031
    {"12", {false, false, true, true, true}},      // year 12 is 2012
    {"1", {true, false, true, true, true}},  // a one-character year is text: "99", "00", "26", "79", "80" against "1"
    {"", {false, false, false, false, false}},
};

class DueEverywhereTest : public TaskScreenFixture {
 protected:
  bool startUpNotice() {
    bool shown = false;
    device.type("\r\r").check([&] {
      EXPECT_TRUE(mainMenuShown());
      shown = twin.text(20, 31, 28) == "USING : JOB.DAT  (Jobs due).";
    });
    EXPECT_TRUE(runFrom(openExistingWorkFile));
    return shown;
  }

  // Whether View tasks blinks the entry's due date, and counts it.
  bool listBlinks(const std::string& due) {
    bool blinks = false;
    device.check([&] {
      blinks = twin.coloured(23, 72, static_cast<int>(formatDue(due).size()), 23, 0);
      const bool counted = twin.rowText(1).find("ENTRIES OF WHICH  1  ARE DUE") != std::string::npos;
      EXPECT_EQ(counted, blinks);
    });
    EXPECT_TRUE(runFrom(viewTasks));
    return blinks;
  }

  int run(Action action, std::time_t now, std::string& out) {
    std::ostringstream output, errors;
    Context context{output, errors, LocaleText::ascii(), now};
    Request request;
    request.action = action;
    request.file = (folder / "JOB.DAT").string();
    const int status = runWorkFileCommand(request, context);
    EXPECT_EQ(errors.str(), "");
    out = output.str();
    return status;
  }
};

TEST_F(DueEverywhereTest, TheScreensDueAndTheExportAgreeAcrossTheCentury) {
  for (std::size_t day = 0; day < std::size(todays); ++day) {
    const Day& today = todays[day];
    device.setNow(today.year, today.month, today.day, 12, 0);
    std::tm local{};
    local.tm_year = today.year - 1900;
    local.tm_mon = today.month - 1;
    local.tm_mday = today.day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t now = std::mktime(&local);
    char yyyymmdd[16];
    std::snprintf(yyyymmdd, sizeof yyyymmdd, "%04d%02d%02d", today.year, today.month, today.day);

    for (const Case& item : cases) {
      const bool expected = item.dueOn[day];
      const std::string what = std::string("\"") + item.due + "\" on " + today.text;
      folder.write("JOB.DAT", line({"job", "01-01-1980", item.due}));
      // The screen as a new start leaves it (the last run stopped inside the list).
      console.setTextWindow();
      console.setColor(7, 1);
      console.clearScreen();

      EXPECT_EQ(isDue(item.due, console.todayText()), expected) << what;
      EXPECT_EQ(startUpNotice(), expected) << what;
      EXPECT_EQ(listBlinks(item.due), expected) << what;

      std::string out;
      EXPECT_EQ(run(Action::due, now, out), expected ? 0 : 1) << what;

      // The export has a DUE only for a text that is a date; a calendar
      // program shows it due when that day is today or past.
      ASSERT_EQ(run(Action::exportIcal, now, out), 0) << what;
      const std::size_t at = out.find("DUE;VALUE=DATE:");
      ASSERT_EQ(at != std::string::npos, dueDateOf(item.due).has_value()) << what;
      if (at != std::string::npos) {
        EXPECT_EQ(out.substr(at + 15, 8) <= yyyymmdd, expected) << what;
      }
    }
  }
}

}  // namespace
}  // namespace piptub::commandline
