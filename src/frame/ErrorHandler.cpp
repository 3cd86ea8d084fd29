#include "frame/ErrorHandler.h"

#include <string>

#include "frame/Destinations.h"
#include "frame/MainMenu.h"
#include "frame/SharedPrompts.h"

namespace piptub {
namespace {

constexpr int anywhere = 0;

// Where the program goes on after a rule has shown its message.
enum class Continuation {
  retryStep,            // the printer wait, then the failed step again
  afterStep,            // the step is skipped; its routine goes on
  fileMaintenanceMenu,  // the operation is abandoned
  mainMenu,             // the operation is abandoned
};

using Show = void (*)(Program&, const Failure&);

struct Rule {
  int codes[2];  // the error codes the rule takes; 0 fills an unused slot; {0, 0} takes any
  int location;  // the step it takes, or anywhere
  Show show;
  Continuation then;

  bool matches(const Failure& failure) const {
    bool anyCode = codes[0] == 0 && codes[1] == 0;
    bool codeMatches = anyCode || failure.errorCode() == codes[0] || failure.errorCode() == codes[1];
    return codeMatches && (location == anywhere || failure.failureLocation() == location);
  }
};

void closeFiles(Program& program, const Failure&) { program.console.abandonFiles(); }

void nameNotFound(Program& program, const Failure&) {
  soundCue(program);
  program.console.locate(16, 25);
  program.console.putLine(program.deleteName + "   Not found! ");
  pressEnterToContinue(program.console);
}

void driveOrPathNotCorrect(Program& program, const Failure&) {
  ConsoleScreen& console = program.console;
  console.setColor(colours::warning);
  console.locate(22, 26);
  console.putLine("DRIVE (or PATH) NOT CORRECT!");
  pressEnterToContinue(console);
}

void fileNotFound(Program& program, const Failure&) {
  ConsoleScreen& console = program.console;
  console.beep();
  console.setColor(colours::warning);
  console.putTextAt(22, 31, "FILE NOT FOUND!" + std::string(15, ' '));
  pressEnterToContinue(console);
}

void outOfPaper(Program& program, const Failure&) {
  program.console.putTextAt(24, 5, "Turn on printer or put paper in printer and press any key to continue.");
}

void deviceTimeout(Program& program, const Failure&) {
  program.console.putTextAt(24, 10, "Device timeout - Make printer ready and press any key to continue.");
}

void deviceFault(Program& program, const Failure&) {
  program.console.putTextAt(24, 10, "Device fault - Make printer ready and press any key to continue.");
}

void driveNotReady(Program& program, const Failure&) {
  ConsoleScreen& console = program.console;
  console.beep();
  console.setColor(colours::alarm);
  console.putTextAt(22, 31, "DRIVE NOT READY!" + std::string(15, ' '));
  console.setColor(colours::normal);
  console.putTextAt(24, 1, std::string(79, ' '));
  pressEnterToContinue(console);
}

void beepInstead(Program& program, const Failure&) { program.console.beep(); }

// The rules in the order they are tested; the first that matches applies.
constexpr Rule rules[] = {
    {{errors::fileNotFound, 0}, 850, closeFiles, Continuation::afterStep},
    {{errors::fileNotFound, 0}, 1440, nameNotFound, Continuation::fileMaintenanceMenu},
    {{errors::fileNotFound, 0}, 1355, driveOrPathNotCorrect, Continuation::fileMaintenanceMenu},
    {{errors::badFileName, errors::fileNotFound}, anywhere, fileNotFound, Continuation::fileMaintenanceMenu},
    {{errors::outOfPaper, 0}, anywhere, outOfPaper, Continuation::retryStep},
    {{errors::deviceTimeout, 0}, anywhere, deviceTimeout, Continuation::retryStep},
    {{errors::deviceFault, 0}, anywhere, deviceFault, Continuation::retryStep},
    {{errors::diskNotReady, 0}, anywhere, driveNotReady, Continuation::fileMaintenanceMenu},
    {{errors::advancedFeature, 0}, 1185, beepInstead, Continuation::afterStep},
    {{errors::advancedFeature, 0}, 1260, beepInstead, Continuation::afterStep},
    {{0, 0}, anywhere, generalErrorScreen, Continuation::mainMenu},
};

const Rule& ruleFor(const Failure& failure) {
  for (const Rule& rule : rules)
    if (rule.matches(failure)) return rule;
  return rules[std::size(rules) - 1];
}

// After a printer message: Esc abandons the printout, any other key clears
// row 24 so the failed line can be sent again. True means send again.
bool printerWait(ConsoleScreen& console) {
  const std::string key = console.waitForKey();
  if (key == "\x1B") return false;
  console.locate(24, 1);
  console.putText(std::string(79, ' '));
  return true;
}

// The failed operation is abandoned: a file it had open is closed, a file it
// was writing is dropped, so the old one stays as it was, and a file it held
// to change is let go; a printout it had begun is dropped, so no part of it
// is printed. It may also have narrowed the text window: the messages and the
// screen that follows work with the whole screen again. Comments it replaced
// were never saved and are dropped with it; were the flag left set, the next
// save of another operation would be taken for a comment save and skip its
// notice.
void abandonOperation(Program& program) {
  program.console.abandonFiles();
  program.console.endChange();
  program.console.abandonPrintout();
  program.console.setTextWindow();
  program.commentsEdited = false;
  program.commentEditMode = 0;
}

}  // namespace

bool ErrorHandler::attempt(Program& program, int location, const std::function<void()>& step) {
  for (;;) {
    try {
      const auto at = program.console.step(location);
      step();
      return true;
    } catch (const Failure& failure) {
      const Rule& rule = ruleFor(failure);
      if (rule.then == Continuation::retryStep) {
        rule.show(program, failure);
        if (printerWait(program.console)) continue;
        abandonOperation(program);
        throw Transfer{destinations::fileMaintenanceMenu()};
      }
      if (rule.then == Continuation::afterStep) {
        rule.show(program, failure);
        return false;
      }
      throw;
    }
  }
}

Next ErrorHandler::transfer(Program& program, const Failure& failure) {
  const Rule& rule = ruleFor(failure);
  abandonOperation(program);
  rule.show(program, failure);
  switch (rule.then) {
    case Continuation::retryStep:
      // A printer step outside attempt() cannot be sent again: the wait
      // still offers Esc, any other key abandons to the main menu.
      return printerWait(program.console) ? mainMenuNormalEntry() : destinations::fileMaintenanceMenu();
    case Continuation::afterStep:
      return mainMenuNormalEntry();
    case Continuation::fileMaintenanceMenu:
      return destinations::fileMaintenanceMenu();
    case Continuation::mainMenu:
      return mainMenuNormalEntry();
  }
  return mainMenuNormalEntry();
}

void generalErrorScreen(Program& program, const Failure& failure) {
  ConsoleScreen& console = program.console;
  console.clearScreen();
  console.setColor(colours::warning);
  console.locate(10, 29);
  console.putLine("POSSIBLE ENTRY ERROR");
  console.locate(11, 29);
  console.putText("or TASK ERROR #");
  console.putNumber(failure.errorCode());
  console.putText("-");
  console.putNumber(failure.failureLocation());
  console.putLine();
  console.setColor(colours::alarm);
  console.locate(13, 31);
  console.putLine("Please try again.");
  pressEnterToContinue(console);
}

}  // namespace piptub
