/*
 * Shows one fixed page: a heading, a block of text, then a prompt that holds the page until a key
 * comes. The text is printed from where the heading leaves the cursor, so the heading must be
 * drawn first; the prompt alone is placed by row and column.
 */
#include "info/TubInfo.h"

#include "info/InformationHeading.h"

namespace piptub {
namespace {

// The heading leaves the cursor on row 5, so these 19 lines fill rows 5 to 23, just above the
// prompt on row 24. One more line, or one that wraps, would run into it.
constexpr const char* bodyLines[] = {
    " This program contains 3 files;     TUB-INFO.EXE  (this file).",
    "                                      PIPTUB.EXE  (the main program).",
    "                                         JOB.DAT  (a sample data-base).",
    "",
    " This program is a modified form of a PERSONAL INFORMATION MANAGER, a",
    " Remainder. It is not intended to replace your Appointment book or schedule.",
    " When initially operating the program PIPTUB, select 'E' for existing Data-",
    " file. Then press the ENTER key for the next 2 questions about file names.",
    " When the opening menu appears, select '7' for File Maintenance. When the",
    " second menu appears, select '6' for Program Information. You will be",
    " presented with one screen of basic information about PIP-TUB. The program",
    " is simple to use and any person can become an expert within half an hour",
    " by browsing and experimenting. The files PIPTUB and JOB.DAT should both be in",
    " the same directory on your hard disk, as should any subsequent data file(s)",
    " that you might create. This program provides routines for entry of data,",
    " viewing your data (with date compare), deleting entries and editing comments.",
    " The program also provides routines for minimum file maintenance and provides",
    " a convenient monthly perpetual calendar.",
    "",
};

}  // namespace

void runTubInfo(ConsoleScreen& console) {
  console.setColor(colours::normal);
  console.clearScreen();

  drawInformationHeading(console);
  for (const char* line : bodyLines) console.putLine(line);

  console.setColor(colours::heading);
  // The prompt's 23 characters take columns 28 to 50, about the middle of the row.
  console.locate(24, 28);
  console.putText(" PRESS ANY KEY TO EXIT ");

  console.waitForKey();

  console.setColor(colours::plain);
  console.clearScreen();
}

}  // namespace piptub
