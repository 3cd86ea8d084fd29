#pragma once

#include <string>
#include <vector>

#include "workfile/TaskTable.h"

namespace piptub {

// One entry of the work file is a record of ten fields: job, dated, due,
// reference, spare, then comment lines 1 to 5.
inline constexpr int fieldsPerRecord = 10;

// The failure locations of reading a work file: opening it, reading a record.
inline constexpr int openForReadingStep = 800;
inline constexpr int readRecordStep = 815;

// The entry a record's ten fields make, in the order above.
TaskEntry entryFromFields(std::vector<std::string>& fields);

// The ten fields of an entry's record, in the order above.
std::vector<std::string> fieldsOf(const TaskEntry& entry);

}  // namespace piptub
