#include "icalendar/CalendarReading.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>

#include "icalendar/CalendarText.h"
#include "icalendar/ContentLines.h"
#include "icalendar/VcalendarLines.h"
#include "workfile/DateArithmetic.h"

namespace piptub::icalendar {
namespace {

// What a property libical cannot read is renamed to for its parse: an X-
// property keeps any value, and takes its own name back afterwards.
constexpr std::string_view keptPrefix = "X-PIPTUB-KEPT-";
constexpr std::size_t longestShown = 200;

bool sameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at)
    if (std::toupper(static_cast<unsigned char>(text[at])) != upper[at]) return false;
  return true;
}

TextProblem problemAt(int line, std::string_view problem) { return {line, printableText(problem, longestShown)}; }

// The text as content lines, each with where it stands: `todo` is the
// number of the calendar's VTODO it belongs to directly (not inside an
// alarm within it), or -1. Only the VTODOs of a VCALENDAR count, as in
// todosOf(): one outside every calendar, or inside another component, is
// no to-do of the calendar.
struct PlacedLine {
  int line;
  std::string text;  // as libical is given it
  std::string name;
  int todo = -1;
  bool kept = false;  // renamed, or left out (empty text)
};

std::vector<PlacedLine> placedLines(std::vector<ContentLine> lines, int& todoCount) {
  std::vector<PlacedLine> placed;
  std::vector<std::string> open;
  todoCount = 0;
  for (ContentLine& line : lines) {
    PlacedLine one{line.line, std::move(line.text), {}, -1, false};
    one.name = nameOf(one.text);
    // A component's name as libical reads it, without the blanks some programs leave after it.
    if (one.name == "BEGIN" || one.name == "END") {
      std::string kind = upperCaseOf(rawValueOf(one.text));
      kind.erase(0, kind.find_first_not_of(" \t"));
      kind.erase(kind.find_last_not_of(" \t") + 1);
      one.text = one.name + ":" + kind;
    }
    if (one.name == "BEGIN") {
      open.push_back(upperCaseOf(rawValueOf(one.text)));
      if (open.size() == 2 && open[0] == "VCALENDAR" && open[1] == "VTODO") ++todoCount;
    } else if (one.name == "END") {
      if (!open.empty()) open.pop_back();
    } else if (open.size() == 2 && open[0] == "VCALENDAR" && open[1] == "VTODO") {
      one.todo = todoCount - 1;
    }
    placed.push_back(std::move(one));
  }
  return placed;
}

// Whether every END closes the component its BEGIN opened, and every
// component is closed: the first line where that fails and why. (libical
// would rather build something else and say so on the standard error.)
std::optional<TextProblem> structureProblem(const std::vector<PlacedLine>& lines) {
  std::vector<std::string> open;
  for (const PlacedLine& line : lines) {
    if (line.name != "BEGIN" && line.name != "END") continue;
    const std::string kind = upperCaseOf(rawValueOf(line.text));
    if (line.name == "BEGIN") {
      open.push_back(kind);
    } else if (open.empty()) {
      return problemAt(line.line, "END:" + kind + " without a BEGIN:" + kind + " before it");
    } else if (open.back() != kind) {
      return problemAt(line.line, "END:" + kind + " where END:" + open.back() + " is due");
    } else {
      open.pop_back();
    }
  }
  if (!open.empty())
    return problemAt(lines.back().line, "the text ends inside " + open.back() + ": END:" + open.back() + " is missing");
  return std::nullopt;
}

bool isTodoText(const PlacedLine& line) {
  return line.todo >= 0 && (line.name == "SUMMARY" || line.name == "DESCRIPTION");
}

// The texts whose blanks at their ends an entry holds: a task typed with a
// blank at its end, a comment line of blanks alone, the fields the export
// marks as they stand.
bool keepsBlanks(const PlacedLine& line) {
  return isTodoText(line) || (line.todo >= 0 && line.name.substr(0, 9) == "X-PIPTUB-");
}

// Quoted-printable values and character sets (vCalendar 1.0) made iCalendar, invalid escapes of the to-dos' texts
// mended, and another reader's notes kept apart from libical's own.
void prepareLines(std::vector<PlacedLine>& lines, std::vector<TextProblem>& notes) {
  for (PlacedLine& line : lines) {
    if (line.name == "BEGIN" || line.name == "END") continue;
    // (Some programs write quoted-printable into iCalendar 2.0 too.)
    bool unreadable = false;
    line.text = fromVcalendar(line.text, unreadable);
    line.name = nameOf(line.text);
    if (line.name == "X-LIC-ERROR") {
      line.text = std::string(keptPrefix) + line.text;
      line.kept = true;
    }
    if (!isTodoText(line)) continue;
    const std::size_t valueAt = valueStartOf(line.text);
    const std::string value = line.text.substr(valueAt);
    if (unreadable)
      notes.push_back(problemAt(line.line, line.name + " is not in the character set it names: what is not comes in as ?"));
    else if (!isUtf8(value))
      notes.push_back(problemAt(line.line, line.name + " is not UTF-8: what is not comes in as ?"));
    line.text = line.text.substr(0, valueAt) + withSoundEscapes(value);
  }
}

Component parsed(const IcalLibrary& ical, const std::vector<PlacedLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const PlacedLine& line : lines)
    if (!line.text.empty()) texts.push_back(line.text);
  return ownedComponent(ical, ical.parse(textForParser(texts).c_str()));
}

void forEachComponent(const IcalLibrary& ical, icalcomponent* component,
                      const std::function<void(icalcomponent*)>& visit) {
  visit(component);
  std::vector<icalcomponent*> inner;
  for (icalcomponent* c = ical.firstComponent(component, ICAL_ANY_COMPONENT); c;
       c = ical.nextComponent(component, ICAL_ANY_COMPONENT))
    inner.push_back(c);
  for (icalcomponent* c : inner) forEachComponent(ical, c, visit);
}

bool hasLibicalNotes(const IcalLibrary& ical, icalcomponent* root) {
  bool found = false;
  forEachComponent(ical, root, [&](icalcomponent* c) { found = found || ical.firstProperty(c, ICAL_XLICERROR_PROPERTY); });
  return found;
}

// libical's notes left out, and what was kept under another name given its own back.
void tidied(const IcalLibrary& ical, icalcomponent* root) {
  forEachComponent(ical, root, [&](icalcomponent* c) {
    while (icalproperty* note = ical.firstProperty(c, ICAL_XLICERROR_PROPERTY)) {
      ical.removeProperty(c, note);
      ical.freeProperty(note);
    }
    for (icalproperty* p = ical.firstProperty(c, ICAL_X_PROPERTY); p; p = ical.nextProperty(c, ICAL_X_PROPERTY)) {
      const char* name = ical.xNameOf(p);
      if (!name || std::string_view(name).substr(0, keptPrefix.size()) != keptPrefix) continue;
      const std::string own(name + keptPrefix.size());
      ical.setXName(p, own.c_str());
    }
  });
}

// What libical finds wrong with one content line read on its own; empty
// when it reads it. libical's words, without its note that it drops the
// property.
std::string problemOf(const IcalLibrary& ical, const std::string& line) {
  const Component calendar = ownedComponent(
      ical, ical.parse(textForParser({"BEGIN:VCALENDAR", line, "END:VCALENDAR"}).c_str()));
  if (!calendar) return "libical cannot read it";
  icalproperty* error = ical.firstProperty(calendar.get(), ICAL_XLICERROR_PROPERTY);
  if (!error) return {};
  std::string problem = ical.errorTextOf(error) ? ical.errorTextOf(error) : "libical cannot read it";
  constexpr std::string_view dropping = ". Removing entire property";
  if (const std::size_t at = problem.find(dropping); at != std::string::npos) problem.erase(at, dropping.size());
  return problem;
}

// The names of the properties each to-do has.
std::vector<std::set<std::string>> namesOfTodos(const std::vector<PlacedLine>& lines, int todoCount) {
  std::vector<std::set<std::string>> names(static_cast<std::size_t>(todoCount));
  for (const PlacedLine& line : lines)
    if (line.todo >= 0) names[static_cast<std::size_t>(line.todo)].insert(line.name);
  return names;
}

// Whether the mapping reads a property of a to-do that has these.
bool isRead(const std::string& name, const std::set<std::string>& has) {
  if (name == "DUE") return true;
  if (name == "DURATION") return !has.count("DUE");
  if (name == "DTSTART") return !has.count("DUE") && has.count("DURATION");
  if (name == "CREATED") return !has.count("X-PIPTUB-DATED");
  if (name == "DTSTAMP") return !has.count("X-PIPTUB-DATED") && !has.count("CREATED");
  if (name == "COMPLETED") return !has.count("STATUS");
  return false;
}

// A line libical cannot read, kept under another name where it can be, else left out.
void keep(const IcalLibrary& ical, PlacedLine& line) {
  line.kept = true;
  if (isPropertyName(line.name)) {
    const std::string renamed = std::string(keptPrefix) + line.text;
    if (problemOf(ical, renamed).empty()) {
      line.text = renamed;
      return;
    }
    const std::string bare = std::string(keptPrefix) + line.name + ":" + std::string(rawValueOf(line.text));
    if (problemOf(ical, bare).empty()) {
      line.text = bare;
      return;
    }
  }
  line.text.clear();
}

// Each line libical cannot read: a to-do that needs it is skipped at it,
// and the line is kept apart so that libical reads the rest.
void keepUnreadable(const IcalLibrary& ical, std::vector<PlacedLine>& lines, int todoCount,
                    std::vector<std::optional<TextProblem>>& skipped) {
  const std::vector<std::set<std::string>> names = namesOfTodos(lines, todoCount);
  for (PlacedLine& line : lines) {
    if (line.kept || line.name == "BEGIN" || line.name == "END" || keepsBlanks(line)) continue;
    const std::string problem = problemOf(ical, line.text);
    if (problem.empty()) continue;
    if (line.todo >= 0) {
      std::optional<TextProblem>& skip = skipped[static_cast<std::size_t>(line.todo)];
      if (!skip && isRead(line.name, names[static_cast<std::size_t>(line.todo)]))
        skip = problemAt(line.line, line.text + ": " + problem);
    }
    keep(ical, line);
  }
}

bool isBlank(std::string_view value) { return value.find_first_not_of(" \t") == std::string_view::npos; }

// One of those texts as libical holds it, and its setters.
struct KeptText {
  const IcalLibrary& ical;
  icalcomponent* todo;
  const std::string& name;

  icalproperty* property() const {
    if (name == "SUMMARY") return ical.firstProperty(todo, ICAL_SUMMARY_PROPERTY);
    if (name == "DESCRIPTION") return ical.firstProperty(todo, ICAL_DESCRIPTION_PROPERTY);
    return xPropertyOf(ical, todo, name);
  }
  const char* value(icalproperty* p) const {
    return name == "SUMMARY" ? ical.summaryOf(p) : name == "DESCRIPTION" ? ical.descriptionOf(p) : ical.xValueOf(p);
  }
  void set(icalproperty* p, const std::string& text) const {
    if (name == "SUMMARY")
      ical.setSummary(p, text.c_str());
    else if (name == "DESCRIPTION")
      ical.setDescription(p, text.c_str());
    else
      ical.setX(p, text.c_str());
  }
  void add(const std::string& text) const {
    icalproperty* p = name == "SUMMARY"       ? ical.newSummary(text.c_str())
                      : name == "DESCRIPTION" ? ical.newDescription(text.c_str())
                                              : ical.newX(text.c_str());
    if (name != "SUMMARY" && name != "DESCRIPTION") ical.setXName(p, name.c_str());
    ical.addProperty(todo, p);
  }
};

// libical drops the blanks at the start and the end of every value, and a
// value of blanks alone with its whole property. For the texts whose blanks
// an entry holds, they are put back as the to-do's text has them.
void keepBlanks(const IcalLibrary& ical, icalcomponent* todo, const PlacedLine* line) {
  const KeptText kept{ical, todo, line->name};
  const std::string_view raw = rawValueOf(line->text);
  icalproperty* property = kept.property();
  if (isBlank(raw)) {
    // (An empty text is as good as none; an empty field the export marked is that field.)
    if (!property && (!raw.empty() || line->name.substr(0, 9) == "X-PIPTUB-")) kept.add(std::string(raw));
    return;
  }
  if (!property) return;
  const char* read = kept.value(property);
  std::string_view value = read ? read : "";
  const std::string_view lead = raw.substr(0, raw.find_first_not_of(" \t"));
  const std::string_view trail = raw.substr(raw.find_last_not_of(" \t") + 1);
  value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
  value.remove_suffix(value.size() - (value.find_last_not_of(" \t") + 1));
  const std::string whole = std::string(lead) + std::string(value) + std::string(trail);
  if (whole != (read ? read : "")) kept.set(property, whole);
}

// The first of a to-do's lines that is one of the named properties.
const PlacedLine* lineNamed(const std::vector<const PlacedLine*>& lines, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    for (const PlacedLine* line : lines)
      if (line->name == name) return line;
  return nullptr;
}

// A date or time the mapping reads that names no real one, and where.
std::optional<TextProblem> timeProblem(const IcalLibrary& ical, icalcomponent* todo,
                                       const std::vector<const PlacedLine*>& lines) {
  std::set<std::string> has;
  for (const PlacedLine* line : lines) has.insert(line->name);
  auto bad = [&](std::initializer_list<std::string_view> names) {
    const PlacedLine* line = lineNamed(lines, names);
    return line ? problemAt(line->line, line->text + ": no such date or time")
                : problemAt(0, std::string(*names.begin()) + ": no such date or time");
  };
  if ((ical.firstProperty(todo, ICAL_DUE_PROPERTY) || ical.firstProperty(todo, ICAL_DURATION_PROPERTY)) &&
      !namesTime(ical.dueOf(todo)))
    return bad({"DUE", "DTSTART", "DURATION"});
  if (icalproperty* created = ical.firstProperty(todo, ICAL_CREATED_PROPERTY);
      created && isRead("CREATED", has) && !namesTime(ical.createdOf(created)))
    return bad({"CREATED"});
  if (ical.firstProperty(todo, ICAL_DTSTAMP_PROPERTY) && isRead("DTSTAMP", has) && !namesTime(ical.timeStampOf(todo)))
    return bad({"DTSTAMP"});
  return std::nullopt;
}

// The to-dos read as the mapping reads them: blanks put back, and those that
// cannot be read left out of the calendar.
void checkTodos(const IcalLibrary& ical, ParsedCalendar& parsed, const std::vector<PlacedLine>& lines, int todoCount,
                std::vector<std::optional<TextProblem>>& skipped) {
  std::vector<std::vector<const PlacedLine*>> todoLines(static_cast<std::size_t>(todoCount));
  for (const PlacedLine& line : lines)
    if (line.todo >= 0 && !line.kept) todoLines[static_cast<std::size_t>(line.todo)].push_back(&line);
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  for (std::size_t n = 0; n < todos.size() && n < todoLines.size(); ++n) {
    for (const PlacedLine* line : todoLines[n])
      if (keepsBlanks(*line) && line == lineNamed(todoLines[n], {line->name})) keepBlanks(ical, todos[n], line);
    if (!skipped[n]) skipped[n] = timeProblem(ical, todos[n], todoLines[n]);
    if (!skipped[n]) continue;
    parsed.skipped.push_back(*skipped[n]);
    icalcomponent* calendar = ical.kindOf(parsed.root.get()) == ICAL_VCALENDAR_COMPONENT ? parsed.root.get() : nullptr;
    if (!calendar)
      forEachComponent(ical, parsed.root.get(), [&](icalcomponent* c) {
        for (icalcomponent* t = ical.firstComponent(c, ICAL_VTODO_COMPONENT); t && !calendar;
             t = ical.nextComponent(c, ICAL_VTODO_COMPONENT))
          if (t == todos[n]) calendar = c;
      });
    if (calendar) {
      ical.removeComponent(calendar, todos[n]);
      ical.freeComponent(todos[n]);
    }
  }
}

ParsedCalendar refused(int line, std::string_view problem) {
  ParsedCalendar parsed;
  const TextProblem shown = problemAt(line, problem);
  parsed.line = shown.line;
  parsed.problem = shown.problem;
  return parsed;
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
  int todoCount = 0;
  std::vector<PlacedLine> lines = placedLines(contentLinesOf(text), todoCount);
  // (Blank lines before the calendar, which some programs write, are none of its content.)
  std::size_t start = 0;
  for (; start < lines.size() && lines[start].text.find_first_not_of(" \t") == std::string::npos; ++start)
    lines[start].text.clear();
  std::string_view first = start < lines.size() ? std::string_view(lines[start].text) : std::string_view();
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.remove_suffix(1);
  if (!sameLetters(first, "BEGIN:VCALENDAR"))
    return refused(1, "not iCalendar: it does not begin with BEGIN:VCALENDAR");
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    int line = 1;
    for (std::size_t at = 0; at < nul; ++at) line += text[at] == '\n' || (text[at] == '\r' && text[at + 1] != '\n');
    return refused(line, "not iCalendar: a NUL byte, which no text holds");
  }
  if (std::optional<TextProblem> problem = structureProblem(lines)) return refused(problem->line, problem->problem);

  ParsedCalendar result;
  prepareLines(lines, result.notes);
  std::vector<std::optional<TextProblem>> skipped(static_cast<std::size_t>(todoCount));
  result.root = parsed(ical, lines);
  if (result.root && hasLibicalNotes(ical, result.root.get())) {
    keepUnreadable(ical, lines, todoCount, skipped);
    result.root = parsed(ical, lines);
  }
  const icalcomponent_kind kind = result.root ? ical.kindOf(result.root.get()) : ICAL_NO_COMPONENT;
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
    return refused(lines.back().line, "the text ends inside the calendar: END:VCALENDAR is missing");
  tidied(ical, result.root.get());
  checkTodos(ical, result, lines, todoCount, skipped);
  return result;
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
