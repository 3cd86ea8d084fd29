#include "commandline/icalendar/CalendarReading.h"

#include <cctype>
#include <initializer_list>
#include <optional>

#include "calendar/DateArithmetic.h"
#include "commandline/icalendar/CalendarText.h"

namespace piptub::icalendar {
namespace {

// One content line of the text, unfolded, with the line it starts on.
struct ContentLine {
  int line;
  std::string text;
};

bool sameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at)
    if (std::toupper(static_cast<unsigned char>(text[at])) != upper[at]) return false;
  return true;
}

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A content line's name: what comes before its first ";" or ":", in upper case.
std::string nameOf(std::string_view line) { return upperCase(std::string(line.substr(0, line.find_first_of(";:")))); }

std::string valueOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
}

// The lines of the text, a line that begins with a space or a tab joined to
// the one before (RFC 5545 folding); line ends CR LF or LF.
std::vector<ContentLine> contentLines(std::string_view text) {
  std::vector<ContentLine> lines;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    ++number;
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back().text += line.substr(1);
    else
      lines.push_back({number, std::string(line)});
    start = next;
  }
  return lines;
}

// The properties of each VTODO as the text has them, in the order of the
// text: the lines directly inside it (not inside an alarm within it).
std::vector<std::vector<const ContentLine*>> todoLines(const std::vector<ContentLine>& lines) {
  std::vector<std::vector<const ContentLine*>> todos;
  std::vector<std::string> open;
  for (const ContentLine& line : lines) {
    const std::string name = nameOf(line.text);
    if (name == "BEGIN") {
      open.push_back(upperCase(valueOf(line.text)));
      if (open.back() == "VTODO") todos.emplace_back();
    } else if (name == "END") {
      if (!open.empty()) open.pop_back();
    } else if (!open.empty() && open.back() == "VTODO" && !todos.empty()) {
      todos.back().push_back(&line);
    }
  }
  return todos;
}

// What libical finds wrong with one content line read on its own; empty
// when it reads it. libical's words, without its note that it drops the
// property (nothing is dropped here: the text is refused).
std::string problemOf(const IcalLibrary& ical, const std::string& line) {
  const std::string alone = "BEGIN:VCALENDAR\r\n" + line + "\r\nEND:VCALENDAR\r\n";
  const Component calendar = ownedComponent(ical, ical.parse(alone.c_str()));
  if (!calendar) return "libical cannot read it";
  icalproperty* error = ical.firstProperty(calendar.get(), ICAL_XLICERROR_PROPERTY);
  if (!error) return {};
  std::string problem = ical.errorTextOf(error) ? ical.errorTextOf(error) : "libical cannot read it";
  constexpr std::string_view dropping = ". Removing entire property";
  if (const std::size_t at = problem.find(dropping); at != std::string::npos) problem.erase(at, dropping.size());
  return problem;
}

// The first of a VTODO's lines that is one of the named properties.
const ContentLine* lineNamed(const std::vector<const ContentLine*>& lines,
                             std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    for (const ContentLine* line : lines)
      if (nameOf(line->text) == name) return line;
  return nullptr;
}

// A refusal, its text fit for a terminal: it shows lines of the input.
ParsedCalendar refused(int line, std::string_view problem) {
  constexpr std::size_t longest = 200;
  ParsedCalendar parsed;
  parsed.line = line;
  parsed.problem = printableText(problem, longest);
  return parsed;
}

// Whether every END closes the component its BEGIN opened, and every
// component is closed: the first line where that fails and why. (libical
// would rather build something else and say so on the standard error.)
std::optional<ParsedCalendar> structureProblem(const std::vector<ContentLine>& lines) {
  std::vector<std::string> open;
  for (const ContentLine& line : lines) {
    const std::string name = nameOf(line.text);
    if (name != "BEGIN" && name != "END") continue;
    const std::string kind = upperCase(valueOf(line.text));
    if (name == "BEGIN") {
      open.push_back(kind);
    } else if (open.empty()) {
      return refused(line.line, "END:" + kind + " without a BEGIN:" + kind + " before it");
    } else if (open.back() != kind) {
      return refused(line.line, "END:" + kind + " where END:" + open.back() + " is due");
    } else {
      open.pop_back();
    }
  }
  if (!open.empty())
    return refused(lines.back().line, "the text ends inside " + open.back() + ": END:" + open.back() + " is missing");
  return std::nullopt;
}

}  // namespace

bool namesTime(const icaltimetype& time) {
  if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1 ||
      time.day > daysInMonth(time.month, time.year))
    return false;
  return time.is_date || (time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
                          time.second >= 0 && time.second <= 60);
}

ParsedCalendar parseCalendar(const IcalLibrary& ical, std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
  if (text.substr(0, byteOrderMark.size()) == byteOrderMark) text.remove_prefix(byteOrderMark.size());
  const std::vector<ContentLine> lines = contentLines(text);
  std::string_view first = lines.empty() ? std::string_view() : std::string_view(lines.front().text);
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.remove_suffix(1);
  if (!sameLetters(first, "BEGIN:VCALENDAR"))
    return refused(1, "not iCalendar: it does not begin with BEGIN:VCALENDAR");
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    int line = 1;
    for (std::size_t at = 0; at < nul; ++at) line += text[at] == '\n';
    return refused(line, "not iCalendar: a NUL byte, which no text holds");
  }

  if (std::optional<ParsedCalendar> problem = structureProblem(lines)) return std::move(*problem);

  ParsedCalendar parsed;
  parsed.root = ownedComponent(ical, ical.parse(std::string(text).c_str()));
  const icalcomponent_kind kind = parsed.root ? ical.kindOf(parsed.root.get()) : ICAL_NO_COMPONENT;
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
    return refused(lines.back().line, "the text ends inside the calendar: END:VCALENDAR is missing");

  // Each VTODO's own lines, those of the text and those libical read.
  const std::vector<std::vector<const ContentLine*>> textTodos = todoLines(lines);
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  for (std::size_t n = 0; n < todos.size() && n < textTodos.size(); ++n) {
    for (const ContentLine* line : textTodos[n]) {
      if (nameOf(line->text) == "X-LIC-ERROR") continue;  // another reader's note, itself readable
      if (std::string problem = problemOf(ical, line->text); !problem.empty())
        return refused(line->line, line->text + ": " + problem);
    }
    icalcomponent* todo = todos[n];
    auto badTime = [&](std::initializer_list<std::string_view> names, const char* what) {
      const ContentLine* line = lineNamed(textTodos[n], names);
      return refused(line ? line->line : lines.back().line,
                     (line ? line->text : std::string(what)) + ": no such date or time");
    };
    if (icalproperty* created = ical.firstProperty(todo, ICAL_CREATED_PROPERTY);
        created && !namesTime(ical.createdOf(created)))
      return badTime({"CREATED"}, "CREATED");
    if (ical.firstProperty(todo, ICAL_DTSTAMP_PROPERTY) && !namesTime(ical.timeStampOf(todo)))
      return badTime({"DTSTAMP"}, "DTSTAMP");
    if ((ical.firstProperty(todo, ICAL_DUE_PROPERTY) || ical.firstProperty(todo, ICAL_DURATION_PROPERTY)) &&
        !namesTime(ical.dueOf(todo)))
      return badTime({"DUE", "DTSTART", "DURATION"}, "DUE");
  }
  return parsed;
}

std::vector<icalcomponent*> todosOf(const IcalLibrary& ical, icalcomponent* root) {
  std::vector<icalcomponent*> todos;
  if (!root) return todos;
  auto collect = [&](icalcomponent* calendar) {
    for (icalcomponent* todo = ical.firstComponent(calendar, ICAL_VTODO_COMPONENT); todo;
         todo = ical.nextComponent(calendar, ICAL_VTODO_COMPONENT))
      todos.push_back(todo);
  };
  if (ical.kindOf(root) == ICAL_VCALENDAR_COMPONENT) {
    collect(root);
  } else {
    for (icalcomponent* calendar = ical.firstComponent(root, ICAL_VCALENDAR_COMPONENT); calendar;
         calendar = ical.nextComponent(root, ICAL_VCALENDAR_COMPONENT))
      collect(calendar);
  }
  return todos;
}

}  // namespace piptub::icalendar
