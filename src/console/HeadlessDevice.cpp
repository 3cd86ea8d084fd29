/*
 * Plays a scripted session in place of a terminal. The script is one queue of keys, waits and
 * callbacks; pollKey consumes it from the front, while pause draws on a separate queue of checks.
 * Both move the virtual clock through advance, which stands still otherwise. Once raiseHangup has
 * set its flag, polls and pauses throw. Printer bytes collect in an open job until it is finished
 * or cancelled.
 */
#include "console/HeadlessDevice.h"

#include <algorithm>
#include <ctime>

#include "console/ConsoleScreen.h"
#include "console/Failure.h"
#include "console/TerminalHangup.h"

namespace piptub {

HeadlessDevice::HeadlessDevice() { setNow(2026, 12, 22); }

HeadlessDevice& HeadlessDevice::type(std::string_view text) {
  for (char c : text) script_.emplace_back(std::string(1, c));
  return *this;
}

HeadlessDevice& HeadlessDevice::key(std::string keyText) {
  script_.emplace_back(std::move(keyText));
  return *this;
}

HeadlessDevice& HeadlessDevice::wait(Milliseconds duration) {
  script_.emplace_back(Wait{duration});
  return *this;
}

HeadlessDevice& HeadlessDevice::check(std::function<void()> callback) {
  script_.emplace_back(std::move(callback));
  return *this;
}

HeadlessDevice& HeadlessDevice::hangUp() {
  return check([this] { raiseHangup(); });
}

HeadlessDevice& HeadlessDevice::hangUpAtPause() {
  return checkAtPause([this] { raiseHangup(); });
}

void HeadlessDevice::raiseHangup() {
  hungUp_ = true;
  throw TerminalHangup();
}

void HeadlessDevice::setNow(int year, int month, int day, int hours, int minutes, int seconds) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hours;
  time.tm_min = minutes;
  time.tm_sec = seconds;
  nowSeconds_ = timegm(&time);
  subSecond_ = Milliseconds{0};
}

std::tm HeadlessDevice::now() const {
  std::time_t seconds = static_cast<std::time_t>(nowSeconds_);
  std::tm time{};
  gmtime_r(&seconds, &time);
  return time;
}

void HeadlessDevice::advance(Milliseconds duration) {
  elapsed_ += duration;
  // Milliseconds below a full second are carried over: 700 held plus 600 gives 1300, so the clock
  // gains one second and 300 stay.
  subSecond_ += duration;
  nowSeconds_ += subSecond_.count() / 1000;
  subSecond_ = Milliseconds{subSecond_.count() % 1000};
}

void HeadlessDevice::present(const ScreenBuffer&) { ++presents_; }

std::string HeadlessDevice::pollKey(std::optional<Milliseconds> wait) {
  if (hungUp_) throw TerminalHangup();
  ++polls_;
  lastWait_ = wait;
  if (wait) ++limitedPolls_;
  // A poll without a limit counts as one of idleWait.
  const Milliseconds longest = std::min(wait.value_or(ConsoleScreen::idleWait), ConsoleScreen::idleWait);
  while (!script_.empty()) {
    Step& next = script_.front();
    if (auto* callback = std::get_if<std::function<void()>>(&next)) {
      // The callback leaves the script before it runs, so one that throws, as a hangup does, is
      // not met again. If it returns, the same poll goes on to the next step.
      auto call = std::move(*callback);
      script_.pop_front();
      call();
      continue;
    }
    if (auto* pending = std::get_if<Wait>(&next)) {
      // A long wait is spread over several polls: with a longest step of 10 ms, a wait of 25 ms
      // gives three empty polls of 10, 10 and 5 ms.
      Milliseconds step = std::min(longest, pending->remaining);
      advance(step);
      pending->remaining -= step;
      if (pending->remaining <= Milliseconds{0}) script_.pop_front();
      return {};
    }
    std::string key = std::move(std::get<std::string>(next));
    script_.pop_front();
    return key;
  }
  throw ScriptEnded{};
}

std::string HeadlessDevice::waitingKey() {
  if (hungUp_) throw TerminalHangup();
  if (script_.empty()) return {};
  auto* key = std::get_if<std::string>(&script_.front());
  if (!key) return {};
  std::string waiting = std::move(*key);
  script_.pop_front();
  return waiting;
}

bool HeadlessDevice::nextKeyIs(std::string_view keyText) const {
  if (script_.empty()) return false;
  const auto* key = std::get_if<std::string>(&script_.front());
  return key && *key == keyText;
}

HeadlessDevice& HeadlessDevice::checkAtPause(std::function<void()> callback) {
  pauseChecks_.push_back(std::move(callback));
  return *this;
}

void HeadlessDevice::pause(Milliseconds duration) {
  if (hungUp_) throw TerminalHangup();
  advance(duration);
  if (!pauseChecks_.empty()) {
    // One check is used up per pause, after the clock has moved, so it sees the time at the
    // pause's end.
    auto call = std::move(pauseChecks_.front());
    pauseChecks_.pop_front();
    call();
  }
}

int HeadlessDevice::playTune(std::string_view music) {
  tunes_.emplace_back(music);
  return musicAvailable_ ? 0 : errors::advancedFeature;
}

HeadlessDevice::Milliseconds HeadlessDevice::untilChange(const std::tm& shown, ClockUnit unit) {
  std::tm next = shown;
  switch (unit) {
    case ClockUnit::second:
      next.tm_sec += 1;
      break;
    case ClockUnit::minute:
      next.tm_sec = 60;
      break;
    case ClockUnit::day:
      next.tm_mday += 1;
      next.tm_hour = next.tm_min = next.tm_sec = 0;
      break;
  }
  // timegm carries overflowing fields, so second 60 is the next minute. With 09:00:20 shown and
  // the clock 300 ms past it, a minute has 39.7 s left. A clock already beyond the shown unit
  // gives a negative value, returned as zero.
  const Milliseconds left = std::chrono::seconds{timegm(&next) - nowSeconds_} - subSecond_;
  return std::max(Milliseconds{0}, left);
}

int HeadlessDevice::setLocalTime(const std::tm& time) {
  if (clockRefusal_) return clockRefusal_;
  std::tm copy = time;
  nowSeconds_ = timegm(&copy);
  return 0;
}

void HeadlessDevice::failPrinterLine(int lineNumber, int code, int times) {
  printerFaults_[lineNumber] = Fault{code, times};
}

int HeadlessDevice::printerSend(std::string_view bytes) {
  // A refused line is not counted, so sending it again meets the same fault until its times run
  // out.
  auto fault = printerFaults_.find(linesAccepted_ + 1);
  if (fault != printerFaults_.end() && fault->second.times > 0) {
    --fault->second.times;
    return fault->second.code;
  }
  printed_ += bytes;
  openJob_ += bytes;
  jobOpen_ = true;
  ++linesAccepted_;
  return 0;
}

int HeadlessDevice::printerFinishJob() {
  // A failed finish leaves the open job and its title as they were, so the caller can try again or
  // cancel.
  if (finishFault_.times > 0) {
    --finishFault_.times;
    return finishFault_.code;
  }
  // A job that had no line accepted leaves no entry; otherwise text and title are added together,
  // so both lists share their indexes.
  if (jobOpen_) {
    jobs_.push_back(std::move(openJob_));
    jobTitles_.push_back(openTitle_);
  }
  openJob_.clear();
  openTitle_.clear();
  jobOpen_ = false;
  return 0;
}

void HeadlessDevice::printerCancelJob() {
  if (jobOpen_) ++cancelledJobs_;
  openJob_.clear();
  openTitle_.clear();
  jobOpen_ = false;
}

}  // namespace piptub
