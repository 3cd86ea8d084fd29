/*
 * Carries task entries into and out of iCalendar text. Except for newTodo, the methods parse their
 * text afresh on each call and keep nothing parsed; reading and applying work on the first to-do
 * found.
 */
#include "sync/IcalMapping.h"

#include <vector>

#include "icalendar/CalendarReading.h"
#include "icalendar/CalendarText.h"
#include "icalendar/TodoMapping.h"

namespace piptub::sync {

std::string IcalMapping::newTodo(const TaskEntry& entry, const std::string& uid) const {
  return icalendar::calendarObjectText(ical_, entry, uid, now_);
}
std::optional<TodoReading> IcalMapping::read(const std::string& text) const {
  const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
  if (!parsed.root) return std::nullopt;
  const std::vector<icalcomponent*> todos = icalendar::todosOf(ical_, parsed.root.get());
  if (todos.empty()) return std::nullopt;
  TodoReading reading;
  reading.entry = icalendar::entryFromTodo(ical_, todos.front(), now_).entry;
  // Whatever state is not open counts as done.
  reading.done = icalendar::stateOf(ical_, todos.front()) != icalendar::TodoState::open;
  // A to-do without a UID is still read; reading.uid then stays as it was made.
  if (icalproperty* uid = ical_.firstProperty(todos.front(), ICAL_UID_PROPERTY))
    if (const char* value = ical_.uidOf(uid)) reading.uid = value;
  return reading;
}
std::string IcalMapping::unreadable(const std::string& text) const {
  const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
  if (parsed.root) return {};
  return parsed.line ? "line " + std::to_string(parsed.line) + ": " + parsed.problem : parsed.problem;
}
std::string IcalMapping::applied(const std::string& text, const TaskEntry& entry) const {
  const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
  // Text that cannot be parsed or holds no to-do comes back unchanged, with no other sign to the
  // caller.
  if (!parsed.root) return text;
  const std::vector<icalcomponent*> todos = icalendar::todosOf(ical_, parsed.root.get());
  if (todos.empty()) return text;
  icalendar::applyEntry(ical_, todos.front(), entry, now_);
  return icalendar::textOf(ical_, parsed.root.get());
}

}  // namespace piptub::sync
