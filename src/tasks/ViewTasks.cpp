#include "tasks/ViewTasks.h"

#include <string>
#include <string_view>

#include "console/KeyText.h"
#include "frame/MainMenu.h"
#include "tasks/DueDates.h"
#include "tasks/WorkFile.h"
#include "workfile/TextPieces.h"

namespace piptub {
namespace {

// The list scrolls in rows 4 to 24, below the statistics line, the header
// and the rule; each row is written on the window's last row.
constexpr int listTop = 4;
constexpr int listBottom = 24;

struct Heading {
  int column;
  const char* text;
};
constexpr Heading headings[] = {
    {1, " #"}, {18, "JOB or TASK"}, {48, "Dated"}, {59, "Reference"}, {72, "Due-Date"},
};

// Columns of a list row, reached with tabTo: a value longer than its column
// pushes the rest of the row onto the next row of the window.
constexpr int jobColumn = 11;
constexpr int datedColumn = 47;
constexpr int referenceColumn = 59;
constexpr int dueColumn = 72;

constexpr char doubleRule = '\xCD';
constexpr std::string_view endMessage =
    "          This is the end of the file,        press ENTER to continue.         ";

// The stored MM-DD-YYYY shown day first, as DD-MM-YY.
std::string dayFirst(std::string_view dated) {
  std::string text(middlePiece(dated, 3, 2));
  text += '-';
  text += leftPiece(dated, 2);
  text += '-';
  text += rightPiece(dated, 2);
  return text;
}

void drawFrame(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::normal);
  console.clearScreen();
  console.setColor(colours::heading);
  console.putTextAt(25, 29, " Press any key to continue ");
  showFileStatistics(program);
  for (const Heading& heading : headings) console.putTextAt(2, heading.column, heading.text);
  console.putTextAt(3, 1, std::string(79, doubleRule));
}

void listRow(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.currentEntry);
  console.putText("No. ");
  console.putNumber(program.currentEntry);
  console.tabTo(jobColumn);
  console.putText(entry.job);
  console.tabTo(datedColumn);
  console.putText(dayFirst(entry.dated));
  console.tabTo(referenceColumn);
  console.putText(entry.reference);
  if (showDueMark(program)) return;
  console.tabTo(dueColumn);
  console.putLine(formatDue(entry.due));
}

}  // namespace

Next viewTasks(Program& program) {
  ConsoleScreen& console = program.console;
  program.dueCount = 0;
  loadWorkFile(program);
  drawFrame(program);

  console.setTextWindow(listTop, listBottom);
  console.locate(listBottom, 1);
  for (int entry = 1; entry <= program.table.entryCount; ++entry) {
    program.currentEntry = entry;
    listRow(program);
    if (console.waitForKey() == std::string(1, keys::escape)) {
      console.setTextWindow();
      return mainMenuNormalEntry();
    }
  }

  console.setTextWindow();
  console.setColor(colours::heading);
  console.putTextAt(25, 1, endMessage);
  // Whatever is typed before Enter is ignored. The message leaves only
  // column 80 of row 25 free, and the echo stops there rather than run on
  // over the message from column 1.
  console.readLine("", true, ConsoleScreen::EchoAtRowEnd::stops);
  console.setColor(colours::normal);
  return mainMenuNormalEntry();
}

}  // namespace piptub
