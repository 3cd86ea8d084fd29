#include "icalendar/CalendarReading.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>

#include "icalendar/CalendarText.h"
#include "workfile/DateArithmetic.h"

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
// text: the lines directly inside it (not inside an alarm within it). Only
// the VTODOs of a VCALENDAR count, as in todosOf(): one that stands outside
// every calendar, or inside another component, is no to-do of the calendar.
std::vector<std::vector<const ContentLine*>> todoLines(const std::vector<ContentLine>& lines) {
  std::vector<std::vector<const ContentLine*>> todos;
  std::vector<std::string> open;
  auto inCalendarTodo = [&open] { return open.size() == 2 && open[0] == "VCALENDAR" && open[1] == "VTODO"; };
  for (const ContentLine& line : lines) {
    const std::string name = nameOf(line.text);
    if (name == "BEGIN") {
      open.push_back(upperCase(valueOf(line.text)));
      if (inCalendarTodo()) todos.emplace_back();
    } else if (name == "END") {
      if (!open.empty()) open.pop_back();
    } else if (inCalendarTodo() && !todos.empty()) {
      todos.back().push_back(&line);
    }
  }
  return todos;
}

// The text with every line longer than libical reads in one go folded
// (RFC 5545: a line end and a blank, which unfolding takes out again), so
// that it means the same to libical. Its parser looks for the end of a line
// afresh for every 80 bytes it takes of it, so that one unfolded line of a
// few megabytes would cost minutes; folded, every line costs its length.
std::string foldedForParser(std::string_view text) {
  constexpr std::size_t longest = 960;
  std::string folded;
  folded.reserve(text.size() + text.size() / longest * 3);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    // The line without its line end, which stays at its end.
    std::size_t body = end;
    if (body > start && text[body - 1] == '\n') --body;
    if (body > start && text[body - 1] == '\r') --body;
    for (std::size_t at = start; body - at > longest; at += longest) {
      folded.append(text.substr(at, longest));
      folded += "\r\n ";
      start = at + longest;
    }
    folded.append(text.substr(start, end - start));
    start = end;
  }
  return folded;
}

// What libical finds wrong with one content line read on its own; empty
// when it reads it. libical's words, without its note that it drops the
// property (nothing is dropped here: the text is refused).
std::string problemOf(const IcalLibrary& ical, const std::string& line) {
  const std::string alone = "BEGIN:VCALENDAR\r\n" + line + "\r\nEND:VCALENDAR\r\n";
  const Component calendar = ownedComponent(ical, ical.parse(foldedForParser(alone).c_str()));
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

// The value of a content line as the text has it: what follows the colon
// that ends its name and parameters (a parameter value in double quotes may
// hold colons).
std::string_view rawValueOf(std::string_view line) {
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ':' && !quoted) return line.substr(at + 1);
  }
  return {};
}

constexpr std::string_view blanks = " \t";

bool isBlank(std::string_view value) { return value.find_first_not_of(blanks) == std::string_view::npos; }

// The texts whose blanks at their ends are part of an entry's fields: a task
// typed with a blank at its end, a comment line of blanks alone.
struct KeptText {
  std::string_view name;
  icalproperty_kind kind;
};
constexpr KeptText keptTexts[] = {{"SUMMARY", ICAL_SUMMARY_PROPERTY}, {"DESCRIPTION", ICAL_DESCRIPTION_PROPERTY}};

bool isBlankKeptText(const std::string& line) {
  for (const KeptText& kept : keptTexts)
    if (nameOf(line) == kept.name) return isBlank(rawValueOf(line));
  return false;
}

// libical drops the blanks at the start and the end of every value, and a
// value of blanks alone with its whole property (noting that in an
// X-LIC-ERROR). For SUMMARY and DESCRIPTION, whose blanks an entry holds,
// they are put back as the to-do's text has them.
void keepBlanks(const IcalLibrary& ical, icalcomponent* todo, const std::vector<const ContentLine*>& lines) {
  for (const KeptText& kept : keptTexts) {
    const ContentLine* line = lineNamed(lines, {kept.name});
    if (!line) continue;
    const std::string_view raw = rawValueOf(line->text);
    icalproperty* property = ical.firstProperty(todo, kept.kind);
    if (isBlank(raw)) {
      if (property) continue;
      // (An empty value is as good as none.)
      const std::string value(raw);
      if (!value.empty())
        ical.addProperty(todo, kept.kind == ICAL_SUMMARY_PROPERTY ? ical.newSummary(value.c_str())
                                                                  : ical.newDescription(value.c_str()));
      const std::string note = "No value for " + std::string(kept.name) + " property";
      for (icalproperty* error = ical.firstProperty(todo, ICAL_XLICERROR_PROPERTY); error;) {
        icalproperty* next = ical.nextProperty(todo, ICAL_XLICERROR_PROPERTY);
        if (const char* text = ical.errorTextOf(error); text && std::string_view(text).substr(0, note.size()) == note) {
          ical.removeProperty(todo, error);
          ical.freeProperty(error);
        }
        error = next;
      }
      continue;
    }
    if (!property) continue;
    const char* read = kept.kind == ICAL_SUMMARY_PROPERTY ? ical.summaryOf(property) : ical.descriptionOf(property);
    std::string_view value = read ? read : "";
    const std::string_view lead = raw.substr(0, raw.find_first_not_of(blanks));
    const std::string_view trail = raw.substr(raw.find_last_not_of(blanks) + 1);
    const std::size_t valueStart = std::min(value.size(), value.find_first_not_of(blanks));
    value.remove_prefix(valueStart);
    value.remove_suffix(value.size() - (value.find_last_not_of(blanks) + 1));
    const std::string whole = std::string(lead) + std::string(value) + std::string(trail);
    if (whole == (read ? read : "")) continue;
    if (kept.kind == ICAL_SUMMARY_PROPERTY)
      ical.setSummary(property, whole.c_str());
    else
      ical.setDescription(property, whole.c_str());
  }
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
  parsed.root = ownedComponent(ical, ical.parse(foldedForParser(text).c_str()));
  const icalcomponent_kind kind = parsed.root ? ical.kindOf(parsed.root.get()) : ICAL_NO_COMPONENT;
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
    return refused(lines.back().line, "the text ends inside the calendar: END:VCALENDAR is missing");

  // Each VTODO's own lines, those of the text and those libical read.
  const std::vector<std::vector<const ContentLine*>> textTodos = todoLines(lines);
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  for (std::size_t n = 0; n < todos.size() && n < textTodos.size(); ++n) {
    for (const ContentLine* line : textTodos[n]) {
      if (nameOf(line->text) == "X-LIC-ERROR") continue;  // another reader's note, itself readable
      if (isBlankKeptText(line->text)) continue;           // read below
      if (std::string problem = problemOf(ical, line->text); !problem.empty())
        return refused(line->line, line->text + ": " + problem);
    }
    icalcomponent* todo = todos[n];
    keepBlanks(ical, todo, textTodos[n]);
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
