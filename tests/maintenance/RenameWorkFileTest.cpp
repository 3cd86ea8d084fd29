/*
 * Runs the rename dialog against real files in a test folder and checks both the screens and what
 * is on disk afterwards. A test prepares the files, queues answers for the old name, the new name
 * and the YES question, and only then calls runFrom, which plays the queue. Where several answers
 * share a run, a 4 typed in the file menu opens the dialog again for the next one; the last 4 just
 * leaves it open when the script ends.
 */
#include "maintenance/RenameWorkFile.h"

#include <filesystem>

#include "maintenance/MaintenanceFixture.h"
#include "support/ShowsInColour.h"

namespace piptub {
namespace {

class RenameWorkFileTest : public MaintenanceFixture {};

TEST_F(RenameWorkFileTest, RenamesInTheMaintenanceFolderAfterYes) {
  std::filesystem::create_directory(folder / "SUB");
  folder.write("SUB/OLD.DAT", "tasks");
  folder.write("OLD.DAT", "other");
  // The same name exists one folder up as well, so a rename that ignored workPath would touch the
  // wrong file and fail the last checks.
  program.workPath = "A:\\SUB\\";
  device.check([&] {
    EXPECT_EQ(twin.text(10, 10, 46), "Enter the EXISTING file name, (no extension)  ");
  });
  // Blanks around a name go.
  device.type("  OLD  \r").check([&] {
    EXPECT_EQ(twin.text(11, 10, 46), "Enter the NEW file name, (no extension)       ");
  });
  device.type(" NEW\r").check([&] {
    EXPECT_TRUE(showsInColour(twin, 14, 14, "Type YES to change   ", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 14, 35, "A:\\SUB\\OLD.DAT", 7, 0));
    // The 14 characters of the old name fill columns 35 to 48, so the blank cells behind it start
    // at column 49.
    EXPECT_EQ(twin.text(14, 49, 3), "   ");
    EXPECT_TRUE(showsInColour(twin, 15, 30, "to   ", 7, 1));
    EXPECT_TRUE(showsInColour(twin, 15, 35, "A:\\SUB\\NEW.DAT   ", 7, 0));
    EXPECT_EQ(twin.screen().cursorRow(), 17);
    EXPECT_EQ(twin.screen().cursorColumn(), 34);
  });
  device.type("YES\r");
  expectFileMenu();
  runFrom(renameWorkFile);
  EXPECT_FALSE(folder.exists("SUB/OLD.DAT"));
  EXPECT_EQ(folder.read("SUB/NEW.DAT"), "tasks");
  EXPECT_EQ(folder.read("OLD.DAT"), "other");
  EXPECT_FALSE(folder.exists("NEW.DAT"));
}

TEST_F(RenameWorkFileTest, AnythingButUpperCaseYesRenamesNothing) {
  folder.write("OLD.DAT", "tasks");
  for (const char* answer : {"yes", ""}) {
    device.type(std::string("OLD\rNEW\r") + answer + "\r");
    expectFileMenu();
    device.type("4");
  }
  runFrom(renameWorkFile);
  EXPECT_TRUE(folder.exists("OLD.DAT"));
  EXPECT_FALSE(folder.exists("NEW.DAT"));
}

TEST_F(RenameWorkFileTest, ANewNameThatExistsLeavesBothFilesAsTheyWere) {
  folder.write("OLD.DAT", "old");
  folder.write("NEW.DAT", "new");
  device.type("OLD\rNEW\rYES\r");
  // The existing target shows up as error 58 at location 1490, and Enter then leads to the main
  // menu, not to the file menu.
  expectGeneralError(" 58 - 1490 ");
  device.type("\r");
  expectMainMenu();
  runFrom(renameWorkFile);
  EXPECT_EQ(folder.read("OLD.DAT"), "old");
  EXPECT_EQ(folder.read("NEW.DAT"), "new");
}

TEST_F(RenameWorkFileTest, AMissingOrEmptyNameSaysFileNotFound) {
  folder.write("OLD.DAT", "old");
  // A missing old file, and ".DAT" alone on either side.
  for (const char* names : {"GONE\rNEW\r", "OLD\r\r", "\rNEW\r"}) {
    // The pointer is copied into the check, since checks run in runFrom after this loop has ended
    // and a reference to names would dangle.
    device.type(std::string(names) + "YES\r").check([&, names] {
      EXPECT_EQ(twin.text(22, 31, 30), "FILE NOT FOUND!" + std::string(15, ' ')) << names;
    });
    device.type("\r");
    expectFileMenu();
    device.type("4");
  }
  runFrom(renameWorkFile);
  EXPECT_EQ(folder.read("OLD.DAT"), "old");
  // OLD.DAT alone remains, so no file called just .DAT was created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// A new root that the dialogs could not open, or that leads out of the
// maintenance folder, is refused like an empty one; so is an old root that
// leads out of it. Nothing anywhere changes.
TEST_F(RenameWorkFileTest, NamesTheDialogsRefuseOrThatLeaveTheFolderRenameNothing) {
  struct Names {
    const char* from;
    const char* to;
  };
  // With ..\P the old file really exists, as useWorkFolder puts P.DAT one folder up, so that
  // refusal cannot come from a missing file.
  const Names refused[] = {
      {"KEEP", "toolongname"}, {"KEEP", "123456789"}, {"KEEP", ".."},      {"KEEP", "..\\KEEP"},
      {"KEEP", "../KEEP"},     {"KEEP", "\\KEEP"},     {"KEEP", "C:KEEP"}, {"KEEP", "A:KEEP"},
      {"KEEP", ".KEEP"},       {"KEEP", "work\\K"},    {"..\\P", "Q"},    {"../P", "Q"},
      {"\\P", "Q"},          {"A:P", "Q"},
  };
  for (bool onDriveC : {false, true}) {
    useWorkFolder(onDriveC);
    const auto before = everyFile();
    // The beep count runs on across both passes, so each pass compares the difference: one beep
    // for each of the 14 refused pairs.
    const int beeps = device.beeps();
    for (const Names& names : refused) {
      device.type(std::string(names.from) + "\r" + names.to + "\rYES\r");
      expectFileNotFound(std::string(names.from) + " to " + names.to);
      device.type("4");
    }
    runFrom(renameWorkFile);
    EXPECT_EQ(everyFile(), before) << onDriveC;
    EXPECT_EQ(device.beeps() - beeps, static_cast<int>(std::size(refused))) << onDriveC;
  }
}

TEST_F(RenameWorkFileTest, ARootOfEightCharactersIsTakenInAFolderOnDriveC) {
  useWorkFolder(true);
  device.type("KEEP\r12345678\rYES\r");
  expectFileMenu();
  runFrom(renameWorkFile);
  EXPECT_EQ(folder.read("jobs/work/12345678.DAT"), "keep");
  EXPECT_FALSE(folder.exists("jobs/work/KEEP.DAT"));
}

}  // namespace
}  // namespace piptub
