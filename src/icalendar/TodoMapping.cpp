#include "icalendar/TodoMapping.h"

#include <cstdio>
#include <cstring>
#include <array>
#include <optional>
#include <tuple>

#include "icalendar/CalendarReading.h"
#include "icalendar/CalendarText.h"
#include "workfile/DateArithmetic.h"
#include "workfile/DueTest.h"
#include "workfile/EnteredDate.h"

namespace piptub::icalendar {
namespace {


constexpr const char* productId = "-//PIPTUB//piptub " PIPTUB_VERSION "//EN";
constexpr std::size_t taskLength = 35;
constexpr std::size_t commentLength = 51;
constexpr std::size_t commentLines = 5;
constexpr std::size_t referenceLength = 10;
constexpr std::size_t dueLength = 6;
constexpr std::string_view referencePrefix = "Reference: ";
constexpr std::string_view dueDatePrefix = "Due-Date: ";
constexpr std::size_t datedLength = 10;
constexpr const char* datedMark = "X-PIPTUB-DATED";
constexpr const char* dueMark = "X-PIPTUB-DUE";
constexpr const char* referenceMark = "X-PIPTUB-REFERENCE";
constexpr const char* taskMark = "X-PIPTUB-TASK";
constexpr const char* commentsMark = "X-PIPTUB-COMMENTS";
constexpr const char* spareMark = "X-PIPTUB-SPARE";

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A date in the years iCalendar can write (1 to 9999).
std::optional<CalendarDate> validDate(int year, int month, int day) {
  if (year < 1 || year > 9999) return std::nullopt;
  return calendarDate(year, month, day);
}

icaltimetype dateValue(CalendarDate date) {
  icaltimetype value{};
  value.year = date.year;
  value.month = date.month;
  value.day = date.day;
  value.is_date = 1;
  return value;
}

// The start of a day in local time.
std::time_t startOfDay(CalendarDate date) {
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

CalendarDate localDateOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The date a time from libical falls on in local time: a date as it is, a
// time in UTC or with a time zone converted, a floating time as it is.
// Nothing for a null time or one that names no date or time of day.
std::optional<CalendarDate> localDateOf(const IcalLibrary& ical, const icaltimetype& time) {
  if (!namesTime(time)) return std::nullopt;
  const CalendarDate date{time.year, time.month, time.day};
  if (time.is_date || !time.zone) return date;
  const CalendarDate local = localDateOf(ical.timeTOf(time, time.zone));
  return validDate(local.year, local.month, local.day);
}

std::string isoText(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<CalendarDate> isoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::pair<std::size_t, std::size_t> pieces[] = {{0, 4}, {5, 2}, {8, 2}};
  for (int n = 0; n < 3; ++n)
    for (std::size_t at = pieces[n].first; at < pieces[n].first + pieces[n].second; ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      parts[n] = parts[n] * 10 + (text[at] - '0');
    }
  return validDate(parts[0], parts[1], parts[2]);
}

// The due text MMDDYY that names `date`; empty when the due text's years do
// not reach it.
std::string dueTextFor(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.month, date.day, date.year % 100);
  return dueDateOf(text) == date ? std::string(text) : std::string();
}

std::string dueKeepLine(CalendarDate date) { return std::string(dueDatePrefix) + isoText(date); }

// The date an entry is due on: its due text's, or when it has none, that of
// a comment line "Due-Date: YYYY-MM-DD" that a to-do due in a year the due
// text cannot name left.
std::optional<CalendarDate> dueDateOfEntry(const TaskEntry& entry) {
  if (auto date = dueDateOf(entry.due)) return date;
  if (!entry.due.empty()) return std::nullopt;
  for (const std::string& comment : entry.comments) {
    if (!startsWith(comment, dueDatePrefix)) continue;
    if (auto date = isoDate(std::string_view(comment).substr(dueDatePrefix.size())); date && dueTextFor(*date).empty())
      return date;
  }
  return std::nullopt;
}

void removeAll(const IcalLibrary& ical, icalcomponent* component, icalproperty_kind kind) {
  while (icalproperty* property = ical.firstProperty(component, kind)) {
    ical.removeProperty(component, property);
    ical.freeProperty(property);
  }
}

std::string textValue(const char* value) { return value ? std::string(value) : std::string(); }

// Line breaks as LF alone.
std::string withLineFeeds(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      result += '\n';
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else {
      result += text[at];
    }
  }
  return result;
}

// The due date a to-do gives, from DUE (or DTSTART and DURATION).
std::optional<CalendarDate> dueOfTodo(const IcalLibrary& ical, icalcomponent* todo) {
  if (!ical.firstProperty(todo, ICAL_DUE_PROPERTY) && !ical.firstProperty(todo, ICAL_DURATION_PROPERTY))
    return std::nullopt;
  return localDateOf(ical, ical.dueOf(todo));
}

// The start of a text that is made field text: no more than five comment
// lines and a task can take, even when each character becomes one byte and
// breaks between words leave some room unused. What lies beyond is cut, and
// so is never made field text, which costs some bytes for each of its own.
std::string_view readablePart(std::string_view text) {
  constexpr std::size_t longest = 4096;
  return text.substr(0, longest);
}

// One line of comment text on its way into the comment lines.
struct TextLine {
  FieldText text;
  bool made = false;              // made from another property than DESCRIPTION
  std::size_t descriptionAt = 0;  // for a line of DESCRIPTION: where it starts there
  std::size_t sourceLength = 0;   // and how many bytes it has there
};

// A line's pieces of at most 51 characters, broken between words: each
// piece's first byte and length.
std::vector<std::pair<std::size_t, std::size_t>> piecesOf(const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t start = 0;
  while (line.size() - start > commentLength) {
    // The last blank among the 51 bytes after the piece's first: a search
    // that went on back to the line's start would make a long text without
    // blanks cost its length squared.
    const std::size_t space = std::string_view(line).substr(start + 1, commentLength).rfind(' ');
    if (space != std::string_view::npos) {
      pieces.emplace_back(start, space + 1);
      start += space + 2;
    } else {
      pieces.emplace_back(start, commentLength);
      start += commentLength;
    }
  }
  pieces.emplace_back(start, line.size() - start);
  return pieces;
}

// The fields the export writes as they stand beside the lines it derives
// from them (X-PIPTUB-DATED, -DUE, -REFERENCE), so that they are told apart
// from comment lines that read the same. A to-do with any of them is
// marked: it has X-PIPTUB-DATED always, the others exactly when the entry
// had those fields. Beside those, what the rest of the to-do cannot hold:
// the task and the comment lines as they stand when one holds a byte below
// 32 (a Tab or an Esc typed into the task), which SUMMARY and DESCRIPTION
// hold as spaces (X-PIPTUB-TASK, X-PIPTUB-COMMENTS, a line for each), and
// the spare field when it is not empty (X-PIPTUB-SPARE).
struct Marks {
  bool marked = false;
  std::optional<std::string> dated, due, reference, task, spare;
  std::optional<std::array<std::string, commentLines>> comments;
};

// A mark's text as the to-do has it (UTF-8, line breaks as LF).
std::optional<std::string> markTextIn(const IcalLibrary& ical, icalcomponent* todo, std::string_view name) {
  icalproperty* property = xPropertyOf(ical, todo, name);
  if (!property) return std::nullopt;
  return withLineFeeds(readablePart(textValue(ical.xValueOf(property))));
}

std::optional<std::string> markOf(const IcalLibrary& ical, icalcomponent* todo, std::string_view name) {
  std::optional<std::string> text = markTextIn(ical, todo, name);
  if (text) text = fieldTextOfMark(*text);
  return text;
}

// The comment lines as X-PIPTUB-COMMENTS holds them, one per line; nothing
// unless it has all five.
std::optional<std::array<std::string, commentLines>> commentsMarkOf(const IcalLibrary& ical, icalcomponent* todo) {
  const std::optional<std::string> text = markTextIn(ical, todo, commentsMark);
  if (!text) return std::nullopt;
  std::array<std::string, commentLines> lines;
  std::size_t line = 0, start = 0;
  for (;; ++line) {
    const std::size_t end = text->find('\n', start);
    if (line == commentLines) return std::nullopt;
    lines[line] = fieldTextOfMark(std::string_view(*text).substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (line + 1 != commentLines) return std::nullopt;
  return lines;
}

Marks marksOf(const IcalLibrary& ical, icalcomponent* todo) {
  Marks marks;
  marks.dated = markOf(ical, todo, datedMark);
  marks.due = markOf(ical, todo, dueMark);
  marks.reference = markOf(ical, todo, referenceMark);
  marks.task = markOf(ical, todo, taskMark);
  marks.comments = commentsMarkOf(ical, todo);
  marks.spare = markOf(ical, todo, spareMark);
  marks.marked = marks.dated || marks.due || marks.reference;
  if (marks.dated && marks.dated->size() > datedLength) marks.dated.reset();
  if (marks.due && (marks.due->empty() || marks.due->size() > dueLength)) marks.due.reset();
  if (marks.reference && (marks.reference->empty() || marks.reference->size() > referenceLength))
    marks.reference.reset();
  return marks;
}

// The full reading of a to-do, with what applyEntry needs to know beyond the entry.
struct Reading {
  TodoEntry result;
  std::size_t summaryLines = 0;     // comment lines holding the summary beyond the task
  bool dueLineMade = false;         // whether the next comment line is a made "Due-Date: YYYY-MM-DD"
  bool taskFromDescription = false;  // no SUMMARY: the task is DESCRIPTION's first line
};

// The text a to-do's task comes from: SUMMARY; without it (and not marked
// by the export, which writes no SUMMARY for an empty task), the first line
// of DESCRIPTION, which `description` then loses.
std::string taskText(const IcalLibrary& ical, icalcomponent* todo, const Marks& marks, std::string& description,
                     bool& fromDescription) {
  if (icalproperty* property = ical.firstProperty(todo, ICAL_SUMMARY_PROPERTY))
    return withLineFeeds(textValue(ical.summaryOf(property)));
  fromDescription = !marks.marked && !description.empty();
  if (!fromDescription) return {};
  const std::size_t end = description.find('\n');
  std::string first = description.substr(0, end);
  description = end == std::string::npos ? std::string() : description.substr(end + 1);
  return first;
}

// The task, its first 35 characters broken between words; the rest begins the comments.
void readTask(std::string_view text, TaskEntry& entry, std::vector<TextLine>& lines) {
  FieldText task = fieldTextOf(readablePart(text));
  if (task.bytes.size() <= taskLength) {
    entry.job = std::move(task.bytes);
    return;
  }
  std::size_t end = task.bytes.rfind(' ', taskLength);
  std::size_t rest = end + 1;
  if (end == std::string::npos || end == 0) end = rest = taskLength;
  while (end > 0 && task.bytes[end - 1] == ' ') --end;
  while (rest < task.bytes.size() && task.bytes[rest] == ' ') ++rest;
  entry.job = task.bytes.substr(0, end);
  TextLine overflow;
  overflow.text.bytes = task.bytes.substr(rest);
  overflow.text.from.assign(task.from.begin() + static_cast<std::ptrdiff_t>(rest), task.from.end());
  overflow.made = true;
  if (!overflow.text.bytes.empty()) lines.push_back(std::move(overflow));
}

// The date entered: the export's own field as it stands, else CREATED, else
// DTSTAMP, in local time, else the day `now` is in.
std::string datedOf(const IcalLibrary& ical, icalcomponent* todo, const Marks& marks, std::time_t now) {
  if (marks.dated) return *marks.dated;
  std::optional<CalendarDate> entered;
  if (icalproperty* created = ical.firstProperty(todo, ICAL_CREATED_PROPERTY))
    entered = localDateOf(ical, ical.createdOf(created));
  if (!entered && ical.firstProperty(todo, ICAL_DTSTAMP_PROPERTY)) entered = localDateOf(ical, ical.timeStampOf(todo));
  return enteredDateText(entered ? *entered : localDateOf(now));
}

// The description's lines, without the empty ones at its end. Only the
// first lines can reach the five comment lines (each fills one at least),
// and only the last ones can be the export's "Reference:" and "Due-Date:"
// lines, the last line kept and the empty ones after it; the lines between
// are cut whatever they say, so they are not made field text (a description
// of millions of lines costs no more than its size).
std::vector<TextLine> describedLines(const std::string& description) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // each line's start and length
  for (std::size_t start = 0; start <= description.size();) {
    std::size_t end = description.find('\n', start);
    if (end == std::string::npos) end = description.size();
    spans.emplace_back(start, end - start);
    start = end + 1;
  }
  auto lineText = [&](std::size_t n) {
    return fieldTextOf(readablePart(std::string_view(description).substr(spans[n].first, spans[n].second)));
  };
  std::size_t tailFrom = spans.size();
  for (std::size_t lastLines = 0; tailFrom > 0 && lastLines < 3;)
    if (!lineText(--tailFrom).bytes.empty()) ++lastLines;
  std::vector<TextLine> described;
  for (std::size_t n = 0; n < spans.size(); ++n) {
    if (n > commentLines && n < tailFrom) n = tailFrom;
    TextLine line;
    line.text = lineText(n);
    line.descriptionAt = spans[n].first;
    line.sourceLength = spans[n].second;
    described.push_back(std::move(line));
  }
  // (A line of blanks alone is a comment line typed so, and stays.)
  while (!described.empty() && described.back().text.bytes.empty()) described.pop_back();
  return described;
}

// Takes the description's last line as a field when it begins with `prefix`
// and the rest is `wanted` (any text of 1 to `longest` characters when
// `wanted` is null): the export's line, not a comment.
std::optional<std::string> takeLastLine(std::vector<TextLine>& described, std::string_view prefix,
                                        const std::string* wanted, std::size_t longest) {
  if (described.empty() || !startsWith(described.back().text.bytes, prefix)) return std::nullopt;
  std::string text = described.back().text.bytes.substr(prefix.size());
  if (wanted ? text != withControlsAsSpaces(*wanted) : text.empty() || text.size() > longest) return std::nullopt;
  described.pop_back();
  return text;
}

// The due text: as the export marked it while DUE still says the same,
// else from DUE, else (in a to-do the export did not mark) from a last line
// "Due-Date:"; then the reference, as marked or from a last line
// "Reference:". The lines that held them leave the description. A DUE the
// due text cannot name gives the line "Due-Date: YYYY-MM-DD" (`keepLine`).
void readDueAndReference(const IcalLibrary& ical, icalcomponent* todo, const Marks& marks,
                         std::vector<TextLine>& described, TaskEntry& entry, std::string& keepLine) {
  const std::optional<CalendarDate> due = dueOfTodo(ical, todo);
  const bool markHolds = marks.due && dueDateOf(*marks.due) == due;
  if (markHolds) {
    entry.due = *marks.due;
    if (!due) takeLastLine(described, dueDatePrefix, &*marks.due, dueLength);
  } else {
    if (due) {
      entry.due = dueTextFor(*due);
      if (entry.due.empty()) keepLine = dueKeepLine(*due);
    }
    // A mark that no longer holds (DUE changed elsewhere) still names its line.
    if (marks.due && !dueDateOf(*marks.due)) takeLastLine(described, dueDatePrefix, &*marks.due, dueLength);
    if (!due && !marks.marked)
      if (auto text = takeLastLine(described, dueDatePrefix, nullptr, dueLength)) entry.due = *text;
  }
  if (marks.reference) {
    entry.reference = *marks.reference;
    takeLastLine(described, referencePrefix, &*marks.reference, referenceLength);
  } else if (!marks.marked) {
    if (auto text = takeLastLine(described, referencePrefix, nullptr, referenceLength)) entry.reference = *text;
  }
}

// The task and the comment lines as the marks hold them, bytes below 32
// included, while the rest of the to-do still reads the same (with spaces
// for those bytes); the spare field as its mark holds it.
void readExactFields(const Marks& marks, TaskEntry& entry) {
  if (marks.task && withControlsAsSpaces(*marks.task) == entry.job) entry.job = *marks.task;
  if (marks.comments) {
    bool same = true;
    for (std::size_t line = 0; line < commentLines; ++line)
      same = same && withControlsAsSpaces((*marks.comments)[line]) == entry.comments[line];
    if (same) entry.comments = *marks.comments;
  }
  if (marks.spare) entry.spare = *marks.spare;
}

// The lines into the five comment lines; what does not fit is cut, and the
// text of DESCRIPTION from the first piece left out up to `cutEnd` is kept.
void fillComments(const std::vector<TextLine>& lines, const std::string& description, std::size_t cutEnd,
                  Reading& reading) {
  TaskEntry& entry = reading.result.entry;
  std::size_t filled = 0;
  for (const TextLine& line : lines) {
    for (const auto& [start, length] : piecesOf(line.text.bytes)) {
      if (filled < commentLines) {
        entry.comments[filled++] = line.text.bytes.substr(start, length);
        if (line.made) ++reading.result.madeLines;
        continue;
      }
      reading.result.cut = true;
      // The summary's own pieces are kept in SUMMARY.
      if (reading.result.cutText.empty() && !line.made) {
        const std::size_t from =
            line.descriptionAt + (start < line.text.from.size() ? line.text.from[start] : line.sourceLength);
        reading.result.cutText = description.substr(from, cutEnd - from);
      }
    }
  }
}

Reading readTodo(const IcalLibrary& ical, icalcomponent* todo, std::time_t now) {
  Reading reading;
  TaskEntry& entry = reading.result.entry;
  const Marks marks = marksOf(ical, todo);
  std::string description;
  if (icalproperty* property = ical.firstProperty(todo, ICAL_DESCRIPTION_PROPERTY))
    description = withLineFeeds(textValue(ical.descriptionOf(property)));

  std::vector<TextLine> lines;
  readTask(taskText(ical, todo, marks, description, reading.taskFromDescription), entry, lines);
  entry.dated = datedOf(ical, todo, marks, now);
  std::vector<TextLine> described = describedLines(description);
  std::string keepLine;
  readDueAndReference(ical, todo, marks, described, entry, keepLine);

  reading.summaryLines = lines.empty() ? 0 : piecesOf(lines.front().text.bytes).size();
  if (!keepLine.empty()) {
    bool alreadyDescribed = false;
    for (const TextLine& line : described) alreadyDescribed = alreadyDescribed || line.text.bytes == keepLine;
    if (!alreadyDescribed) {
      TextLine made;
      made.text.bytes = keepLine;
      made.made = true;
      lines.push_back(std::move(made));
      reading.dueLineMade = true;
    }
  }
  // Where the text of DESCRIPTION the entry keeps ends: a cut keeps what
  // lies before its "Reference:" and "Due-Date:" lines.
  const std::size_t cutEnd = described.empty() ? 0 : described.back().descriptionAt + described.back().sourceLength;
  for (TextLine& line : described) lines.push_back(std::move(line));
  fillComments(lines, description, cutEnd, reading);
  readExactFields(marks, entry);
  return reading;
}

// The text of a DESCRIPTION for an entry whose first `skipped` comment lines
// are held elsewhere in the to-do, with `cutText` kept after its comments.
std::string descriptionFor(const TaskEntry& entry, std::size_t skipped, const std::string& cutText) {
  // The comment lines up to the last that is not empty, so that an empty
  // one above others stays where it is.
  std::size_t last = entry.comments.size();
  while (last > skipped && entry.comments[last - 1].empty()) --last;
  std::vector<std::string> lines;
  for (std::size_t line = skipped; line < last; ++line) lines.push_back(calendarTextOf(entry.comments[line]));
  if (!cutText.empty()) lines.push_back(cutText);
  if (!entry.reference.empty()) lines.push_back(std::string(referencePrefix) + calendarTextOf(entry.reference));
  if (!entry.due.empty() && !dueDateOf(entry.due))
    lines.push_back(std::string(dueDatePrefix) + calendarTextOf(entry.due));
  std::string text;
  for (std::size_t line = 0; line < lines.size(); ++line) text += (line > 0 ? "\n" : "") + lines[line];
  return text;
}

void addCreated(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry) {
  const std::optional<CalendarDate> entered = enteredDateOf(entry.dated);
  if (!entered) return;
  // A date the system clock cannot hold (only a hand-made file has one) goes without.
  // Nor does libical write a time after the year 3000: it writes the null
  // time's text then, which a parser refuses along with the whole calendar.
  const std::time_t created = startOfDay(*entered);
  if (created == static_cast<std::time_t>(-1)) return;
  if (const icaltimetype time = ical.timeFromTimeT(created, 0, ical.utcZone()); time.year >= 1 && time.year <= 3000)
    ical.addProperty(todo, ical.newCreated(time));
}

void addDue(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry) {
  if (auto due = dueDateOfEntry(entry)) ical.addProperty(todo, ical.newDue(dateValue(*due)));
}

void addSummary(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry) {
  if (!entry.job.empty()) ical.addProperty(todo, ical.newSummary(calendarTextOf(entry.job).c_str()));
}

void addDescription(const IcalLibrary& ical, icalcomponent* todo, const std::string& description) {
  if (!description.empty()) ical.addProperty(todo, ical.newDescription(description.c_str()));
}

bool holdsControls(std::string_view field) { return withControlsAsSpaces(std::string(field)) != field; }

// The export's marks for an entry's fields as they stand, in place of any the to-do had.
void setMarks(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry) {
  std::string comments;
  bool commentControls = false;
  for (std::size_t line = 0; line < commentLines; ++line) {
    comments += (line > 0 ? "\n" : "") + markTextOf(entry.comments[line]);
    commentControls = commentControls || holdsControls(entry.comments[line]);
  }
  // (The date entered always, even empty: its mark says the export wrote the to-do.)
  const std::tuple<const char*, std::string, bool> marks[] = {
      {datedMark, markTextOf(entry.dated), true},
      {dueMark, markTextOf(entry.due), !entry.due.empty()},
      {referenceMark, markTextOf(entry.reference), !entry.reference.empty()},
      {taskMark, markTextOf(entry.job), holdsControls(entry.job)},
      {commentsMark, comments, commentControls},
      {spareMark, markTextOf(entry.spare), !entry.spare.empty()}};
  for (const auto& [name, text, written] : marks) {
    while (icalproperty* old = xPropertyOf(ical, todo, name)) {
      ical.removeProperty(todo, old);
      ical.freeProperty(old);
    }
    if (!written) continue;
    icalproperty* mark = ical.newX(text.c_str());
    ical.setXName(mark, name);
    ical.addProperty(todo, mark);
  }
}

bool sameFields(const TaskEntry& one, const TaskEntry& other) {
  return identityOf(one) == identityOf(other) && one.comments == other.comments;
}

// A to-do whose task came from its DESCRIPTION's first line given that line
// as SUMMARY, so that a DESCRIPTION written from the entry keeps the task.
void summaryFromDescription(const IcalLibrary& ical, icalcomponent* todo) {
  icalproperty* property = ical.firstProperty(todo, ICAL_DESCRIPTION_PROPERTY);
  if (!property) return;
  const std::string description = textValue(ical.descriptionOf(property));
  const std::size_t end = description.find_first_of("\r\n");
  const std::string first = description.substr(0, end);
  std::size_t rest = end == std::string::npos ? description.size() : end + 1;
  if (rest < description.size() && description[end] == '\r' && description[rest] == '\n') ++rest;
  ical.addProperty(todo, ical.newSummary(first.c_str()));
  removeAll(ical, todo, ICAL_DESCRIPTION_PROPERTY);
  addDescription(ical, todo, description.substr(rest));
}

}  // namespace

Component newCalendar(const IcalLibrary& ical) {
  Component calendar = ownedComponent(ical, ical.newComponent(ICAL_VCALENDAR_COMPONENT));
  if (!calendar) return calendar;
  ical.addProperty(calendar.get(), ical.newVersion("2.0"));
  ical.addProperty(calendar.get(), ical.newProductId(productId));
  return calendar;
}

EntryIdentity identityOf(const TaskEntry& entry) { return {entry.job, entry.dated, entry.due, entry.reference}; }

std::string descriptionOf(const TaskEntry& entry) { return descriptionFor(entry, 0, {}); }

Component todoFromEntry(const IcalLibrary& ical, const TaskEntry& entry, std::string_view uid, std::time_t now) {
  Component todo = ownedComponent(ical, ical.newComponent(ICAL_VTODO_COMPONENT));
  if (!todo) return todo;
  const std::string uidText(uid);
  ical.addProperty(todo.get(), ical.newUid(uidText.c_str()));
  ical.addProperty(todo.get(), ical.newTimeStamp(ical.timeFromTimeT(now, 0, ical.utcZone())));
  addCreated(ical, todo.get(), entry);
  addSummary(ical, todo.get(), entry);
  addDescription(ical, todo.get(), descriptionOf(entry));
  addDue(ical, todo.get(), entry);
  ical.addProperty(todo.get(), ical.newStatus(ICAL_STATUS_NEEDSACTION));
  setMarks(ical, todo.get(), entry);
  return todo;
}

std::string calendarObjectText(const IcalLibrary& ical, const TaskEntry& entry, std::string_view uid, std::time_t now) {
  Component calendar = newCalendar(ical);
  Component todo = todoFromEntry(ical, entry, uid, now);
  if (!calendar || !todo) return {};
  ical.addComponent(calendar.get(), todo.release());
  return textOf(ical, calendar.get());
}

bool applyEntry(const IcalLibrary& ical, icalcomponent* todo, const TaskEntry& entry, std::time_t now) {
  Reading reading = readTodo(ical, todo, now);
  if (reading.taskFromDescription && !sameFields(entry, reading.result.entry)) {
    summaryFromDescription(ical, todo);
    reading = readTodo(ical, todo, now);
  }
  const TaskEntry& was = reading.result.entry;
  bool changed = false;

  if (entry.job != was.job) {
    removeAll(ical, todo, ICAL_SUMMARY_PROPERTY);
    addSummary(ical, todo, entry);
    changed = true;
  }
  if (entry.dated != was.dated) {
    removeAll(ical, todo, ICAL_CREATED_PROPERTY);
    addCreated(ical, todo, entry);
    changed = true;
  }
  if (dueDateOfEntry(entry) != dueOfTodo(ical, todo)) {
    removeAll(ical, todo, ICAL_DUE_PROPERTY);
    removeAll(ical, todo, ICAL_DURATION_PROPERTY);
    addDue(ical, todo, entry);
    changed = true;
  }

  // The comment lines the to-do holds elsewhere stay out of DESCRIPTION while
  // they are as they were: the summary's while SUMMARY stays, the due date's
  // while the entry keeps it.
  auto sameLines = [&](std::size_t from, std::size_t count) {
    for (std::size_t line = from; line < from + count && line < commentLines; ++line)
      if (entry.comments[line] != was.comments[line]) return false;
    return true;
  };
  std::size_t skipped = 0;
  const std::size_t madeLines = static_cast<std::size_t>(reading.result.madeLines);
  if (entry.job == was.job && sameLines(0, std::min(reading.summaryLines, madeLines)))
    skipped = std::min(reading.summaryLines, madeLines);
  if (skipped == std::min(reading.summaryLines, madeLines) && reading.dueLineMade && skipped < madeLines &&
      sameLines(skipped, 1) && dueDateOfEntry(entry) == dueDateOfEntry(was))
    ++skipped;
  const std::string description = descriptionFor(entry, skipped, reading.result.cutText);
  if (description != descriptionFor(was, madeLines, reading.result.cutText)) {
    removeAll(ical, todo, ICAL_DESCRIPTION_PROPERTY);
    addDescription(ical, todo, description);
    changed = true;
  }

  if (changed) {
    setMarks(ical, todo, entry);
    const icaltimetype stamp = ical.timeFromTimeT(now, 0, ical.utcZone());
    removeAll(ical, todo, ICAL_DTSTAMP_PROPERTY);
    ical.addProperty(todo, ical.newTimeStamp(stamp));
    removeAll(ical, todo, ICAL_LASTMODIFIED_PROPERTY);
    ical.addProperty(todo, ical.newLastModified(stamp));
  }
  return changed;
}

TodoState stateOf(const IcalLibrary& ical, icalcomponent* todo) {
  const icalproperty_status status =
      ical.firstProperty(todo, ICAL_STATUS_PROPERTY) ? ical.statusOf(todo) : ICAL_STATUS_NONE;
  switch (status) {
    case ICAL_STATUS_NEEDSACTION:
    case ICAL_STATUS_INPROCESS:
      return TodoState::open;
    case ICAL_STATUS_COMPLETED:
      return TodoState::completed;
    case ICAL_STATUS_CANCELLED:
      return TodoState::cancelled;
    default:
      // No STATUS, or one the standard does not give to-dos (X-WAITING, a
      // word of vCalendar 1.0): open unless a COMPLETED time says it is done.
      return ical.firstProperty(todo, ICAL_COMPLETED_PROPERTY) ? TodoState::completed : TodoState::open;
  }
}

TodoEntry entryFromTodo(const IcalLibrary& ical, icalcomponent* todo, std::time_t now) {
  return readTodo(ical, todo, now).result;
}

}  // namespace piptub::icalendar
