/*
 * Runs the start-up choice between a new and an existing work file and the questions for its name,
 * repeating each one until the answer is usable. A dialog normally hands control on by returning
 * the next screen as a Next; askWorkFileName instead returns to its caller, or throws a Transfer
 * when an existing file is not to be cleared. The name reaches later steps through
 * program.workFileName, which is set only after the user has confirmed it.
 */
#include "tasks/WorkFileDialogs.h"

#include <string>

#include "frame/ErrorHandler.h"
#include "frame/MainMenu.h"
#include "frame/StartUp.h"
#include "frame/TextEntry.h"
#include "frame/TitleScreen.h"
#include "tasks/AddTask.h"
#include "tasks/DueDates.h"

namespace piptub {
namespace {

constexpr int existenceTestStep = 850;
const std::string namePrompt = "ENTER NAME OF FILE YOU WANT TO USE: ";

// The size test must come first: for a shorter name size() - 4 would wrap around and compare()
// would throw. Case counts, so "JOB.dat" does not match.
bool endsWithDat(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".DAT") == 0; }

// Shows the name and asks whether it is right: Enter alone or an answer
// beginning with "Y" means yes.
bool confirmName(ConsoleScreen& console, const std::string& name) {
  // Blanks columns 18 to 64, which covers both the name prompt and the eight-character field at
  // column 55, so no remains show behind the question.
  console.putTextAt(20, 18, std::string(47, ' '));
  console.setColor(colours::normal);
  console.putTextAt(20, 18, "IS THIS THE CORRECT FILE-NAME?  ");
  console.setColor(colours::plain);
  console.putText(name);
  console.setColor(colours::normal);
  std::string answer = console.readLine("  ", false);
  return answer.empty() || answer[0] == 'Y';
}

// After a "no": the name is asked again below a fresh title.
void startNameOver(ConsoleScreen& console) {
  console.clearScreen();
  titleScreen(console);
}

void drawBoxLetter(Program& program, int column, char letter) {
  ConsoleScreen& console = program.console;
  console.setColor(program.choiceLetterColour, 1);
  console.putTextAt(17, column, std::string(1, letter));
}

}  // namespace

Next chooseWorkFile(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::label);
  console.putTextAt(16, 10, "\xC9\xCD\xBB");
  console.putTextAt(16, 67, "\xC9\xCD\xBB");
  console.putTextAt(17, 10, "\xBA");
  drawBoxLetter(program, 11, 'N');
  console.setColor(colours::label);
  console.putTextAt(17, 12, "\xBA");
  console.setColor(colours::normal);
  console.putTextAt(17, 13, " = MAKE A NEW WORK FILE  or  USE EXISTING WORK FILE = ");
  console.setColor(colours::label);
  console.putTextAt(17, 67, "\xBA");
  drawBoxLetter(program, 68, 'E');
  // Both letters are drawn by now in the earlier colour. From here drawBoxLetter uses 10, which
  // the redraw after the key press relies on, and the value stays in program for later screens.
  program.choiceLetterColour = 10;
  console.setColor(colours::label);
  console.putTextAt(17, 69, "\xBA");
  console.putTextAt(18, 10, "\xC8\xCD\xBC");
  console.putTextAt(18, 67, "\xC8\xCD\xBC");
  console.setColor(colours::normal);

  for (;;) {
    std::string answer = console.waitForKey();
    // Enter becomes "E" before the test, so the redraw below has a letter to show in the
    // right-hand box.
    if (answer == "\r") answer = "E";
    if (answer == "N" || answer == "E") {
      const bool isNew = answer == "N";
      drawBoxLetter(program, isNew ? 11 : 68, answer[0]);
      console.setColor(colours::normal);
      return isNew ? Next{newWorkFile} : Next{openExistingWorkFile};
    }
    console.putTextAt(20, 26, "ENTER ONLY CHARACTER  N or E.");
  }
}

Next openExistingWorkFile(Program& program) {
  ConsoleScreen& console = program.console;
  for (;;) {
    console.putTextAt(20, 18, namePrompt);
    console.setColor(colours::label);
    console.putTextAt(20, 55, std::string(8, '_'));
    console.setColor(colours::normal);
    console.locate(20, 55);
    std::string name = textEntry(console);

    // The limit counts everything typed, extension included: "TASK.DAT" has 8 characters and
    // passes, "TASKS.DAT" has 9 and is asked for again.
    if (name.empty()) {
      name = "JOB";
    } else if (name.size() > maximumRootLength) {
      console.putTextAt(21, 18, "Maximum Root-Name length is 8 characters.");
      console.putTextAt(20, 55, std::string(name.size(), ' '));
      continue;
    }
    if (!endsWithDat(name)) name += ".DAT";

    if (!confirmName(console, name)) {
      startNameOver(console);
      continue;
    }
    // The name is stored first because countDueEntries receives nothing but program.
    program.workFileName = name;
    countDueEntries(program);
    return mainMenuStartUpEntry();
  }
}

void askWorkFileName(Program& program, NameMode mode) {
  ConsoleScreen& console = program.console;
  std::string name;
  for (;;) {
    console.putTextAt(20, 18, namePrompt);
    console.putTextAt(20, 55, std::string(8, '\xDB'));
    console.locate(20, 55);
    std::string typed = textEntry(console);
    if (typed.size() > maximumRootLength) {
      console.putTextAt(21, 22, "Maximum Legal length is 8 characters.");
      console.putTextAt(20, 57, std::string(typed.size(), ' '));
      continue;
    }
    name = typed.empty() ? "JOB.DAT" : typed + ".DAT";
    if (confirmName(console, name)) break;
    startNameOver(console);
  }

  program.workFileName = name;
  // A new file over an existing one changes that file: it is held from here,
  // before anything is typed, so a copy that is changing it refuses at once.
  const bool exists = ErrorHandler::attempt(program, existenceTestStep, [&] {
    if (mode == NameMode::newFile)
      console.openInputForChange(name);
    else
      console.openInput(name);
  });
  // A failed open leaves nothing to clear, so the caller goes on with the name already stored.
  if (!exists) return;
  if (mode == NameMode::newFile) {
    console.beep();
    console.putTextAt(23, 9, "FILE " + name + " ALREADY EXISTS!  DO YOU WANT TO CLEAR IT? (Y OR N) ");
  }
  // The file was opened only to learn whether it exists, so it is closed in both modes before
  // going on.
  console.closeFiles();
  if (mode == NameMode::select) return;
  if (console.waitForKey() != "Y") throw Transfer{Next{startUpSequence}};
}

// The table is cleared only once the name is settled. When askWorkFileName throws its Transfer,
// the clearing is skipped and the rows in memory stay.
Next newWorkFile(Program& program) {
  askWorkFileName(program, NameMode::newFile);
  program.table.clear();
  return Next{taskEntryLoop};
}

}  // namespace piptub
