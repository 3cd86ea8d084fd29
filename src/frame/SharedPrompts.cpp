/*
 * Ends a message with a key wait and sounds a cue.
 */
#include "frame/SharedPrompts.h"

#include "frame/ErrorHandler.h"

namespace piptub {

void pressEnterToContinue(ConsoleScreen& console) {
  console.locate(24, 27);
  console.setColor(colours::heading);
  console.putText(" Press Enter to Continue ");
  console.setColor(colours::normal);
  console.waitForKey();
}

void soundCue(Program& program) {
  // Location 1260 must match the handler's rule that beeps on errors::advancedFeature and goes on.
  ErrorHandler::attempt(program, 1260, [&] { program.console.playTune("MB O1 L6"); });
}

}  // namespace piptub
