#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workfile/TaskTable.h"

namespace piptub::commandline {

// The printed task list of a work file, line by line, without its empty
// lines and form feed: the heading, the rule and one line per entry, each
// numbered as in the file. Lines are code page 437 text.
std::vector<std::string> taskListLines(std::string_view workFileName, const std::vector<TaskEntry>& entries);

// The list's lines of the entries that are due on `today` (MM-DD-YYYY) by the
// program's own due test, each numbered as in the file; no heading.
std::vector<std::string> dueLines(const std::vector<TaskEntry>& entries, std::string_view today);

}  // namespace piptub::commandline
