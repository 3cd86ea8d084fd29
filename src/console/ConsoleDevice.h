#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "console/ScreenBuffer.h"

namespace piptub {

// How often a clock text changes: a time with seconds each second, one of
// hours and minutes each minute, a date each day.
enum class ClockUnit { second, minute, day };

// What the console layer needs from the machine it runs on: a display for the
// cells, a keyboard, a speaker, a clock and a printer port. The terminal
// backend and the headless test twin implement it. Failures come back as
// error codes (0 for success); the console layer raises them with the
// location of the program step.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Brings the display up to date with the buffer.
  virtual void present(const ScreenBuffer& screen) = 0;
  // The oldest waiting key as a key text, or empty text. With no key waiting
  // it waits for one up to `wait`, or without a limit (nullopt) until a key,
  // a change of the display's size or a signal arrives. It may come back
  // empty sooner; callers poll again.
  virtual std::string pollKey(std::optional<std::chrono::milliseconds> wait) = 0;
  // The oldest key already waiting, or empty text: never waits, so a screen
  // can tell keys typed ahead from a keyboard that has caught up.
  virtual std::string waitingKey() = 0;
  // Lets time pass; keys typed meanwhile stay waiting.
  virtual void pause(std::chrono::milliseconds duration) = 0;

  virtual void beep() = 0;
  // Plays a music string; returns an error code where music cannot be played.
  virtual int playTune(std::string_view music) = 0;

  // Local date and time.
  virtual std::tm localTime() = 0;
  // How long from now until the local clock has left the `unit` of `shown`,
  // a time localTime() gave: until its next second, minute or day begins.
  // Zero once it has.
  virtual std::chrono::milliseconds untilChange(const std::tm& shown, ClockUnit unit) = 0;
  // Sets the local date and time; tm_isdst is -1.
  virtual int setLocalTime(const std::tm& time) = 0;

  // Printer. The lines of one printout form one job: the first line after
  // the last job opens the next one.
  // Names the printout that is open or that the next line opens; the job
  // goes by this title until it is handed over or dropped.
  virtual void printerBeginJob(std::string_view title) = 0;
  // Sends one complete printer line, line end included.
  virtual int printerSend(std::string_view bytes) = 0;
  // Hands the open job to the printer whole. On failure the job stays open,
  // so the call can be made again and the job still holds each line once.
  virtual int printerFinishJob() = 0;
  // Drops the open job, if any: nothing of it is printed.
  virtual void printerCancelJob() = 0;
};

}  // namespace piptub
