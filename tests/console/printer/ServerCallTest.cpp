#include "console/printer/ServerCall.h"

#include <gtest/gtest.h>

#include <chrono>

#include "console/Failure.h"
#include "console/printer/CupsPrinter.h"
#include "support/SilentServer.h"

namespace piptub::printer {
namespace {

// A server that takes the connection and never answers.
class SilentServerTest : public ::testing::Test {
 protected:
  SilentServerTest() {
    ::setenv("CUPS_SERVER", silent.socket().c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
  }

  using Clock = std::chrono::steady_clock;
  static double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  SilentServer silent;
};

TEST_F(SilentServerTest, AWaitEndsInATimeoutAtTheAnswerLimit) {
  CupsPrinter::Settings settings;
  settings.answerLimit = std::chrono::milliseconds(1000);
  CupsPrinter printer(settings);
  for (int attempt = 0; attempt < 2; ++attempt) {  // and again after the user's key
    const auto start = Clock::now();
    EXPECT_EQ(printer.send("one\r\n"), errors::deviceTimeout);
    EXPECT_GE(secondsSince(start), 1.0);
    EXPECT_LT(secondsSince(start), 2.5);
  }
}

TEST_F(SilentServerTest, EscTypedDuringTheWaitEndsItAtOnce) {
  CupsPrinter::Settings settings;
  settings.answerLimit = std::chrono::seconds(60);
  const auto start = Clock::now();
  int asked = 0;
  int escAt = 0;  // the look that found the Esc
  settings.escapeTyped = [&] {
    ++asked;
    if (!escAt && Clock::now() - start > std::chrono::milliseconds(500)) escAt = asked;
    return escAt > 0;
  };
  CupsPrinter printer(settings);
  EXPECT_EQ(printer.send("one\r\n"), errors::deviceTimeout);
  EXPECT_GE(escAt, 2);         // the keyboard was looked at while it waited
  EXPECT_EQ(asked, escAt);     // and the wait ended at the look that found the Esc
  EXPECT_LT(secondsSince(start), 30.0);  // long before the answer limit
}

}  // namespace
}  // namespace piptub::printer
