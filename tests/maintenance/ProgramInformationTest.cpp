#include "maintenance/ProgramInformation.h"

#include <fstream>
#include <string>
#include <vector>

#include "maintenance/MaintenanceFixture.h"

namespace piptub {
namespace {

class ProgramInformationTest : public MaintenanceFixture {};

TEST_F(ProgramInformationTest, OneScreenOfNotesCellByCell) {
  device.check([&] {
    EXPECT_EQ(twin.text(3, 27, 24), "  PIP-TUB INFORMATION.  ");
    // The title's coloured bar covers columns 28 to 49 in three parts (4 + 1 + 17 cells), because
    // the hyphen in column 32 has a foreground of its own. From column 50 on the row is in the
    // ordinary colours.
    EXPECT_TRUE(twin.coloured(3, 28, 4, 0, 3));
    EXPECT_TRUE(twin.coloured(3, 32, 1, 31, 3));
    EXPECT_TRUE(twin.coloured(3, 33, 17, 0, 3));
    EXPECT_TRUE(twin.coloured(3, 50, 31, 7, 1));
    EXPECT_EQ(twin.rowText(4), std::string(80, ' '));
    EXPECT_EQ(twin.text(5, 1, 80),
              " While using this program, most questions asked of the user can be answered by  ");
    EXPECT_EQ(twin.text(11, 1, 31), " for a maximum of 500 entries. ");
    EXPECT_EQ(twin.text(13, 1, 31), " Appropriate acknowledgements; ");

    // The notice lines: their lengths, each starting with a blank, nothing
    // wrapped, and the rows between them empty.
    const struct {
      int row, length;
    } notices[] = {{15, 65}, {16, 65}, {18, 78}, {19, 73}, {20, 48}, {22, 71}};
    for (const auto& notice : notices) {
      const std::string row = twin.rowText(notice.row);
      // The index of the last non-blank plus one is the length. On a blank row npos + 1 wraps to
      // 0, which matches none of the lengths.
      EXPECT_EQ(row.find_last_not_of(' ') + 1, static_cast<std::size_t>(notice.length)) << notice.row;
      EXPECT_EQ(row[0], ' ');
      EXPECT_NE(row[1], ' ');
    }
    for (int row : {12, 14, 17, 21, 23, 25}) EXPECT_EQ(twin.rowText(row), std::string(80, ' ')) << row;
    for (int row = 4; row <= 23; ++row) EXPECT_TRUE(twin.coloured(row, 1, 80, 7, 1)) << row;
    EXPECT_EQ(twin.text(24, 27, 25), " Press Enter to Continue ");
  });
  device.key(keys::down);  // any key leaves
  expectFileMenu();
  runFrom(showProgramInformation);
}

// The text of the license paragraph "License: PIPTUB" of the package's
// copyright file, one line each, "." lines as empty ones.
std::vector<std::string> packageLicenseLines() {
  // If the file cannot be opened the loop reads nothing and the result is empty, which fails the
  // comparison with the five rows shown.
  std::ifstream in(PIPTUB_COPYRIGHT_FILE);
  std::vector<std::string> lines;
  bool inParagraph = false;
  bool afterBlank = false;
  for (std::string line; std::getline(in, line);) {
    if (inParagraph) {
      if (line.empty() || line[0] != ' ') break;
      lines.push_back(line == " ." ? "" : line.substr(1));
    } else {
      // The line must follow an empty one, so the same words inside another paragraph do not
      // count.
      inParagraph = afterBlank && line == "License: PIPTUB";
    }
    afterBlank = line.empty();
  }
  return lines;
}

TEST_F(ProgramInformationTest, ShowsTheTermsThePackageStates) {
  const std::vector<std::string> license = packageLicenseLines();
  device.check([&] {
    std::vector<std::string> shown;
    for (int row = 18; row <= 22; ++row) {
      std::string text = twin.rowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      // Five rows give five entries, so the license must have exactly five lines, the fourth of
      // them empty to match the blank row 21.
      shown.push_back(text.empty() ? text : text.substr(1));
    }
    EXPECT_EQ(shown, license);
  });
  device.key("\r");
  expectFileMenu();
  runFrom(showProgramInformation);
}

}  // namespace
}  // namespace piptub
