/*
 * Drives a printer against a private CUPS server and checks which error code send() gives as the
 * server, the queue or the chosen destination changes. The tests alter the server with shell
 * commands between calls to send(), and where a printout is finished they wait for the server to
 * go idle before reading what came out. A refused line is not kept, so the same line is sent again
 * and must appear once.
 */
#include "console/printer/DestinationCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "console/Failure.h"
#include "console/printer/CupsPrinter.h"
#include "console/printer/PrinterFixture.h"
#include "support/PrivatePrintServer.h"

namespace piptub::printer {
namespace {

TEST_F(CupsPrinterTest, NoServerNoDestinationOrNoLibraryIsADeviceFault) {
  {
    server.stop();
    EXPECT_EQ(printer.send("one\r\n"), errors::deviceFault);
    server.start();
    EXPECT_EQ(printer.send("one\r\n"), 0);
    // Drops the line just taken, so that the next block begins with no printout open.
    printer.cancel();
  }
  {
    ASSERT_EQ(server.command("lpadmin -x Test"), 0);
    EXPECT_EQ(printer.send("one\r\n"), errors::deviceFault);
  }
  {
    CupsPrinter::Settings settings;
    settings.libraryName = "libcups-not-here.so.2";
    CupsPrinter without(settings);
    EXPECT_EQ(without.send("one\r\n"), errors::deviceFault);
    // The only line was refused, so there is no printout to hand over and nothing to fail.
    EXPECT_EQ(without.finish(), 0);
  }
}

TEST_F(CupsPrinterTest, PrinterOrLpdestNamesTheQueue) {
  const std::string other = (server.folder() / "other.prn").string();
  const std::string ppd = (server.folder() / "etc" / "passthrough.ppd").string();
  ASSERT_EQ(server.command("touch '" + other + "' && lpadmin -p Other -E -v 'file://" + other + "' -P '" + ppd + "'"),
            0);
  for (const char* variable : {"PRINTER", "LPDEST"}) {
    ::setenv(variable, "Other", 1);
    ASSERT_EQ(printer.send(std::string(variable) + "\r\n"), 0);
    ASSERT_EQ(printer.finish(), 0);
    ASSERT_TRUE(server.waitUntilIdle());
    ::unsetenv(variable);
    std::ifstream in(other, std::ios::binary);
    // The file holds the latest job alone: the second pass expects LPDEST and its line end,
    // without PRINTER before it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(variable) + "\r\n");
  }
  EXPECT_EQ(server.printed(), "");  // nothing went to the default queue
}

TEST_F(CupsPrinterTest, AQueueThatRejectsJobsTimesOutUntilItAcceptsAgain) {
  ASSERT_EQ(printer.send("one\r\n"), 0);
  ASSERT_EQ(server.command("cupsreject Test"), 0);
  EXPECT_EQ(printer.send("two\r\n"), errors::deviceTimeout);
  // A rejecting queue is reported on every send, and the line taken earlier stays in the printout.
  EXPECT_EQ(printer.send("two\r\n"), errors::deviceTimeout);
  ASSERT_EQ(server.command("cupsaccept Test"), 0);
  ASSERT_EQ(printer.send("two\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "one\r\ntwo\r\n");
}

TEST_F(CupsPrinterTest, OutOfPaperAndAStoppedPrinterAreToldOnceAndTheSpoolerHoldsTheJob) {
  // A job that fails for want of paper leaves the reason on the printer
  // until the next job that prints.
  server.setFault("media-empty-error");
  ASSERT_EQ(server.command("echo x | lp -o raw"), 0);
  ASSERT_TRUE(server.waitFor("lpstat -l -p Test | grep -q 'Alerts: media-empty'"));
  server.setFault("");
  // Removes the failed job but not the alert, which the next send() has to find.
  ASSERT_EQ(server.command("cancel -a Test"), 0);
  ASSERT_TRUE(server.waitUntilIdle());

  EXPECT_EQ(printer.send("one\r\n"), errors::outOfPaper);
  ASSERT_EQ(printer.send("one\r\n"), 0);  // after the user's key the printout goes on
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "one\r\n");

  ASSERT_EQ(server.command("cupsdisable Test"), 0);
  // A stopped queue still accepts jobs, so after one report the same line goes in.
  EXPECT_EQ(printer.send("two\r\n"), errors::deviceTimeout);
  ASSERT_EQ(printer.send("two\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);  // the spooler holds it
  ASSERT_EQ(server.command("cupsenable Test"), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "two\r\n");
}

}  // namespace
}  // namespace piptub::printer
