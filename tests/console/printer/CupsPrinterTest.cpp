#include "console/printer/CupsPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/Failure.h"
#include "console/printer/PlainTextJob.h"
#include "console/printer/PrinterFixture.h"
#include "support/FaultProxy.h"
#include "support/PdfPrintout.h"
#include "support/PrivatePrintServer.h"
#include "support/SilentServer.h"

namespace piptub::printer {
namespace {

TEST_F(CupsPrinterTest, APrintoutIsOneRawJobByteForByte) {
  const std::string lines[] = {"\x1B" "x1\r\n", "line \xB0\xDB\r\n", "\r\n", "\f\r\n"};
  for (const std::string& line : lines) ASSERT_EQ(printer.send(line), 0);
  EXPECT_EQ(server.allJobs(), 0);  // nothing reaches the queue before the printout ends
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), lines[0] + lines[1] + lines[2] + lines[3]);
  EXPECT_EQ(server.completedJobs(), 1);
  // The queue takes no text/plain: it is a line printer.
  ASSERT_EQ(server.jobs("Test").size(), 1u);
  EXPECT_EQ(server.jobs("Test")[0].format, "application/vnd.cups-raw");
}

TEST_F(CupsPrinterTest, AJobGoesByTheTitleItsPrintoutBeganWith) {
  printer.begin("JOB.DAT entry 2");
  ASSERT_EQ(printer.send("one\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_EQ(printer.send("two\r\n"), 0);  // begun by its first line alone
  ASSERT_EQ(printer.finish(), 0);
  printer.begin("JOB.DAT task list");
  ASSERT_EQ(printer.send("dropped\r\n"), 0);
  printer.cancel();
  ASSERT_EQ(printer.send("three\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());
  const auto jobs = server.jobs("Test");
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].title, "JOB.DAT entry 2");
  EXPECT_EQ(jobs[1].title, "PIPTUB");
  EXPECT_EQ(jobs[2].title, "PIPTUB");
}

// An office printer: a queue whose driver makes pages (cups-filters' Generic
// PDF Printer), the default destination.
class OfficeQueueTest : public CupsPrinterTest {
 protected:
  void useOfficeQueue(const std::string& pageSize) {
    server.addOfficeQueue(pageSize);
    ASSERT_EQ(server.command("lpadmin -d Office"), 0);
  }

  // Prints through the printer and returns what reached the office queue.
  std::string print(const std::vector<std::string>& lines, const std::string& title) {
    printer.begin(title);
    for (const std::string& line : lines)
      if (printer.send(line) != 0) return {};
    if (printer.finish() != 0 || !server.waitUntilIdle()) return {};
    return server.officePrinted();
  }

  // What lp makes of the same text on the office queue, with the same job
  // options, as a user would print a text file.
  std::string printWithLp(const std::string& text, const std::string& title) {
    const std::string file = (server.folder() / "lines.txt").string();
    std::ofstream(file, std::ios::binary) << text;
    std::string line = "lp -d Office -t '" + title + "'";
    for (const auto& [name, value] : CupsPrinter::textLayout()) line += " -o " + name + "=" + value;
    if (server.command(line + " '" + file + "'") != 0 || !server.waitUntilIdle()) return {};
    return server.officePrinted();
  }
};

TEST_F(OfficeQueueTest, ThePrinterLinesComeOutAsLpPrintsTheSameTextOnA4AndLetter) {
  const std::string columns80 = "1234567890123456789012345678901234567890123456789012345678901234567890123456789X";
  const std::vector<std::string> lines = {
      "\x1B" "x1\r\n", "\r\n", "FILE:       JOB.DAT\r\n",
      "JOB:        caf\x82 \x9C" "5 \xB0\xB1\xB2\xDB \xC9\xCD\xBB\r\n", columns80 + "\r\n",
      std::string(79, '=') + "\r\n",  "\r\n", "\f\r\n"};
  const std::string text = "\n\nFILE:       JOB.DAT\nJOB:        caf\u00E9 \u00A35 \u2591\u2592\u2593\u2588 "
                           "\u2554\u2550\u2557\n" + columns80 + "\n" + std::string(79, '=') + "\n\n";
  for (const char* pageSize : {"A4", "Letter"}) {
    SCOPED_TRACE(pageSize);
    ASSERT_NO_FATAL_FAILURE(useOfficeQueue(pageSize));
    const std::string printed = print(lines, "JOB.DAT entry 1");
    ASSERT_FALSE(printed.empty());
    const std::string expected = printWithLp(text, "JOB.DAT entry 1");
    ASSERT_FALSE(expected.empty());

    const PdfPrintout ours(printed), lps(expected);
    EXPECT_EQ(ours.pages(), 1);  // the closing form feed adds no blank page
    EXPECT_EQ(ours.title(), "JOB.DAT entry 1");
    EXPECT_NE(ours.pageSize().find(pageSize == std::string("A4") ? "(A4)" : "(letter)"), std::string::npos);
    EXPECT_EQ(ours.words(), lps.words());
    const auto boxes = ours.lineBoxes();
    EXPECT_EQ(boxes, lps.lineBoxes());
    // Every line whole: the three lines that show letters (the rule prints
    // as spaces to pdftotext) are three boxes, the longest 80 columns of a
    // twelfth of an inch.
    ASSERT_EQ(boxes.size(), 3u);
    double widest = 0;
    for (const std::string& box : boxes) {
      double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
      std::sscanf(box.c_str(), "%lf %lf %lf %lf", &xMin, &yMin, &xMax, &yMax);
      widest = std::max(widest, xMax - xMin);
    }
    EXPECT_NEAR(widest, 80 * 72.0 / 12, 0.5);
    const auto jobs = server.jobs("Office");
    ASSERT_EQ(jobs.size(), 2u);  // ours and lp's
    EXPECT_EQ(jobs[0].format, "text/plain");
    ASSERT_EQ(server.command("lpadmin -x Office"), 0);
  }
}

TEST_F(OfficeQueueTest, AFormFeedInsideAPrintoutStartsAPage) {
  ASSERT_NO_FATAL_FAILURE(useOfficeQueue("A4"));
  const std::string printed = print({"one\r\n", "\f\r\n", "two\r\n", "\r\n", "\f\r\n"}, "two pages");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(PdfPrintout(printed).pages(), 2);
}

// A line printer gets the bytes as they are however the queue looks: a
// queue the user marked raw, or one without a driver.
TEST_F(OfficeQueueTest, TheRawOptionOrAQueueWithoutADriverGetsTheRawBytes) {
  ASSERT_NO_FATAL_FAILURE(useOfficeQueue("A4"));
  const std::string plain = (server.folder() / "plain.prn").string();
  ASSERT_EQ(server.command("touch '" + plain + "' && lpadmin -p Plain -E -v 'file://" + plain + "' -m raw"), 0);
  {
    // The user's lpoptions, which libcups reads from HOME.
    const std::string home = (server.folder() / "home").string();
    const char* oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_EQ(server.command("mkdir -p '" + home + "' && HOME='" + home + "' lpoptions -p Office -o raw"), 0);
    EXPECT_EQ(printer.send("\x1B" "x1\r\n"), 0);
    EXPECT_EQ(printer.finish(), 0);
    if (oldHome)
      ::setenv("HOME", keptHome.c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  ASSERT_EQ(server.command("lpadmin -d Plain"), 0);
  ASSERT_EQ(printer.send("\x1B" "x1\r\n"), 0);
  ASSERT_EQ(printer.finish(), 0);
  ASSERT_TRUE(server.waitUntilIdle());

  // A raw job to a queue with a driver leaves nothing in its file: the
  // server tells the format the job came in.
  const auto office = server.jobs("Office");
  ASSERT_EQ(office.size(), 1u);
  EXPECT_EQ(office[0].format, "application/vnd.cups-raw");
  const auto plainJobs = server.jobs("Plain");
  ASSERT_EQ(plainJobs.size(), 1u);
  EXPECT_EQ(plainJobs[0].format, "application/vnd.cups-raw");
}

// The server stops answering after the lines went in: handing the printout
// over times out, and once it answers again the same call gives one whole job.
// (Each call reads CUPS_SERVER afresh, so pointing it at a silent server
// stands for one that stopped answering.)
TEST_F(CupsPrinterTest, AServerThatStopsAnsweringTimesOutAndTheRetryGivesOneJob) {
  CupsPrinter::Settings settings = everyLine();
  settings.answerLimit = std::chrono::milliseconds(1000);
  CupsPrinter slow(settings);
  ASSERT_EQ(slow.send("one\r\n"), 0);
  ASSERT_EQ(slow.send("two\r\n"), 0);
  SilentServer silent;
  ::setenv("CUPS_SERVER", silent.socket().c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(slow.finish(), errors::deviceTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  ::setenv("CUPS_SERVER", server.socket().c_str(), 1);
  ASSERT_EQ(slow.finish(), 0) << server.log();
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "one\r\ntwo\r\n");
  EXPECT_EQ(server.allJobs(), 1);
}

// The server takes the whole document and its answer is late past the
// limit: the printout ends in 24, its job in doubt. Sent again once the
// server answers, the printout is found whole and let print: no second job.
TEST_F(CupsPrinterTest, ARetryAfterAnAnswerThatNeverCameFindsThePrintoutPrintedAndSendsNoSecondCopy) {
  FaultProxy proxy(FaultProxy::Upstream::unixSocket(server.socket()));
  ::setenv("CUPS_SERVER", proxy.address().c_str(), 1);
  CupsPrinter::Settings settings;
  settings.answerLimit = std::chrono::milliseconds(1000);
  settings.stateInterval = std::chrono::hours(1);
  bool taken = false;
  settings.escapeTyped = [&] {
    if (!taken) taken = serverTookTheDocument(proxy);
    return false;
  };
  CupsPrinter late(settings);
  proxy.set(FaultProxy::Fault::delayFinalAnswer(5, std::chrono::seconds(60)));
  ASSERT_EQ(late.send("one\r\n"), 0);
  EXPECT_EQ(late.finish(), errors::deviceTimeout);
  ASSERT_TRUE(taken);
  proxy.set(FaultProxy::Fault::passAll());
  EXPECT_EQ(late.finish(), 0);
  // It only asked about the job and released it: nothing went to the queue.
  EXPECT_EQ(proxy.requestLines(), (std::vector<std::string>{"POST /jobs/ HTTP/1.1", "POST /jobs/ HTTP/1.1"}));
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), "one\r\n");
  ASSERT_EQ(server.jobs("Test").size(), 1u);
  EXPECT_EQ(server.jobs("Test")[0].state, IPP_JSTATE_COMPLETED);
}

}  // namespace
}  // namespace piptub::printer
