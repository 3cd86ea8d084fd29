#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workfile/TaskTable.h"

namespace piptub::sync {

// stableHash() of the pieces as 16 hex digits.
std::string digestOf(const std::vector<std::string_view>& pieces);

// The hash of all ten fields of an entry.
std::string entryHash(const TaskEntry& entry);

// The hash of the fields that stay once an entry is made (task, date
// entered, due date, reference): an entry whose comments were replaced keeps it.
std::string entryKey(const TaskEntry& entry);

}  // namespace piptub::sync
