#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/ConsoleDevice.h"

namespace piptub {

// Thrown by the headless keyboard when the program polls for a key after the
// script has run out; it is no Failure, so nothing in the program handles it
// and the run unwinds to the test.
struct ScriptEnded {};

// The console device of the headless twin: a scripted keyboard, a virtual
// clock that runs only when the program waits, and captures of the speaker and
// the printer. Nothing here touches the machine.
//
// While the script waits, each empty poll lets the clock run by what the
// program asked to wait, but never by more than ConsoleScreen::idleWait, so
// the clock runs in the same steps whether a screen waits for its clock to
// change or for a key alone; lastWait() tells which it asked for.
class HeadlessDevice : public ConsoleDevice {
 public:
  using Milliseconds = std::chrono::milliseconds;

  HeadlessDevice();

  // --- The script, played in order as the program polls ---
  // Keys are what the terminal sends: while the program has Caps Lock on,
  // "y" arrives as "Y" and "Y" as "y", as from a PC keyboard.
  // Each character of the text is one key ("\r" is Enter).
  HeadlessDevice& type(std::string_view text);
  // One key text, e.g. keys::up.
  HeadlessDevice& key(std::string keyText);
  // The user types nothing while the program polls for this long (pauses of
  // the program do not count).
  HeadlessDevice& wait(Milliseconds duration);
  // Called when the program next polls, i.e. while it waits for a key.
  HeadlessDevice& check(std::function<void()> callback);
  // Called at the program's next pause (a notice held on screen for a moment).
  HeadlessDevice& checkAtPause(std::function<void()> callback);
  // The terminal goes away here, or SIGHUP or SIGTERM comes: this poll and
  // every later poll, look at waiting keys or pause raises TerminalHangup,
  // as the terminal device does.
  HeadlessDevice& hangUp();
  // The same at the program's next pause instead.
  HeadlessDevice& hangUpAtPause();
  bool hungUp() const { return hungUp_; }
  bool scriptDone() const { return script_.empty(); }
  // Whether the script's next step is this key, typed ahead.
  bool nextKeyIs(std::string_view keyText) const;

  // --- Virtual clock ---
  void setNow(int year, int month, int day, int hours = 9, int minutes = 0, int seconds = 0);
  std::tm now() const;
  // How long until the clock leaves the present second, minute or day.
  Milliseconds untilNext(ClockUnit unit) { return untilChange(now(), unit); }
  Milliseconds elapsed() const { return elapsed_; }
  // Makes setting the clock fail with this code (e.g. 70, no rights); 0 accepts.
  void refuseClockWith(int code) { clockRefusal_ = code; }

  // --- Sound ---
  int beeps() const { return beeps_; }
  // Music strings handed to playTune; recorded even when they cannot play.
  const std::vector<std::string>& tunes() const { return tunes_; }
  // Off by default, like a terminal: playTune then fails with 73.
  void setMusicAvailable(bool available) { musicAvailable_ = available; }

  // --- Printer ---
  // Every line the printer accepted over the run, in order.
  const std::string& printed() const { return printed_; }
  int printerLinesAccepted() const { return linesAccepted_; }
  // The printer refuses line `lineNumber` (1-based, counted over the run) with
  // `code` the next `times` times it is sent.
  void failPrinterLine(int lineNumber, int code, int times = 1);
  // Printouts: the jobs handed over, the lines of the one still open, and how
  // many were dropped.
  const std::vector<std::string>& jobs() const { return jobs_; }
  // The title of each job handed over; empty where its printout had none.
  const std::vector<std::string>& jobTitles() const { return jobTitles_; }
  const std::string& openJob() const { return openJob_; }
  int cancelledJobs() const { return cancelledJobs_; }
  // The next `times` attempts to hand a job over fail with `code`.
  void failJobFinish(int code, int times = 1) { finishFault_ = Fault{code, times}; }

  // --- Counters ---
  int polls() const { return polls_; }
  int presents() const { return presents_; }
  // How long the program let the latest poll wait for a key; nothing where
  // it set no limit.
  std::optional<Milliseconds> lastWait() const { return lastWait_; }
  // Polls that had a limit: the program had read a clock text before them.
  int limitedPolls() const { return limitedPolls_; }

  // ConsoleDevice
  void present(const ScreenBuffer& screen) override;
  std::string pollKey(std::optional<Milliseconds> wait) override;
  // A key at the head of the script; a wait, a check or the end of the
  // script means nothing is typed ahead, and is left for the next poll.
  std::string waitingKey() override;
  void pause(Milliseconds duration) override;
  void beep() override { ++beeps_; }
  int playTune(std::string_view music) override;
  std::tm localTime() override { return now(); }
  Milliseconds untilChange(const std::tm& shown, ClockUnit unit) override;
  int setLocalTime(const std::tm& time) override;
  void printerBeginJob(std::string_view title) override { openTitle_.assign(title); }
  int printerSend(std::string_view bytes) override;
  int printerFinishJob() override;
  void printerCancelJob() override;

 private:
  struct Wait {
    Milliseconds remaining;
  };
  using Step = std::variant<std::string, Wait, std::function<void()>>;

  void advance(Milliseconds duration);
  void raiseHangup();

  std::deque<Step> script_;
  std::deque<std::function<void()>> pauseChecks_;
  std::int64_t nowSeconds_ = 0;  // local time, as seconds since 1970 read as UTC
  Milliseconds subSecond_{0};
  Milliseconds elapsed_{0};
  int clockRefusal_ = 0;
  int beeps_ = 0;
  std::vector<std::string> tunes_;
  bool musicAvailable_ = false;
  std::string printed_;
  int linesAccepted_ = 0;
  struct Fault {
    int code;
    int times;
  };
  std::map<int, Fault> printerFaults_;
  std::vector<std::string> jobs_;
  std::vector<std::string> jobTitles_;
  std::string openTitle_;
  std::string openJob_;
  bool jobOpen_ = false;
  int cancelledJobs_ = 0;
  Fault finishFault_{0, 0};
  int polls_ = 0;
  int presents_ = 0;
  std::optional<Milliseconds> lastWait_;
  int limitedPolls_ = 0;
  bool hungUp_ = false;
};

}  // namespace piptub
