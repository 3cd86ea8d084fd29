/*
 * Builds the printable lines of a work file's entries, for the whole list or the due entries
 * alone, with the layout of heading and entries taken from workfile/TaskListLines.h.
 */
#include "commandline/TaskListing.h"

#include "workfile/DueTest.h"
#include "workfile/TaskListLines.h"

namespace piptub::commandline {
namespace {

void append(std::vector<std::string>& lines, const PrinterLayout& layout) {
  lines.insert(lines.end(), layout.lines().begin(), layout.lines().end());
}

}  // namespace

std::vector<std::string> taskListLines(std::string_view workFileName, const std::vector<TaskEntry>& entries) {
  std::vector<std::string> lines;
  append(lines, taskListHeading(workFileName));
  for (std::size_t row = 0; row < entries.size(); ++row)
    append(lines, taskListEntry(entries[row], static_cast<int>(row) + 1));
  return lines;
}

std::vector<std::string> dueLines(const std::vector<TaskEntry>& entries, std::string_view today) {
  std::vector<std::string> lines;
  // The number is the place among all entries, not among the due ones: if only the third is due,
  // its line says 3.
  for (std::size_t row = 0; row < entries.size(); ++row)
    if (isDue(entries[row].due, today)) append(lines, taskListEntry(entries[row], static_cast<int>(row) + 1));
  return lines;
}

}  // namespace piptub::commandline
