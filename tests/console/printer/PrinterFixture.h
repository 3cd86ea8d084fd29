#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/printer/CupsPrinter.h"
#include "support/FaultProxy.h"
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

// For a printer's escapeTyped, through a proxy whose fault holds the
// document's answer: false until the document's request has begun (the
// fifth: the destination looked up at the first line and again at the end,
// its details, the job, the document); then it keeps the printer's wait
// until the proxy holds the server's answer to the document, so that the
// server has the whole document before the wait can give up on its silence,
// however slow the machine. True once it does.
inline bool serverTookTheDocument(FaultProxy& proxy) {
  if (proxy.requests() < 5) return false;
  for (int i = 0; i < 1000 && !proxy.struck(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return proxy.struck();
}

}  // namespace piptub::printer
