/*
 * Sends printouts through CUPS to the tests' own print server and compares what arrives there:
 * byte for byte on the line-printer queue, as PDF pages on an office queue. Keys and screen checks
 * are queued on the spooler device first, then the program or a single print routine runs. A job
 * handed over is not yet printed, so the tests wait for the server to be idle before they read its
 * output or count its jobs. Some tests stop the server or point CUPS_SERVER at a silent one, and
 * set the variable back before asking the real server again.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "console/printer/PlainTextJob.h"
#include "frame/Destinations.h"
#include "frame/Program.h"
#include "support/PdfPrintout.h"
#include "support/PrivatePrintServer.h"
#include "support/SilentServer.h"
#include "support/SpoolerDevice.h"
#include "support/TempFolder.h"
#include "tasks/EntrySheet.h"
#include "tasks/TwoEntryConsole.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

// With an interval of 0 the queue is looked up at each line, so a server lost between two lines is
// noticed at the next one and not only at the hand-over. The limit of 1 s gives the times measured
// below their meaning.
printer::CupsPrinter::Settings lookedUpAtEveryLine() {
  printer::CupsPrinter::Settings settings;
  settings.stateInterval = std::chrono::milliseconds(0);
  settings.answerLimit = std::chrono::milliseconds(1000);
  return settings;
}

class PrintToSpoolerTest : public ::testing::Test {
 protected:
  PrintToSpoolerTest() {
    useTwoEntryWorkFile(console, files);
  }

  // True when the run ended because the script was used up, false when the part returned by
  // itself. Other exceptions pass through and fail the test.
  bool run(const std::function<void()>& part) {
    try {
      part();
      return false;
    } catch (const ScriptEnded&) {
      return true;
    }
  }
  bool printFromMainMenu() { return run([&] { runScreens(program, destinations::mainMenuChoice(5)); }); }
  std::string row(int number) const { return console.screen().text(number); }

  static const std::string& list() {
    static const std::string bytes =
        "\r\nFILE: JOB.DAT" + std::string(6, ' ') + " JOB " + std::string(26, ' ') + "Reference        Due-Date\r\n" +
        std::string(79, '=') + "\r\n" + "NUMBER 1      call bob" + std::string(28, ' ') + "dept:7" +
        std::string(11, ' ') + "06-30-27\r\n" + "NUMBER 2      pay rent" + std::string(45, ' ') + "--\r\n\r\n\f\r\n";
    return bytes;
  }

  // The order matters: the console is built on the device and the program on the console, and the
  // server, declared earlier, is destroyed after them all.
  TempFolder files;
  PrivatePrintServer server;
  SpoolerDevice device{lookedUpAtEveryLine()};
  ConsoleScreen console{device};
  Program program{console};
};

TEST_F(PrintToSpoolerTest, TheTaskListAndASheetLandInTheQueueByteForByte) {
  device.type("x").type("n\r");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), list());

  loadWorkFile(program);
  program.currentEntry = 1;
  printEntrySheet(program);
  ASSERT_TRUE(server.waitUntilIdle());
  const std::string sheet = server.printed();
  EXPECT_EQ(sheet.substr(0, 5), "\x1B" "x1\r\n");
  EXPECT_NE(sheet.find("\r\nJOB:        call bob\r\n"), std::string::npos);
  EXPECT_NE(sheet.find("\r\n   COMMENTS;    roof\r\n"), std::string::npos);
  EXPECT_EQ(sheet.substr(sheet.size() - 5), "\r\n\f\r\n");
  EXPECT_EQ(server.completedJobs(), 2);
}

TEST_F(PrintToSpoolerTest, WithoutAServerThePrinterHasADeviceFault) {
  // A server that is gone gives a fault; one that is there but silent gives the timeout further
  // down.
  server.stop();
  device.check([&] {
    EXPECT_EQ(row(24).substr(9, 64), "Device fault - Make printer ready and press any key to continue.");
  });
  device.key("\x1B");
  device.check([&] { EXPECT_EQ(row(7).substr(30, 21), "1 = Display Directory"); });
  EXPECT_TRUE(printFromMainMenu());
}

TEST_F(PrintToSpoolerTest, AServerStoppedInTheMiddleAndStartedAgainBeforeTheKeyGivesOneCompleteJob) {
  device.beforeLine = [&](int line) {
    if (line == 4) server.stop();  // before the first entry
  };
  // A key while the server is still down shows the message again.
  device.check([&] { EXPECT_EQ(row(24).substr(9, 12), "Device fault"); });
  device.type(" ");
  // The check runs just before the second space is read, so the retry after that key finds the
  // server running.
  device.check([&] {
    EXPECT_EQ(row(24).substr(9, 12), "Device fault");
    server.start();
  });
  device.type(" ");
  device.check([&] { EXPECT_EQ(row(24).substr(27, 27), " Press any key to continue "); });
  device.type("x").type("n\r");
  EXPECT_TRUE(printFromMainMenu());
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.printed(), list());
  EXPECT_EQ(server.completedJobs(), 1);
}

// The same printouts on an office printer (a queue whose driver makes pages)
// come out as lp prints their lines as text there: each one page, with the
// same words and line positions, on A4 and on Letter.
TEST_F(PrintToSpoolerTest, OnAnOfficeQueueTheListAndASheetAreOnePageEachAsLpPrintsTheirText) {
  // The text has bytes above 0x7F to take through the conversion. The literal is split after \x9C
  // because the 5 that follows is a hexadecimal digit and would be read as part of the escape.
  files.write("JOB.DAT",
              "\"caf\x82 for \x9C" "5 \xB0\xDB\",\"12-01-2026\",\"063027\",\"dept:7\",\"\","
              "\"roof \xC9\xCD\xBB\",\"\",\"\",\"\",\"\"\r\n"
              "\"pay rent\",\"12-02-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  auto printList = [&] {
    device.type("x").type("n\r");
    return printFromMainMenu() && server.waitUntilIdle();
  };
  auto printSheet = [&] {
    loadWorkFile(program);
    program.currentEntry = 1;
    printEntrySheet(program);
    return server.waitUntilIdle();
  };
  // What lp makes of the text of the line-printer bytes, with the job
  // options the printer uses.
  auto printWithLp = [&](const std::string& lineBytes) {
    const std::string file = (server.folder() / "lines.txt").string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when lp opens it.
    std::ofstream(file, std::ios::binary) << printer::plainTextJob(lineBytes);
    std::string line = "lp -d Office";
    for (const auto& [name, value] : printer::CupsPrinter::textLayout()) line += " -o " + name + "=" + value;
    EXPECT_EQ(server.command(line + " '" + file + "'"), 0);
    EXPECT_TRUE(server.waitUntilIdle());
    return server.officePrinted();
  };

  for (const char* pageSize : {"A4", "Letter"}) {
    SCOPED_TRACE(pageSize);
    server.addOfficeQueue(pageSize);
    // The line printer's bytes, on the default queue.
    ASSERT_TRUE(printList());
    const std::string listBytes = server.printed();
    ASSERT_TRUE(printSheet());
    const std::string sheetBytes = server.printed();
    ASSERT_EQ(sheetBytes.substr(0, 5), "\x1B" "x1\r\n");

    // The program prints to the default queue, so changing the default sends the same two
    // printouts to the office queue.
    ASSERT_EQ(server.command("lpadmin -d Office"), 0);
    ASSERT_TRUE(printList());
    const std::string list = server.officePrinted();
    ASSERT_TRUE(printSheet());
    const std::string sheet = server.officePrinted();
    const std::string listByLp = printWithLp(listBytes);
    const std::string sheetByLp = printWithLp(sheetBytes);

    for (const auto& [ours, lps, title] : {std::tuple{list, listByLp, "JOB.DAT task list"},
                                           std::tuple{sheet, sheetByLp, "JOB.DAT entry 1"}}) {
      SCOPED_TRACE(title);
      const PdfPrintout printout(ours), expected(lps);
      EXPECT_EQ(printout.pages(), 1);
      EXPECT_EQ(printout.title(), title);
      EXPECT_EQ(printout.words(), expected.words());
      EXPECT_GE(printout.lineBoxes().size(), 3u);  // the list: heading and two entries (the rule prints as spaces)
      EXPECT_EQ(printout.lineBoxes(), expected.lineBoxes());
    }
    const auto jobs = server.jobs("Office");
    // Two jobs from the program and then two from lp; the first two are the ones whose format is
    // checked.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].format, "text/plain");
    EXPECT_EQ(jobs[1].format, "text/plain");
    // The default goes back to Test so that the next page size again starts with the line
    // printer's bytes.
    ASSERT_EQ(server.command("lpadmin -x Office && lpadmin -d Test"), 0);
  }
}

// Each call to the server reads CUPS_SERVER afresh, so pointing it at a
// silent server stands for one that stopped answering.
TEST_F(PrintToSpoolerTest, AServerThatStopsAnsweringShowsTheTimeoutAndEscThereLeavesNoJob) {
  SilentServer silent;
  device.beforeLine = [&](int line) {
    if (line == 4) ::setenv("CUPS_SERVER", silent.socket().c_str(), 1);  // before the first entry
  };
  const auto start = std::chrono::steady_clock::now();
  device.check([&] {
    EXPECT_EQ(row(24).substr(9, 66), "Device timeout - Make printer ready and press any key to continue.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  });
  device.key("\x1B");
  device.check([&] { EXPECT_EQ(row(7).substr(30, 21), "1 = Display Directory"); });
  EXPECT_TRUE(printFromMainMenu());
  ::setenv("CUPS_SERVER", server.socket().c_str(), 1);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.allJobs(), 0);
}

TEST_F(PrintToSpoolerTest, EscTypedWhileTheServerIsSilentAbandonsThePrintoutAtOnce) {
  SilentServer silent;
  ::setenv("CUPS_SERVER", silent.socket().c_str(), 1);
  // Typed ahead: the Esc is there while the printer waits for its first answer.
  device.key("\x1B");
  device.check([&] { EXPECT_EQ(row(7).substr(30, 21), "1 = Display Directory"); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(printFromMainMenu());
  // 800 ms is below the answer limit of 1000 ms, so it was the Esc that ended the wait and not the
  // timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
  ::setenv("CUPS_SERVER", server.socket().c_str(), 1);
  ASSERT_TRUE(server.waitUntilIdle());
  EXPECT_EQ(server.allJobs(), 0);
}

}  // namespace
}  // namespace piptub
