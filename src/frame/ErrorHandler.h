#pragma once

#include <functional>

#include "console/Failure.h"
#include "frame/Program.h"
#include "frame/ScreenFlow.h"

namespace piptub {

// The one error handler of the task-list program. Every failure of a console,
// printer, clock or file operation reaches it with its error code and the
// location of the failing step; one table of rules decides what the user sees
// and where the program goes on.
class ErrorHandler {
 public:
  // Runs one step that can fail, named by its location. Failures whose rule
  // resolves them at the step are handled here: a printer line is sent again
  // after the printer wait (Esc there leaves for the file-maintenance menu), a
  // tune that cannot play becomes a beep, the file-name dialog learns that its
  // file does not exist. Returns true when the step completed, false when its
  // rule let the program continue after it. Every other failure is raised on
  // to the dispatcher, and the operation is abandoned.
  static bool attempt(Program& program, int location, const std::function<void()>& step);

  // Shows what the failure's rule shows and names the screen to continue at.
  // The dispatcher calls it for failures that left their screen.
  static Next transfer(Program& program, const Failure& failure);
};

// "POSSIBLE ENTRY ERROR" with the code and location, then a key.
void generalErrorScreen(Program& program, const Failure& failure);

}  // namespace piptub
