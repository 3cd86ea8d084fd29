/*
 * Fails program steps on purpose and checks what the error handling shows, sounds and does next. A
 * failure comes either from console.raise inside a numbered step or from a printer fault set up on
 * the device. It then runs through the screen dispatcher or through ErrorHandler::attempt alone,
 * and its outcome depends on both the error code and the location. Tests that run the program
 * queue keys and checks on the device first, because that script is played while the program waits
 * and its end also ends the run.
 */
#include "frame/ErrorHandler.h"

#include "frame/FrameFixture.h"
#include "frame/ScreenFlow.h"
#include "frame/SharedPrompts.h"
#include "frame/TextEntry.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class ErrorHandlerTest : public FrameFixture {
 protected:
  // Runs one screen through the dispatcher; the run ends where the script does.
  void runScreen(Screen screen) {
    // The lambda captures by reference, so the move empties the parameter itself: the screen can
    // be started only once per call.
    EXPECT_TRUE(twin.run([&] { runScreens(program, Next{std::move(screen)}); }));
  }

  // A screen whose step at `location` fails with `code`.
  static Screen failing(int code, int location) {
    // Both numbers are captured by value because the screen runs after failing() has returned. The
    // return type must be spelled out, since the body has no return and leaves through the
    // exception from raise.
    return [code, location](Program& p) -> Next {
      // Named so that it lives until raise throws; a temporary would be gone at the end of its own
      // statement.
      const auto at = p.console.step(location);
      p.console.raise(code);
    };
  }

  // Checks, while the program waits, that the main menu is on screen.
  void expectMainMenuNext() {
    device.check([&] { EXPECT_EQ(twin.text(4, 29, 24), " Program functions are: "); });
  }
};

TEST_F(ErrorHandlerTest, GeneralErrorScreenAfterA27thCharacterInAFieldAtColumn55) {
  // Columns 55 to 80 hold 26 characters, so the 27th is the first without room.
  device.type(std::string(27, 'X'));
  device.check([&] {
    EXPECT_TRUE(showsInColour(twin, 10, 29, "POSSIBLE ENTRY ERROR", 14, 1));
    EXPECT_TRUE(showsInColour(twin, 11, 29, "or TASK ERROR # 5 - 1605 ", 14, 1));
    // The message has 25 characters and fills columns 29 to 53, so 54 and 55 show that nothing
    // follows it.
    EXPECT_EQ(twin.text(11, 54, 2), "  ");
    EXPECT_TRUE(showsInColour(twin, 13, 31, "Please try again.", 23, 1));
    EXPECT_TRUE(showsInColour(twin, 24, 27, " Press Enter to Continue ", 0, 3));
    // The field's text was cleared with the rest of the screen.
    EXPECT_EQ(twin.text(20, 55, 26), std::string(26, ' '));
  });
  device.key(keys::left);  // any key continues
  expectMainMenuNext();
  runScreen([](Program& p) {
    p.console.locate(20, 55);
    textEntry(p.console);
    return Next::end();
  });
}

TEST_F(ErrorHandlerTest, GeneralErrorScreenClearsInTheColoursOfTheFailureAndTheWholeScreen) {
  device.check([&] {
    EXPECT_TRUE(twin.coloured(1, 1, 80, 7, 4));
    EXPECT_TRUE(twin.coloured(25, 1, 80, 7, 4));
    EXPECT_EQ(twin.text(11, 29, 30), "or TASK ERROR # 62 - 815      ");
  });
  runScreen([](Program& p) -> Next {
    p.console.setColor(7, 4);
    // Leaves rows 1 and 25 outside the window; their colours are checked above to show that the
    // clear is not confined to it.
    p.console.setTextWindow(4, 24);
    const auto at = p.console.step(815);
    p.console.raise(errors::inputPastEnd);
  });
}

TEST_F(ErrorHandlerTest, PrinterFaultsWaitAndSendTheLineAgain) {
  struct Case {
    int code;
    int row, column;
    const char* message;
  };
  const Case cases[] = {
      {27, 24, 5, "Turn on printer or put paper in printer and press any key to continue."},
      {24, 24, 10, "Device timeout - Make printer ready and press any key to continue."},
      {25, 24, 10, "Device fault - Make printer ready and press any key to continue."},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    Program freshProgram(fresh.console);
    fresh.console.setColor(7, 1);
    fresh.console.clearScreen();
    // Only the second line fails, so a correct run has one line before the fault and one after it.
    fresh.device.failPrinterLine(2, item.code);
    fresh.device.check([&] {
      std::string message(item.message);
      EXPECT_EQ(fresh.text(item.row, item.column, static_cast<int>(message.size())), message);
    });
    fresh.device.type("x");
    fresh.device.check([&] { EXPECT_EQ(fresh.rowText(24), std::string(80, ' ')); });
    fresh.device.wait(std::chrono::milliseconds(40));
    fresh.run([&] {
      runScreens(freshProgram, Next{[](Program& p) {
                   for (const char* line : {"one", "two", "three"}) {
                     // Text and line end share one attempt because the whole body is run again
                     // after the key. The expected output still has "two" just once.
                     ErrorHandler::attempt(p, 1330, [&] {
                       p.console.printerText(line);
                       p.console.printerLine();
                     });
                   }
                   // Stays until the script ends.
                   while (p.console.readKey().empty()) {
                   }
                   return Next::end();
                 }});
    });
    EXPECT_EQ(fresh.device.printed(), "one\r\ntwo\r\nthree\r\n") << item.code;
  }
}

TEST_F(ErrorHandlerTest, EscInThePrinterWaitAbandonsThePrintout) {
  device.failPrinterLine(1, errors::deviceTimeout);
  device.type("\x1B");
  // The file-maintenance rules end at the main menu while that menu is not part of the program.
  expectMainMenuNext();
  // Stays false only if attempt does not return: Esc leaves the whole screen, unlike other keys,
  // which send the line again.
  bool printedOn = false;
  runScreen([&](Program& p) {
    ErrorHandler::attempt(p, 1330, [&] { p.console.printerLine("one"); });
    printedOn = true;
    return Next::end();
  });
  EXPECT_FALSE(printedOn);
  EXPECT_EQ(device.printed(), "");
}

// Comments replaced by an operation that is then abandoned were never
// saved: the flag that marks them must not make a later save of another
// operation act as a comment save.
TEST_F(ErrorHandlerTest, AnAbandonedOperationLeavesNoCommentEditPending) {
  const Screen abandonedWays[] = {
      [](Program& p) -> Next {  // Esc at a printer message
        // Takes the "E" of the script, so that the Esc after it meets the printer message.
        p.console.waitForKey();
        ErrorHandler::attempt(p, 1330, [&] { p.console.printerLine("sheet"); });
        return Next::end();
      },
      failing(errors::diskFull, 745),  // a failure that leaves its screen
  };
  for (const Screen& way : abandonedWays) {
    HeadlessConsole fresh;
    Program p{fresh.console};
    p.commentsEdited = true;
    p.commentEditMode = 1;
    // Set for both screens, but only the first one prints and so meets it.
    fresh.device.failPrinterLine(1, errors::outOfPaper);
    fresh.device.type("E").key("\x1B");
    fresh.device.check([&] {
      EXPECT_FALSE(p.commentsEdited);
      EXPECT_EQ(p.commentEditMode, 0);
    });
    EXPECT_TRUE(fresh.run([&] { runScreens(p, Next{way}); }));
  }
}

TEST_F(ErrorHandlerTest, TunesThatCannotPlayBecomeBeepsAndTheRoutineGoesOn) {
  soundCue(program);
  EXPECT_EQ(device.beeps(), 1);
  // The tune is recorded although it could not be played.
  EXPECT_EQ(device.tunes(), std::vector<std::string>{"MB O1 L6"});
  bool completed = ErrorHandler::attempt(program, 1185, [&] { console.playTune("MB O2 L6"); });
  EXPECT_FALSE(completed);
  EXPECT_EQ(device.beeps(), 2);
  device.setMusicAvailable(true);
  soundCue(program);
  EXPECT_EQ(device.beeps(), 2);  // a tune that plays makes no beep
}

TEST_F(ErrorHandlerTest, FileNotFoundAt850LetsTheDialogGoOnSilently) {
  // An attempt has three outcomes: true when the step completed, false when it was given up but
  // the caller may go on, as here, and a Failure thrown when the step must be left.
  bool completed = ErrorHandler::attempt(program, 850, [&] { console.raise(errors::fileNotFound); });
  EXPECT_FALSE(completed);
  EXPECT_EQ(device.beeps(), 0);
  EXPECT_EQ(twin.rowText(22), std::string(80, ' '));
}

TEST_F(ErrorHandlerTest, FailuresWithoutAnInPlaceRuleLeaveTheStep) {
  // The same error as at 850 is thrown on here, so the in-place rule belongs to the code and
  // location together.
  EXPECT_THROW(ErrorHandler::attempt(program, 900, [&] { console.raise(errors::fileNotFound); }), Failure);
  EXPECT_THROW(ErrorHandler::attempt(program, 1260, [&] { console.raise(errors::illegalFunctionCall); }),
               Failure);
}

TEST_F(ErrorHandlerTest, MessagesOfTheFileRules) {
  struct Case {
    const char* what;
    int code, location;
    int row, column;
    std::string text;
    int colour;
    int beeps;
  };
  const Case cases[] = {
      {"53 at 1440", 53, 1440, 16, 25, "OLD.DAT   Not found! ", 7, 1},
      {"53 at 1355", 53, 1355, 22, 26, "DRIVE (or PATH) NOT CORRECT!", 14, 0},
      {"53 elsewhere", 53, 800, 22, 31, "FILE NOT FOUND!" + std::string(15, ' '), 14, 1},
      {"52", 52, 735, 22, 31, "FILE NOT FOUND!" + std::string(15, ' '), 14, 1},
      {"71", 71, 800, 22, 31, "DRIVE NOT READY!" + std::string(15, ' '), 23, 1},
  };
  for (const Case& item : cases) {
    HeadlessConsole fresh;
    Program freshProgram(fresh.console);
    // The message for 53 at 1440 starts with this name.
    freshProgram.deleteName = "OLD.DAT";
    fresh.console.setColor(7, 1);
    fresh.console.clearScreen();
    fresh.device.check([&] {
      EXPECT_TRUE(showsInColour(fresh, item.row, item.column, item.text, item.colour, 1)) << item.what;
      EXPECT_EQ(fresh.text(24, 27, 25), " Press Enter to Continue ") << item.what;
      EXPECT_EQ(fresh.device.beeps(), item.beeps) << item.what;
    });
    fresh.device.type("\r");
    fresh.device.check([&] { EXPECT_EQ(fresh.text(4, 29, 24), " Program functions are: ") << item.what; });
    EXPECT_TRUE(fresh.run([&] { runScreens(freshProgram, Next{failing(item.code, item.location)}); }));
  }
}

TEST_F(ErrorHandlerTest, DriveNotReadyClearsRow24First) {
  console.locate(24, 1);
  // The old message covers columns 1 to 66 and the new prompt only 27 to 51, so without the clear
  // its two ends would stay visible on either side.
  console.putText("Device timeout - Make printer ready and press any key to continue.");
  device.check([&] {
    EXPECT_EQ(twin.text(24, 1, 26), std::string(26, ' '));
    EXPECT_EQ(twin.text(24, 52, 28), std::string(28, ' '));
  });
  runScreen(failing(errors::diskNotReady, 800));
}

TEST_F(ErrorHandlerTest, PressEnterToContinueTakesAnyKey) {
  for (const std::string& key : {std::string("\x1B"), keys::up, std::string("a")}) {
    device.key(key);
    pressEnterToContinue(console);
    // The key was taken, so the prompt waited for exactly this one.
    EXPECT_TRUE(device.scriptDone());
  }
  // The prompt itself is drawn in 0 on 3, so this shows that those colours do not stay set for
  // later text.
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 1);
}

}  // namespace
}  // namespace piptub
