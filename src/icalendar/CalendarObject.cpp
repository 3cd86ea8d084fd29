/*
 * Turns iCalendar text into a task entry and applies an entry back to such text. Both directions
 * parse the text afresh and use only the first to-do found.
 */
#include "icalendar/CalendarObject.h"

#include <vector>

namespace piptub::icalendar {

ObjectReading readCalendarObject(const IcalLibrary& ical, std::string_view text, std::time_t now) {
  ObjectReading reading;
  const ParsedCalendar parsed = parseCalendar(ical, text);
  // A problem with the text as a whole ends the reading here, with kind left at its default.
  if (!parsed.problem.empty()) {
    reading.problem = {parsed.line, parsed.problem};
    return reading;
  }
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  if (todos.empty()) {
    // Skipped parts matter only when no to-do was found; otherwise the reading succeeds despite
    // them.
    reading.kind = parsed.skipped.empty() ? ObjectReading::Kind::noTodo : ObjectReading::Kind::unreadable;
    if (!parsed.skipped.empty()) reading.problem = parsed.skipped.front();
    return reading;
  }
  reading.kind = ObjectReading::Kind::todo;
  reading.todo = entryFromTodo(ical, todos.front(), now);
  reading.state = stateOf(ical, todos.front());
  if (icalproperty* uid = ical.firstProperty(todos.front(), ICAL_UID_PROPERTY))
    if (const char* value = ical.uidOf(uid)) reading.uid = value;
  return reading;
}

std::optional<std::string> appliedCalendarObject(const IcalLibrary& ical, std::string_view text, const TaskEntry& entry,
                                                 std::time_t now) {
  const ParsedCalendar parsed = parseCalendar(ical, text);
  // Stricter than reading: the result is written from the parsed tree, so one skipped part is
  // enough to refuse.
  if (!parsed.problem.empty() || !parsed.skipped.empty()) return std::nullopt;
  const std::vector<icalcomponent*> todos = todosOf(ical, parsed.root.get());
  if (todos.empty()) return std::nullopt;
  applyEntry(ical, todos.front(), entry, now);
  std::string written = textOf(ical, parsed.root.get());
  if (written.empty()) return std::nullopt;
  return written;
}

}  // namespace piptub::icalendar
