#include "console/printer/LeftJobCleaner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "console/Failure.h"
#include "console/printer/CupsPrinter.h"
#include "console/printer/PrinterFixture.h"
#include "support/FaultProxy.h"
#include "support/PrivatePrintServer.h"

namespace piptub::printer {
namespace {

TEST_F(CupsPrinterTest, AnAbandonedPrintoutLeavesNoJob) {
  ASSERT_EQ(printer.send("one\r\n"), 0);
  printer.cancel();
  EXPECT_EQ(printer.finish(), 0);  // nothing open: nothing to hand over
  ASSERT_EQ(printer.send("two\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "two\r\n");
  EXPECT_EQ(server.allJobs(), 1);
}

// A printout whose document went and got no answer, given up by an Esc or a
// hang-up, while the program then ends without the printout abandoned (as
// at a hang-up): the job made for it is left in doubt when the printer ends.
class PrinterEndTest : public CupsPrinterTest {
 protected:
  PrinterEndTest() { ::setenv("CUPS_SERVER", proxy.address().c_str(), 1); }

  std::unique_ptr<CupsPrinter> printerWithAJobInDoubt() {
    CupsPrinter::Settings settings;
    settings.answerLimit = std::chrono::milliseconds(1000);
    settings.stateInterval = std::chrono::hours(1);
    settings.escapeTyped = [this] { return proxy.requests() >= 5; };  // once the document is on its way
    auto inDoubt = std::make_unique<CupsPrinter>(settings);
    proxy.set(FaultProxy::Fault::neverAnswer(5));
    EXPECT_EQ(inDoubt->send("one\r\n"), 0);
    EXPECT_EQ(inDoubt->finish(), errors::deviceTimeout);
    return inDoubt;
  }

  FaultProxy proxy{FaultProxy::Upstream::unixSocket(server.socket())};
};

TEST_F(PrinterEndTest, APrintoutInDoubtWhenTheProgramEndsLeavesNoJob) {
  auto inDoubt = printerWithAJobInDoubt();
  proxy.set(FaultProxy::Fault::passAll());
  inDoubt.reset();
  EXPECT_TRUE(server.waitUntilIdle()) << "a job is still waiting";
  const auto jobs = server.jobs("Test");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(server.printed(), "");
}

// A server that keeps sending its answer ever so slowly (here the
// cancel's, a byte every 0.3 s: over a minute) would hold the clean-up, and
// the program's end, for as long as it trickles.
TEST_F(PrinterEndTest, TheEndWaitsForTheCleanUpNoLongerThanTheAnswerLimit) {
  auto inDoubt = printerWithAJobInDoubt();
  proxy.set(FaultProxy::Fault::trickleAnswer(1, std::chrono::milliseconds(300)));
  inDoubt->cancel();  // abandoned: its job is cancelled on the printer's own thread
  const auto start = std::chrono::steady_clock::now();
  inDoubt.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(proxy.struck());  // the clean-up was under way
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// A server that freezes once it has taken the whole document and answered
// it, the answer held on the way: the printout ends in a timeout after one
// answer limit (the question after it has no time left), and Esc at the
// message abandons it. Once the server wakes, nothing prints: the job is
// cancelled while the program runs on, and a program that ended while the
// server was frozen leaves it held, where it prints nothing either.
class FrozenServerTest : public CupsPrinterTest {
 protected:
  FrozenServerTest() { ::setenv("CUPS_SERVER", proxy.address().c_str(), 1); }

  // The states of the queue's jobs, newest last.
  std::vector<ipp_jstate_t> states() {
    std::vector<ipp_jstate_t> found;
    for (const auto& job : server.jobs("Test")) found.push_back(job.state);
    return found;
  }

  FaultProxy proxy{FaultProxy::Upstream::unixSocket(server.socket())};
};

TEST_F(FrozenServerTest, AnAbandonedPrintoutPrintsNothingOnceTheServerWakes) {
  using namespace std::chrono_literals;
  for (bool endsFirst : {false, true}) {
    SCOPED_TRACE(endsFirst ? "the program ends first" : "the program runs on");
    bool frozen = false;
    CupsPrinter::Settings settings;
    settings.answerLimit = 1000ms;
    settings.stateInterval = std::chrono::hours(1);
    settings.escapeTyped = [&] {
      if (!frozen && serverTookTheDocument(proxy)) {
        server.freeze();
        frozen = true;
      }
      return false;
    };
    auto frozenOn = std::make_unique<CupsPrinter>(settings);
    proxy.set(FaultProxy::Fault::delayFinalAnswer(5, std::chrono::seconds(60)));
    ASSERT_EQ(frozenOn->send("one\r\n"), 0);
    EXPECT_EQ(frozenOn->finish(), errors::deviceTimeout);
    // One limit for the answer and the question after it: the silence used
    // it all, so no question went after the document.
    EXPECT_EQ(proxy.requests(), 5);
    ASSERT_TRUE(frozen);
    frozenOn->cancel();  // Esc at the message
    if (endsFirst) {
      frozenOn.reset();
    } else {
      // The clean-up tries the frozen server and goes on trying.
      for (int i = 0; i < 200 && proxy.requests() < 7; ++i) std::this_thread::sleep_for(20ms);
      EXPECT_GE(proxy.requests(), 7);
    }
    server.thaw();
    if (endsFirst) {
      ASSERT_TRUE(server.waitFor("lpstat -W all -o Test | grep -q ."));
      EXPECT_EQ(states().back(), IPP_JSTATE_HELD);
    } else {
      for (int i = 0; i < 250 && states().back() != IPP_JSTATE_CANCELED; ++i) std::this_thread::sleep_for(20ms);
      EXPECT_EQ(states().back(), IPP_JSTATE_CANCELED);
    }
    EXPECT_EQ(server.printed(), "");
    frozenOn.reset();
    ASSERT_EQ(server.command("cancel -a Test"), 0);
  }
}

}  // namespace
}  // namespace piptub::printer
