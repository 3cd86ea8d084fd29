#pragma once

#include <string>

#include "workfile/TaskTable.h"

namespace piptub {

// An entry with these main fields and no comments.
inline TaskEntry taskEntry(std::string job, std::string dated, std::string due, std::string reference = "") {
  TaskEntry made;
  made.job = std::move(job);
  made.dated = std::move(dated);
  made.due = std::move(due);
  made.reference = std::move(reference);
  return made;
}

}  // namespace piptub
