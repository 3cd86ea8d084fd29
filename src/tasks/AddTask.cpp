#include "tasks/AddTask.h"

#include <chrono>
#include <string>
#include <string_view>

#include "console/LeadingNumber.h"
#include "console/TerminalHangup.h"
#include "frame/LineEditor.h"
#include "frame/SharedPrompts.h"
#include "frame/TextEntry.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

constexpr std::size_t maximumJobLength = 35;
constexpr std::size_t maximumDueLength = 6;
constexpr std::size_t maximumReferenceLength = 10;
// "THIS FILE IS FULL!" stays this long before the file is written.
constexpr std::chrono::milliseconds fullNoticePause{1500};

// " : " and a field of underscores; leaves white on blue and the cursor on the field.
void drawField(ConsoleScreen& console, int row, int length) {
  console.putTextAt(row, 20, " : ");
  console.setColor(colours::label);
  console.putTextAt(row, 23, std::string(static_cast<std::size_t>(length), '_'));
  console.setColor(colours::normal);
}

void drawEntryScreen(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::normal);
  console.clearScreen();
  console.putTextAt(6, 21, "Enter new task or press ENTER to end.");
  console.locate(3, 21);
  console.putText("NUMBER ");
  console.putNumber(program.table.entryCount);
  console.putLine();
  console.putTextAt(3, 42, "FILE = ");
  console.setColor(colours::label);
  console.putText(program.workFileName);
  console.setColor(colours::normal);
}

// The task text; empty when the user ends adding.
std::string enterJob(ConsoleScreen& console) {
  for (;;) {
    console.locate(std::nullopt, std::nullopt, 1);
    drawField(console, 8, static_cast<int>(maximumJobLength));
    console.locate(8, 23);
    std::string job = textEntry(console);
    if (job.size() <= maximumJobLength) return job;
    console.putTextAt(9, 23, "TOO LONG");
    console.putTextAt(8, 23, std::string(job.size(), ' '));
  }
}

std::string enterDueDate(Program& program) {
  ConsoleScreen& console = program.console;
  for (;;) {
    console.putTextAt(10, 21, "Enter optional due-date (MMDDYY).");
    drawField(console, 12, static_cast<int>(maximumDueLength));
    console.putTextAt(12, 29, std::string(30, ' '));
    console.locate(12, 23);
    std::string due = textEntry(console);
    if (due.size() > maximumDueLength) continue;
    console.putTextAt(13, 22, std::string(43, ' '));
    if (due.empty()) return due;
    const int month = leadingNumber(std::string_view(due).substr(0, 2));
    if (month >= 1 && month <= 12) return due;
    console.putTextAt(13, 23, "Data entered is invalid. Please re-enter. ");
    soundCue(program);
  }
}

std::string enterReference(ConsoleScreen& console) {
  for (;;) {
    console.putTextAt(14, 21, "Enter optional number or reference (Doc., Dept:, Other).");
    drawField(console, 16, static_cast<int>(maximumReferenceLength));
    console.locate(16, 23);
    std::string reference = textEntry(console);
    if (reference.size() <= maximumReferenceLength) return reference;
    console.putTextAt(17, 23, "TOO LONG");
    console.putTextAt(16, 23, std::string(reference.size(), ' '));
  }
}

void enterComments(Program& program) {
  ConsoleScreen& console = program.console;
  const TaskEntry& entry = program.table.row(program.table.entryCount);
  console.setColor(colours::normal);
  console.clearScreen();
  console.setColor(colours::plain);
  console.locate(3, 15);
  console.putText("NUMBER ");
  console.putNumber(program.table.entryCount);
  console.putLine();
  console.locate(5, 15);
  console.putLine("Job:    " + entry.job);
  console.locate(7, 15);
  console.putLine("Ref:    " + entry.reference);
  console.locate(9, 15);
  console.putLine("Due:    " + entry.due);
  console.setColor(colours::heading);
  console.locate(13, 15);
  console.putLine(" COMMENTS: ");

  program.commentEditMode = 0;
  editCommentRows(program);
}

// One entry after another, until an empty task text or a full table; the
// row after the last entry is then row entryCount, empty.
void enterEntries(Program& program) {
  ConsoleScreen& console = program.console;
  TaskTable& table = program.table;
  for (;;) {
    ++table.entryCount;
    table.row(table.entryCount) = TaskEntry{};
    if (table.entryCount > TaskTable::capacity) {
      console.clearScreen();
      console.setColor(colours::alarm);
      console.putTextAt(9, 33, "THIS FILE IS FULL!");
      console.pause(fullNoticePause);
      return;
    }

    drawEntryScreen(program);
    std::string job = enterJob(console);
    if (job.empty()) return;
    TaskEntry& entry = table.row(table.entryCount);
    entry.job = std::move(job);
    entry.dated = console.todayText();
    entry.due = enterDueDate(program);
    entry.reference = enterReference(console);

    console.putTextAt(17, 23, std::string(10, ' '));
    console.putTextAt(18, 21, "DO YOU HAVE COMMENTS TO ENTER? ");
    const std::string answer = console.waitForKey();
    if (answer == "Y" || answer == "\r") enterComments(program);
  }
}

// What a hang-up keeps of the entries typed after row `loaded`: the finished
// ones, and the one on screen once its task text was entered, with the fields
// answered so far (those not reached stay empty, as Enter leaves them; a
// comment row counts once it was ended). With nothing typed to keep, the
// file is not written: a new file is not made, nor an old one cleared.
void keepEntriesOnHangup(Program& program, int loaded) {
  const TaskTable& table = program.table;
  int rows = table.entryCount - 1;
  if (table.entryCount <= TaskTable::capacity && !table.row(table.entryCount).job.empty()) rows = table.entryCount;
  if (rows > loaded) saveOnHangup(program, rows);
}

}  // namespace

Next addTasks(Program& program) {
  loadWorkFile(program, WorkFileUse::change);
  return Next{taskEntryLoop};
}

Next taskEntryLoop(Program& program) {
  const int loaded = program.table.entryCount;
  try {
    enterEntries(program);
  } catch (const TerminalHangup&) {
    keepEntriesOnHangup(program, loaded);
    throw;
  }
  return saveWorkFile(program);
}

}  // namespace piptub
