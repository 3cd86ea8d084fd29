#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace piptub {

// Lays out printer lines from pieces placed at columns, the way the printouts
// place their fields. A piece from column c fills the line with spaces up to
// column c - 1 and starts at c; when the line already reaches column c, the
// line ends there and the piece starts at column c of a new one. A piece that
// would run past the printer's 80 columns is broken at column 80 and goes on
// at its own column on the next line, so text from a work file written
// elsewhere with longer fields is printed whole. A piece is text to print:
// its bytes below 32 (control keys typed into a field, line ends or a form
// feed inside the quotes of a hand-made file) go as spaces, since the printer
// would take them as commands that end lines early, eject pages or switch
// its mode. The printer's own commands go through command().
//
// The lines are laid out before any is sent, so each line can be sent (and
// after a printer fault sent again) on its own.
class PrinterLayout {
 public:
  static constexpr int width = 80;

  // Places a piece from `column` (1 to 80); an empty piece only fills.
  PrinterLayout& from(int column, std::string_view piece);
  // A line of printer command bytes, sent as they are.
  PrinterLayout& command(std::string_view bytes);
  // Ends the line (an empty line when nothing was placed on it).
  PrinterLayout& endLine();
  // The finished lines, without line ends.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void fillTo(int column);

  std::vector<std::string> lines_;
  std::string line_;
};

}  // namespace piptub
