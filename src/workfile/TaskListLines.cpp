/*
 * Turns a work file's name and its entries into printer lines, with shared column constants
 * keeping the reference and due-date titles over their fields.
 */
#include "workfile/TaskListLines.h"

#include <string>

#include "console/ConsoleScreen.h"
#include "workfile/DueTest.h"

namespace piptub {
namespace {

// The columns of the list.
constexpr int jobColumn = 15;
// A task text of up to 36 characters fits in columns 15 to 50; a longer one reaches this column
// and sends the reference to a new line.
constexpr int referenceColumn = 51;
constexpr int dueColumn = 68;

}  // namespace

PrinterLayout taskListHeading(std::string_view workFileName) {
  PrinterLayout layout;
  layout.from(1, "FILE: " + std::string(workFileName))
      .from(20, " JOB ")
      .from(referenceColumn, "Reference")
      .from(dueColumn, "Due-Date")
      .endLine();
  layout.from(1, std::string(79, '=')).endLine();
  return layout;
}

PrinterLayout taskListEntry(const TaskEntry& entry, int number) {
  PrinterLayout layout;
  layout.from(1, "NUMBER" + ConsoleScreen::numberText(number) + " ")
      .from(jobColumn, entry.job)
      .from(referenceColumn, entry.reference)
      .from(dueColumn, formatDue(entry.due))
      .endLine();
  return layout;
}

}  // namespace piptub
