/*
 * Checks the information screen that runTubInfo draws, its wait for a key and the state in which
 * it leaves the console. The screen is compared from inside a queued check, because it exists only
 * while the program waits and is cleared once a key arrives. Two further tests queue time and no
 * key, to show that the wait neither ends by itself nor wakes up for a clock.
 */
#include "info/TubInfo.h"

#include <gtest/gtest.h>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"

namespace piptub {
namespace {

// The text of rows 5 to 23, so row r is at index r - 5. Trailing blanks are left out here and
// added by padded().
const char* const expectedRows[] = {
    /* 5 */ " This program contains 3 files;     TUB-INFO.EXE  (this file).",
    /* 6 */ "                                      PIPTUB.EXE  (the main program).",
    /* 7 */ "                                         JOB.DAT  (a sample data-base).",
    /* 8 */ "",
    /* 9 */ " This program is a modified form of a PERSONAL INFORMATION MANAGER, a",
    /* 10 */ " Remainder. It is not intended to replace your Appointment book or schedule.",
    /* 11 */ " When initially operating the program PIPTUB, select 'E' for existing Data-",
    /* 12 */ " file. Then press the ENTER key for the next 2 questions about file names.",
    /* 13 */ " When the opening menu appears, select '7' for File Maintenance. When the",
    /* 14 */ " second menu appears, select '6' for Program Information. You will be",
    /* 15 */ " presented with one screen of basic information about PIP-TUB. The program",
    /* 16 */ " is simple to use and any person can become an expert within half an hour",
    /* 17 */ " by browsing and experimenting. The files PIPTUB and JOB.DAT should both be in",
    /* 18 */ " the same directory on your hard disk, as should any subsequent data file(s)",
    /* 19 */ " that you might create. This program provides routines for entry of data,",
    /* 20 */ " viewing your data (with date compare), deleting entries and editing comments.",
    /* 21 */ " The program also provides routines for minimum file maintenance and provides",
    /* 22 */ " a convenient monthly perpetual calendar.",
    /* 23 */ "",
};

// rowText returns full rows of 80 columns, so the expected text has to be brought to that length
// before comparing.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(TubInfo, ScreenCellByCellWhileItWaits) {
  HeadlessConsole twin;
  // The comparisons sit in a callback that runs only if the program gets as far as waiting. The
  // flag is tested at the end, so that a run which never reached them cannot pass.
  bool checked = false;
  twin.device.check([&] {
    checked = true;
    // Every cell outside the heading and the prompt is white on blue.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        // The heading is 22 characters long, columns 28 to 49, and the prompt 23, columns 28 to
        // 50. Both have colours of their own, checked separately below.
        bool heading = row == 3 && column >= 28 && column <= 49;
        bool prompt = row == 24 && column >= 28 && column <= 50;
        if (!heading && !prompt) {
          // ASSERT leaves only the callback, at the first wrong cell. The test itself goes on and
          // still checks how the program ends.
          ASSERT_TRUE(twin.coloured(row, column, 1, 7, 1)) << row << "," << column;
        }
      }
    EXPECT_EQ(twin.rowText(3), padded(std::string(27, ' ') + " PIP-TUB INFORMATION. "));
    // Four cells, the hyphen in column 32 and 17 more cells make up the 22 of the heading. Only
    // the hyphen has colour 31.
    EXPECT_TRUE(twin.coloured(3, 28, 4, 0, 3));
    EXPECT_TRUE(twin.coloured(3, 32, 1, 31, 3));
    EXPECT_TRUE(twin.coloured(3, 33, 17, 0, 3));
    EXPECT_EQ(twin.rowText(4), padded(""));
    for (int row = 5; row <= 23; ++row) EXPECT_EQ(twin.rowText(row), padded(expectedRows[row - 5])) << row;
    // The file names end in column 48, their remarks start in column 51.
    EXPECT_EQ(twin.text(5, 37, 12), "TUB-INFO.EXE");
    // Names of 12, 10 and 7 characters start in columns 37, 39 and 42, which brings each of them
    // to its end in column 48.
    EXPECT_EQ(twin.text(6, 39, 10), "PIPTUB.EXE");
    EXPECT_EQ(twin.text(7, 42, 7), "JOB.DAT");
    for (int row = 5; row <= 7; ++row) EXPECT_EQ(twin.text(row, 51, 1), "(") << row;
    EXPECT_EQ(twin.rowText(24), padded(std::string(27, ' ') + " PRESS ANY KEY TO EXIT "));
    EXPECT_TRUE(twin.coloured(24, 28, 23, 0, 3));
    EXPECT_EQ(twin.rowText(25), padded(""));
  });
  // Queued after the check, so the screen is compared before this key clears it. A function key
  // will do, as the prompt asks for any key.
  twin.device.key(keys::functionKey(10));
  EXPECT_FALSE(twin.run([&] { runTubInfo(twin.console); }));
  EXPECT_TRUE(checked);
}

TEST(TubInfo, AnyKeyEndsWithTheScreenClearedWhiteOnBlackAndCursorTopLeft) {
  // An ordinary key, an extended key of two characters and Esc, each on a new console because the
  // program ends after one key.
  for (const std::string& key : {std::string("x"), keys::up, std::string("\x1B")}) {
    HeadlessConsole twin;
    twin.device.key(key);
    EXPECT_FALSE(twin.run([&] { runTubInfo(twin.console); }));
    // Nothing of the key may be left unread, which matters for the arrow key with its two
    // characters.
    EXPECT_TRUE(twin.device.scriptDone());
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(twin.rowText(row), std::string(80, ' '));
      // The program works in 7 on 1, so 7 on 0 across all rows shows that the colour was changed
      // before the screen was cleared.
      EXPECT_TRUE(twin.coloured(row, 1, 80, 7, 0));
    }
    EXPECT_EQ(twin.console.cursorRow(), 1);
    EXPECT_EQ(twin.console.cursorColumn(), 1);
  }
}

TEST(TubInfo, WaitsForAKeyWithoutEnding) {
  HeadlessConsole twin;
  twin.device.wait(std::chrono::seconds(30));
  // True means that the program was still waiting when the 30 seconds were over. The screen can be
  // read after the run because no key has cleared it.
  EXPECT_TRUE(twin.run([&] { runTubInfo(twin.console); }));
  EXPECT_EQ(twin.text(24, 28, 23), " PRESS ANY KEY TO EXIT ");
}

TEST(TubInfo, WaitsForTheKeyWithoutWakingForAClock) {
  HeadlessConsole twin;
  twin.device.wait(std::chrono::seconds(30));
  twin.run([&] { runTubInfo(twin.console); });
  // Without a single poll the next expectation would hold for no reason, so this one makes sure
  // that the program did wait.
  EXPECT_GT(twin.device.polls(), 0);
  // A poll with a time limit is one that wakes up without a key. This screen shows no clock, so it
  // has no use for one.
  EXPECT_EQ(twin.device.limitedPolls(), 0);
}

}  // namespace
}  // namespace piptub
