#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <filesystem>
#include <memory>

#include "console/ColourPairs.h"
#include "console/ConsoleDevice.h"
#include "console/Failure.h"
#include "console/ScreenBuffer.h"
#include "console/files/DosFileSystem.h"
#include "console/files/OwnerAndMode.h"

namespace piptub {

// The text console every screen of both programs draws on: 25 x 80 cells with
// a cursor, current colours and a scrolling text window, the keyboard, the
// speaker, the clock and the printer. It keeps the cell model itself and hands
// the machine-facing work to a ConsoleDevice.
//
// Operations never return failure: they raise a Failure carrying the error
// code and the location of the step the caller is in (see step()).
class ConsoleScreen {
 public:
  // Lock-state bits of keyboardFlags().
  static constexpr int capsLock = 0x40;
  static constexpr int numLock = 0x20;
  // The step in which the headless twin's clock runs while the program waits
  // for a key, as on a keyboard polled 25 times a second. On a terminal
  // readKey blocks instead (see there).
  static constexpr std::chrono::milliseconds idleWait{40};

  explicit ConsoleScreen(ConsoleDevice& device);
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // Names the program step that the following operations belong to, until the
  // returned guard goes out of scope:
  //     const auto at = console.step(1605);
  //     console.locate(row, column);   // a failure here carries location 1605
  class Step {
   public:
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    ~Step() { console_.location_ = previous_; }

   private:
    friend class ConsoleScreen;
    Step(ConsoleScreen& console, int location) : console_(console), previous_(console.location_) {
      console.location_ = location;
    }
    ConsoleScreen& console_;
    int previous_;
  };
  [[nodiscard]] Step step(int location) { return Step(*this, location); }
  int failureLocation() const { return location_; }
  // Raises errorCode at the current step.
  [[noreturn]] void raise(int errorCode) const;

  // Screen output.
  void clearScreen();
  void locate(std::optional<int> row, std::optional<int> column = std::nullopt,
              std::optional<int> show = std::nullopt);
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void setColor(ColourPair pair) { setColor(pair.foreground, pair.background); }
  void putText(std::string_view text);
  // locate(row, column), then putText(text).
  void putTextAt(int row, int column, std::string_view text);
  void putLine(std::string_view text = {});
  void putNumber(long long value);
  static std::string numberText(long long value);
  void tabTo(int column);
  void putSpaces(int count);
  int cursorRow() const { return screen_.cursorRow(); }
  int cursorColumn() const;
  void setTextWindow(int top, int bottom);
  void setTextWindow();
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Keyboard.
  // The oldest waiting key, or empty text. With no key waiting it first lets
  // the device wait for one as long as nothing on screen can change: nothing
  // between keys changes except a clock, so after a clock text was read it
  // waits until that text would change (timeText: its next second;
  // hoursMinutesText: its next minute; todayText: the next day), and
  // otherwise until a key, a resize or a signal. A key that ends such a wait
  // keeps the next one as short, since the clock it read still stands; a
  // wait that runs out without a key does not, since a screen that shows a
  // clock reads it again then, and neither does a clear of the whole screen,
  // which leaves no clock standing. An idle screen thus wakes only when what
  // it shows changes: never without a clock, once a minute with hours and
  // minutes, once a second with seconds.
  std::string readKey();
  // The oldest key already waiting, or empty text, at once: unlike readKey it
  // neither waits nor brings the display up to date, so a screen can apply
  // keys typed ahead one by one and draw once when none is left.
  std::string readWaitingKey();
  // Polls readKey until a key arrives and returns it.
  std::string waitForKey();
  // Where readLine's echo goes at the end of the row: on, as any text goes
  // (to the next row, or on row 25 back to its column 1), or nowhere: the
  // echo stops in column 80 and the characters typed beyond it are taken
  // without being shown, so the echo never runs over what the row holds.
  enum class EchoAtRowEnd { wraps, stops };
  std::string readLine(std::string_view prompt, bool keepLine, EchoAtRowEnd atRowEnd = EchoAtRowEnd::wraps);
  std::vector<std::string> readFields(std::string_view prompt, bool questionMark, int count);
  int keyboardFlags() const { return keyboardFlags_; }
  void keyboardFlags(int value) { keyboardFlags_ = value & 0xFF; }

  // Sound.
  void beep();
  void playTune(std::string_view music);

  // Clock.
  // "MM-DD-YYYY"
  std::string todayText();
  // "HH:MM:SS"
  std::string timeText();
  // "HH:MM", the hours and minutes of timeText, for a clock that shows no
  // seconds: readKey then waits for its next minute only.
  std::string hoursMinutesText();
  void setSystemDate(std::string_view text);
  void setSystemTime(std::string_view text);
  // A pause of the program; keys typed meanwhile stay waiting.
  void pause(std::chrono::milliseconds duration);

  // Printer. A line is collected until printerLine sends it whole with CR LF,
  // so a line that failed can be sent again from its beginning. The lines up
  // to endPrintout are one printout, which the printer gets as one job.
  // The printer can keep the program waiting (a spooler that is slow to
  // answer), so the screen is brought up to date before a line is sent and
  // before the printout is handed over: a notice drawn before printing is
  // seen while the printer works.
  // Starts a printout under a title, which names its job at the printer
  // (the spooler lists it so); a printout begun by its first line alone goes
  // by the program's name.
  void beginPrintout(std::string_view title);
  void printerText(std::string_view text);
  void printerLine(std::string_view text = {});
  void printerTabTo(int column);
  void printerSpaces(int count);
  // Hands the printout over; a failure here can be retried like a line.
  // Text not yet ended by printerLine is not part of it.
  void endPrintout();
  // Drops the printout in progress, if any, so nothing of it is printed.
  void abandonPrintout();

  // Files. Names are DOS names (see DosFileSystem); one text file is open at a
  // time. An output file replaces the old one only when closeFiles() has
  // written it completely.
  void openInput(std::string_view name);
  // Opens a file to read it as the first step of changing it, and holds it
  // against every other copy of the program that wants to change it, until
  // endChange() or the end of the program however it ends. Such a copy is
  // refused with 70 when it opens the file so; copies that only read it are
  // never kept waiting. Where the file system keeps no locks the file is read
  // all the same. A change that finds no file (53) is the making of a new
  // one: its output then never replaces a file that appeared meanwhile
  // (58).
  void openInputForChange(std::string_view name);
  // Holds a file that the last openInput() read, as openInputForChange()
  // would, when it still holds the bytes read then; nothing is left open for
  // reading. When another copy has saved it since, raises 70 and holds
  // nothing (53 when it is gone, 70 too when another copy holds it now).
  void holdUnchanged(std::string_view name);
  // Lets other copies change the file again. closeFiles() does so once the
  // file's new version is in place; the menus call it, since no change goes
  // on behind them.
  void endChange();
  void openOutput(std::string_view name);
  bool atEndOfFile() const;
  std::vector<std::string> readRecordFields(int count);
  void writeRecordFields(const std::vector<std::string>& fields);
  void closeFiles();
  // Closes without keeping anything: an output file not yet closed is dropped
  // and the old file stays as it was.
  void abandonFiles();
  void listDirectory(std::string_view pattern);
  void deleteFiles(std::string_view pattern);
  void renameFile(std::string_view oldName, std::string_view newName);
  // The folder the program started in (drive A:) and the current directory
  // (drive C:); both are the working directory unless set. A test may also
  // put C:\ in a folder of its own, so that no typed name leaves it.
  void useFolders(const std::filesystem::path& startFolder, const std::filesystem::path& currentDirectory,
                  const std::filesystem::path& rootFolder = "/");
  // For tests: how a save gives the new file its owner and mode.
  void useOwnerAndMode(OwnerAndModeCalls calls);

  // The cells and cursor, for the display and for tests.
  const ScreenBuffer& screen() const { return screen_; }
  // Brings the display up to date; done before every wait by itself.
  void present();

 private:
  Cell blank() const;
  void writeCharacter(unsigned char character);
  void lineEnd();
  void requireRange(int value, int low, int high) const;

  ConsoleDevice& device_;
  ScreenBuffer screen_;
  std::uint64_t presented_ = 0;
  // Clock texts read since a wait of readKey last ran out, which the screen
  // may show: for each unit in which one changes, the time the first was
  // read at, whose change comes soonest.
  void clockRead(const std::tm& time, ClockUnit unit);
  std::array<std::optional<std::tm>, 3> clockShown_;
  int location_ = 0;
  int foreground_ = 7;
  int background_ = 0;
  int windowTop_ = 1;
  int windowBottom_ = 24;
  int keyboardFlags_ = 0;
  std::string printerPending_;
  int printerColumn_ = 1;

  struct OpenFiles;
  std::unique_ptr<DosFileSystem> fileSystem_;
  std::unique_ptr<OpenFiles> files_;
};

}  // namespace piptub
