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

// The UID the sync gives the to-do it makes for `entry`: a hash of the fields
// that stay once the entry is made, and of `salt`, counted up from 0 until
// the name is free, so that the same entry sent from two machines (or again
// after a lost answer) names the same to-do.
std::string todoUid(const TaskEntry& entry, int salt);
// How many salts a machine without state tries when it looks for the to-do
// it would have made for an entry.
constexpr int uidSaltsLookedFor = 8;

// The hash of the task text and the date entered: what pairs an entry and a
// to-do of another client's making when nothing else does.
std::string entryIdentity(const TaskEntry& entry);

}  // namespace piptub::sync
