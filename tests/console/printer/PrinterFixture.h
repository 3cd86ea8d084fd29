#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "console/printer/CupsPrinter.h"
#include "support/PrivatePrintServer.h"

namespace piptub::printer {

// The spooler backend against a CUPS server of the test's own. The state of
// the destination is looked up at every line, so a fault shows at the line
// where it was made.
class CupsPrinterTest : public ::testing::Test {
 protected:
  static CupsPrinter::Settings everyLine() {
    CupsPrinter::Settings settings;
    settings.stateInterval = std::chrono::milliseconds(0);
    return settings;
  }

  PrivatePrintServer server;
  CupsPrinter printer{everyLine()};
};

}  // namespace piptub::printer
