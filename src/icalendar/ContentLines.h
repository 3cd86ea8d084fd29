#pragma once

#include <string>
#include <string_view>
#include <vector>

// The content lines of a calendar text (RFC 5545 3.1) as calendar programs
// really write them, before libical reads them: the line ends any program
// uses, folding (and the soft line breaks of vCalendar 1.0's
// quoted-printable values), and the parts of a line.
namespace piptub::icalendar {

// One content line, unfolded, with the line of the text it starts on (from 1).
struct ContentLine {
  int line = 0;
  std::string text;
};

// The lines of the text: line ends CR LF, LF or CR alone; a line that begins
// with a space or a tab joined to the one before (folding). A value that is
// quoted-printable (vCalendar 1.0) and ends in "=" goes on on the next line.
std::vector<ContentLine> contentLinesOf(std::string_view text);

// A content line's name: what comes before its first ";" or ":", in upper case.
std::string nameOf(std::string_view line);

// The parameters of a content line, each as the text has it ("CHARSET=UTF-8").
std::vector<std::string> parametersOf(std::string_view line);

// Whether a parameter says the value is quoted-printable (vCalendar 1.0:
// "ENCODING=QUOTED-PRINTABLE", or "QUOTED-PRINTABLE" alone).
bool isQuotedPrintable(std::string_view parameter);

// Text in upper case (ASCII letters only), as names are compared.
std::string upperCaseOf(std::string_view text);

// Where a content line's value begins: after the colon that ends its name
// and parameters (a parameter value in double quotes may hold colons);
// the line's size when it has no such colon.
std::size_t valueStartOf(std::string_view line);

// A content line's value as the text has it.
std::string_view rawValueOf(std::string_view line);

// Whether a name is one a property can have: letters, digits and "-".
bool isPropertyName(std::string_view name);

// A text value with every backslash that starts no escape RFC 5545 knows
// (\\ \; \, \n \N) left out, so that the character after it stays as it is
// written ("\:" is ":"), where libical would make it a space.
std::string withSoundEscapes(std::string_view value);

// The lines as one text for libical, CR LF after each, every line longer
// than libical reads in one go folded: its parser looks for the end of a
// line afresh for every 80 bytes it takes of it, so that one unfolded line
// of a few megabytes would cost minutes; folded, every line costs its length.
std::string textForParser(const std::vector<std::string>& lines);

}  // namespace piptub::icalendar
