#pragma once

#include <string>

#include "console/ConsoleScreen.h"
#include "workfile/TaskTable.h"

namespace piptub {

// The program-wide values of the task-list program, alive for the whole run.
struct Program {
  explicit Program(ConsoleScreen& screen) : console(screen) {}

  ConsoleScreen& console;

  int choiceLetterColour = 7;        // the N and E letters of the start-up box
  std::string workPath = "A:\\";     // folder of the file-maintenance operations
  std::string workFileName = "JOB.DAT";
  int dueCount = 0;                  // due entries of the file just opened
  int commentEditMode = 0;           // 1 while comments of `currentEntry` are edited
  bool commentsEdited = false;       // comments were replaced and need saving
  int commentLineNumber = 1;         // the comment line the editor fills next
  int currentEntry = 1;              // the entry on screen or in print
  std::string deleteName;            // the name the file deletion used
  TaskTable table;
};

}  // namespace piptub
