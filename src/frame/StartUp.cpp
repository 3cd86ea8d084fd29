#include "frame/StartUp.h"

#include "frame/Destinations.h"
#include "frame/Program.h"
#include "frame/TitleScreen.h"

namespace piptub {
namespace {

Next programStart(Program& program) {
  // Failures reach the error handler through the dispatcher from here on.
  program.choiceLetterColour = 7;
  program.workPath = "A:\\";
  program.console.locate(std::nullopt, std::nullopt, 0);
  return Next{startUpSequence};
}

}  // namespace

Next startUpSequence(Program& program) {
  ConsoleScreen& console = program.console;
  // Started over (a new file not cleared, a deleted work file): whatever the
  // program was changing is let go.
  console.endChange();
  program.dueCount = 0;
  console.setColor(colours::normal);
  console.clearScreen();
  titleScreen(console);
  console.keyboardFlags(console.keyboardFlags() | ConsoleScreen::capsLock);
  return destinations::chooseWorkFile();
}

void runPiptub(ConsoleScreen& console) {
  Program program(console);
  runScreens(program, Next{programStart});
}

}  // namespace piptub
