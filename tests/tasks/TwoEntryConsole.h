#pragma once

#include "console/ConsoleScreen.h"
#include "support/TempFolder.h"

namespace piptub {

// The console of the printing tests: folders in the test's own, Caps Lock on,
// a cleared screen, and JOB.DAT with two entries, the first with a due date,
// a reference and a comment.
inline void useTwoEntryWorkFile(ConsoleScreen& console, const TempFolder& files) {
  console.useFolders(files.path(), files.path());
  console.keyboardFlags(ConsoleScreen::capsLock);
  console.setColor(7, 1);
  console.clearScreen();
  files.write("JOB.DAT",
              "\"call bob\",\"12-01-2026\",\"063027\",\"dept:7\",\"\",\"roof\",\"\",\"\",\"\",\"\"\r\n"
              "\"pay rent\",\"12-02-2026\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

}  // namespace piptub
