#pragma once

#include <string_view>

#include "workfile/PrinterLayout.h"
#include "workfile/TaskTable.h"

namespace piptub {

// The lines of the printed task list: the heading ("FILE: " and the work
// file's name, then " JOB ", "Reference" and "Due-Date" over their columns)
// with the rule of 79 equals signs under it ...
PrinterLayout taskListHeading(std::string_view workFileName);

// ... and the line of entry `number`: "NUMBER" and the number, the task text
// from column 15, the reference from column 51, the due date from column 68.
PrinterLayout taskListEntry(const TaskEntry& entry, int number);

}  // namespace piptub
