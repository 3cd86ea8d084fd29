/*
 * Ends the run or leads into another one. The notice and the question hand their outcome back as
 * the next screen to run instead of calling it, and the closing screen closes the files before it
 * returns the end.
 */
#include "tasks/EndProgram.h"

#include <chrono>

#include "frame/Program.h"
#include "info/ProductBanner.h"
#include "tasks/WorkFileDialogs.h"

namespace piptub {
namespace {

constexpr std::chrono::milliseconds closingPause{150};

}  // namespace

Next endProgram(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::plain);
  console.clearScreen();
  console.locate(12, 3);
  putProductBanner(console, {.letters = {3, 0}});
  console.putLine();
  console.setColor(colours::plain);
  console.putLine();
  console.pause(closingPause);
  console.putLine();  // the cursor now stands at row 15, column 1
  console.closeFiles();
  return Next::end();
}

// The screen is not cleared here, so the caller's notice stays in view together with the question
// in row 17.
Next askRerun(Program& program) {
  ConsoleScreen& console = program.console;
  console.locate(17, 25);
  console.putText("Do you wish to re-run program? ");
  const std::string key = console.waitForKey();
  if (key == "Y" || key == "y") return Next{openExistingWorkFile};
  return Next{endProgram};
}

Next filesCopiedNotice(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  console.locate(4, 25);
  console.putText("** F I L E S   C O P I E D **");
  return askRerun(program);
}

}  // namespace piptub
