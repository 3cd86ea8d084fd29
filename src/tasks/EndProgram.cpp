#include "tasks/EndProgram.h"

#include <chrono>

#include "frame/Program.h"

namespace piptub {
namespace {

constexpr std::chrono::milliseconds closingPause{150};

}  // namespace

Next endProgram(Program& program) {
  ConsoleScreen& console = program.console;
  console.setColor(7, 0);
  console.clearScreen();
  console.locate(12, 3);
  console.setColor(3, 0);
  console.putText("PIP");
  console.setColor(31, 0);
  console.putText("-");
  console.setColor(3, 0);
  console.putLine("TUB");
  console.setColor(7, 0);
  console.putLine();
  console.pause(closingPause);
  console.putLine();  // the cursor now stands at row 15, column 1
  return Next::end();
}

}  // namespace piptub
