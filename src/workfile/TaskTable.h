#pragma once

#include <array>
#include <string>
#include <vector>

namespace piptub {

// One entry of the work file: five main fields and five comment lines, each a
// text of code page 437 bytes.
struct TaskEntry {
  std::string job;
  std::string dated;  // MM-DD-YYYY
  std::string due;    // as typed, nominally MMDDYY
  std::string reference;
  std::string spare;  // always empty; carried through unchanged
  std::array<std::string, 5> comments;
};

// The in-memory image of the work file. Rows count from 1; `entryCount`
// is the number of rows in use (while entries are added, the row being filled).
class TaskTable {
 public:
  // Rows the input screens let a file grow to.
  static constexpr int capacity = 500;

  int entryCount = 0;

  // Row n (1-based); the table grows as needed, so a file with more rows
  // than the screens allow is still held whole.
  TaskEntry& row(int n) {
    if (static_cast<std::size_t>(n) > rows_.size()) rows_.resize(static_cast<std::size_t>(n));
    return rows_[static_cast<std::size_t>(n - 1)];
  }
  const TaskEntry& row(int n) const { return rows_.at(static_cast<std::size_t>(n - 1)); }

  void clear() {
    rows_.clear();
    entryCount = 0;
  }

 private:
  std::vector<TaskEntry> rows_;
};

}  // namespace piptub
