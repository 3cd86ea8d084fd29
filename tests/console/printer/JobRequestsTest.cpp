#include "console/printer/JobRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "console/Failure.h"
#include "console/printer/CupsPrinter.h"
#include "console/printer/PrinterFixture.h"
#include "support/FaultProxy.h"
#include "support/PrivatePrintServer.h"

namespace piptub::printer {
namespace {

// A server that crashes once it has taken the whole document, its answer
// lost on the way, and comes back without its jobs: it hands the printout's
// job id to a job of another user, held. The printout was never released,
// so it cannot have printed.
class ServerCrashTest : public CupsPrinterTest {
 protected:
  ServerCrashTest() { ::setenv("CUPS_SERVER", proxy.address().c_str(), 1); }

  std::unique_ptr<CupsPrinter> printerWhoseJobWasLost() {
    CupsPrinter::Settings settings;
    settings.answerLimit = std::chrono::milliseconds(1000);
    settings.stateInterval = std::chrono::hours(1);
    settings.escapeTyped = [this] {
      if (!crashed && serverTookTheDocument(proxy)) {
        crashed = true;
        server.crashLosingJobs();
        EXPECT_EQ(server.command("echo other | lp -U other -t 'Other job' -H indefinite -o raw"), 0);
        EXPECT_EQ(server.command("lpstat -W all -o Test | grep -q '^Test-1 *other '"), 0) << "the id is not reused";
      }
      return false;
    };
    auto lost = std::make_unique<CupsPrinter>(settings);
    proxy.set(FaultProxy::Fault::delayFinalAnswer(5, std::chrono::seconds(60)));
    EXPECT_EQ(lost->send("one\r\n"), 0);
    EXPECT_EQ(lost->finish(), errors::deviceTimeout);
    EXPECT_TRUE(crashed);
    proxy.set(FaultProxy::Fault::passAll());
    return lost;
  }

  void expectTheOtherJobUntouched(std::size_t jobs) {
    const auto all = server.jobs("Test");
    ASSERT_EQ(all.size(), jobs);
    EXPECT_EQ(all[0].title, "Other job");
    EXPECT_EQ(all[0].state, IPP_JSTATE_HELD);
  }

  FaultProxy proxy{FaultProxy::Upstream::unixSocket(server.socket())};
  bool crashed = false;
};

TEST_F(ServerCrashTest, APrintoutLostBeforeItWasReleasedIsSentOnceMore) {
  auto lost = printerWhoseJobWasLost();
  EXPECT_EQ(lost->finish(), 0);  // the key at the message
  ASSERT_TRUE(server.waitFor("lpstat -W completed -o Test | grep -q ."));
  EXPECT_EQ(server.printed(), "one\r\n");
  expectTheOtherJobUntouched(2);
  EXPECT_EQ(server.jobs("Test")[1].state, IPP_JSTATE_COMPLETED);
}

TEST_F(ServerCrashTest, TheCleanUpLeavesAnotherJobUnderTheSameIdAlone) {
  auto lost = printerWhoseJobWasLost();
  lost->cancel();  // Esc at the message
  lost.reset();    // its clean-up done, at the latest by its end
  expectTheOtherJobUntouched(1);
  EXPECT_EQ(server.printed(), "");
}

}  // namespace
}  // namespace piptub::printer
