#include "maintenance/ProgramInformation.h"

#include <iterator>
#include <string_view>

#include "frame/Program.h"
#include "frame/SharedPrompts.h"
#include "info/InformationHeading.h"
#include "maintenance/FileMaintenanceMenu.h"

namespace piptub {
namespace {

using namespace std::string_view_literals;

// Rows 5 to 22, each written from column 1 and ended. Every line is shorter
// than the screen is wide, so each takes exactly one row and the last lands
// on row 22, clear of the prompt on row 24.
constexpr std::string_view lines[] = {
    " While using this program, most questions asked of the user can be answered by"sv,
    " a Y for Yes, an N for No or ENTER. When a File-Name is asked for, if none"sv,
    " is entered then the program defaults to the  JOB.DAT data file. The program"sv,
    " also defaults to using drive A:\\ for initial File Maintenance operations but"sv,
    " uses the 'HOME' drive/directory for other file operations. If you want to"sv,
    " abort some function, often the ESC key will do so. The program is designed"sv,
    " for a maximum of 500 entries."sv,
    ""sv,
    " Appropriate acknowledgements;"sv,
    ""sv,
    " Thanks to everyone who tried the first versions and wrote to us."sv,
    " And thanks to the users whose reports made the screens sturdier."sv,
    ""sv,
    " PIP-TUB is written and looked after by the PIPTUB team, for anyone's own use."sv,
    " You may copy it and pass it on, as long as all of its files go together."sv,
    " It may not be sold, nor be bundled for any fee."sv,
    ""sv,
    " It comes with no warranty of any kind: keep copies of your data files."sv,
};
static_assert(std::size(lines) == 18);

// The notice lines keep the lengths the layout was made for.
static_assert(lines[10].size() == 65 && lines[11].size() == 65);
static_assert(lines[13].size() == 78 && lines[14].size() == 73 && lines[15].size() == 48);
static_assert(lines[17].size() == 71);

constexpr bool fitsOneRow() {
  for (std::string_view line : lines)
    if (line.size() >= 80) return false;
  return true;
}
static_assert(fitsOneRow());

}  // namespace

Next showProgramInformation(Program& program) {
  ConsoleScreen& console = program.console;
  console.clearScreen();

  drawInformationHeading(console);
  for (std::string_view line : lines) console.putLine(line);

  pressEnterToContinue(console);
  return fileMaintenanceMenuEntry();
}

}  // namespace piptub
