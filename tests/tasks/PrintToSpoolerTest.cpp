#include <gtest/gtest.h>

#include "frame/Destinations.h"
#include "frame/Program.h"
#include "support/PrivatePrintServer.h"
#include "support/SpoolerDevice.h"
#include "support/TempFolder.h"
#include "tasks/EntrySheet.h"
#include "tasks/WorkFile.h"

namespace piptub {
namespace {

terminal::CupsPrinter::Settings lookedUpAtEveryLine() {
  terminal::CupsPrinter::Settings settings;
  settings.stateInterval = std::chrono::milliseconds(0);
  return settings;
}

class PrintToSpoolerTest : public ::testing::Test {
 protected:
  PrintToSpoolerTest() {
    console.useFolders(files.path(), files.path());
    console.keyboardFlags(ConsoleScreen::capsLock);
    console.setColor(7, 1);
    console.clearScreen();
    files.write("JOB.DAT",
                "\"call bob\",\"12-01-2026\",\"063027\",\"dept:7\",\"\",\"roof\",\"\",\"\",\"\",\"\"\r\n"
                "\"pay rent\",\"12-02-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  }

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

}  // namespace
}  // namespace piptub
