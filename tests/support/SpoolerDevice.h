#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "console/HeadlessDevice.h"
#include "console/printer/CupsPrinter.h"

namespace piptub {

// The headless twin with its printer lines sent to the system print spooler
// backend, which in tests and benchmarks talks to a CUPS server of their own
// (PrivatePrintServer). An Esc at the head of the script counts as typed
// during a wait on the spooler, as on a terminal.
class SpoolerDevice : public HeadlessDevice {
 public:
  explicit SpoolerDevice(printer::CupsPrinter::Settings settings = {}) : printer_(withKeyboard(std::move(settings))) {}

  // Called before each line is sent, with its number over the run.
  std::function<void(int)> beforeLine;
  // Called each time a wait on the spooler looks at the keyboard, before it
  // does: a test may type an Esc there.
  std::function<void()> duringWait;

  int printerSend(std::string_view bytes) override {
    if (beforeLine) beforeLine(++lines_);
    return printer_.send(bytes);
  }
  void printerBeginJob(std::string_view title) override {
    HeadlessDevice::printerBeginJob(title);
    printer_.begin(title);
  }
  int printerFinishJob() override { return printer_.finish(); }
  void printerCancelJob() override { printer_.cancel(); }

 private:
  printer::CupsPrinter::Settings withKeyboard(printer::CupsPrinter::Settings settings) {
    settings.escapeTyped = [this] {
      if (duringWait) duringWait();
      return nextKeyIs("\x1B");
    };
    return settings;
  }

  printer::CupsPrinter printer_;
  int lines_ = 0;
};

}  // namespace piptub
