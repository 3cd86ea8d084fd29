#pragma once

#include <functional>

namespace piptub {

struct Program;
struct Next;

// A screen draws itself, polls the keyboard in its own loop and then names
// the screen that comes next. Screens never call one another: the dispatcher
// runs them one after the other, so a day of use costs no stack.
using Screen = std::function<Next(Program&)>;

struct Next {
  Screen screen;  // empty: the program ends

  static Next end() { return Next{}; }
};

// Thrown by a routine deep inside a screen that hands control to another
// screen (a menu switched with an arrow key, a printout abandoned with Esc).
struct Transfer {
  Next next;
};

// Runs screens from `first` until one ends the program. A failure raised in a
// screen goes to the error handler, which names the screen to continue at.
void runScreens(Program& program, Next first);

}  // namespace piptub
