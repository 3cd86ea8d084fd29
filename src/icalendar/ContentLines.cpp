/*
 * Takes calendar text apart by scanning its bytes: contentLinesOf undoes the folding, and the
 * other functions find name, parameters and value in a line so joined. Parameters and value both
 * rest on valueStartOf, which passes over colons inside double quotes. textForParser goes the
 * other way and folds lines again for libical.
 */
#include "icalendar/ContentLines.h"

#include <cctype>

namespace piptub::icalendar {
namespace {

bool namesQuotedPrintable(std::string_view line) {
  for (const std::string& parameter : parametersOf(line))
    if (isQuotedPrintable(parameter)) return true;
  return false;
}

}  // namespace

std::string upperCaseOf(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::vector<std::string> parametersOf(std::string_view line) {
  std::vector<std::string> parameters;
  const std::size_t valueAt = valueStartOf(line);
  const std::string_view head = line.substr(0, valueAt == line.size() ? line.size() : valueAt - 1);
  bool quoted = false;
  // The name holds no quotes, so the first ";" surely starts the parameters; from there on a ";"
  // inside quotes belongs to its parameter. X;P="a;b";Q=c:d gives P="a;b" and Q=c, quotes kept.
  std::size_t start = head.find(';');
  if (start == std::string_view::npos) return parameters;
  // Runs one past the last byte, so that the last parameter, which no ";" follows, is taken too.
  for (std::size_t at = ++start; at <= head.size(); ++at) {
    if (at < head.size() && head[at] == '"') quoted = !quoted;
    if (at == head.size() || (head[at] == ';' && !quoted)) {
      parameters.emplace_back(head.substr(start, at - start));
      start = at + 1;
    }
  }
  return parameters;
}

bool isQuotedPrintable(std::string_view parameter) {
  const std::string upper = upperCaseOf(parameter);
  return upper == "ENCODING=QUOTED-PRINTABLE" || upper == "QUOTED-PRINTABLE";
}

std::vector<ContentLine> contentLinesOf(std::string_view text) {
  std::vector<ContentLine> lines;
  bool softBreak = false;  // the line before ended in a quoted-printable "="
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end;
    // CR LF is one line end of two bytes; counted as two it would add an empty line and put the
    // line numbers out.
    if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    ++number;
    const std::string_view line = text.substr(start, end - start);
    start = next;
    // Asked before folding: after a soft break the next line belongs to the value whole, a blank
    // at its start included, while folding takes one blank off.
    if (softBreak) {
      lines.back().text += line;
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().text += line.substr(1);
    } else {
      lines.push_back({number, std::string(line)});
    }
    std::string& last = lines.back().text;
    // Looks at the line as joined so far, whose parameters stand at its start, so a value may go
    // on over many lines. The cheap test for "=" comes first and spares most lines the search
    // through their parameters.
    softBreak = !last.empty() && last.back() == '=' && namesQuotedPrintable(last);
    if (softBreak) last.pop_back();
  }
  return lines;
}

// A line with neither mark is all name, as find_first_of then gives npos.
std::string nameOf(std::string_view line) { return upperCaseOf(line.substr(0, line.find_first_of(";:"))); }

// For X;P="a:b":c the colon at 6 is quoted and the one at 9 is not, so the value starts at 10. A
// quote left open hides every colon after it, and the line's size comes back.
std::size_t valueStartOf(std::string_view line) {
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ':' && !quoted) return at + 1;
  }
  return line.size();
}

// A view into the caller's line, good only as long as that line lives.
std::string_view rawValueOf(std::string_view line) { return line.substr(valueStartOf(line)); }

bool isPropertyName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

std::string withSoundEscapes(std::string_view value) {
  std::string sound;
  sound.reserve(value.size());
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '\\') {
      sound += value[at];
      continue;
    }
    // A backslash with nothing after it escapes nothing and is dropped.
    if (at + 1 == value.size()) break;
    // Takes the escaped character in the same step, so the second of two backslashes is not read
    // as the start of another escape.
    const char next = value[++at];
    if (next == '\\' || next == ';' || next == ',' || next == 'n' || next == 'N') sound += '\\';
    sound += next;
  }
  return sound;
}

std::string textForParser(const std::vector<std::string>& lines) {
  constexpr std::size_t longest = 960;
  std::string text;
  for (const std::string& line : lines) {
    // A line of 2000 bytes goes out as 960, 960 and 80. The cut counts bytes and may fall inside a
    // UTF-8 character, which is whole again once the parser unfolds the line. An empty line gives
    // a CR LF alone.
    for (std::size_t at = 0; at < line.size(); at += longest) {
      if (at > 0) text += "\r\n ";
      text.append(line, at, longest);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace piptub::icalendar
