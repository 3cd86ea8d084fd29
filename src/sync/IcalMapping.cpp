#include "sync/IcalMapping.h"

#include "icalendar/CalendarObject.h"
#include "icalendar/TodoMapping.h"

namespace piptub::sync {

std::string IcalMapping::newTodo(const TaskEntry& entry, const std::string& uid) const {
  return icalendar::calendarObjectText(ical_, entry, uid, now_);
}

std::optional<TodoReading> IcalMapping::read(const std::string& text) const {
  const icalendar::ObjectReading object = icalendar::readCalendarObject(ical_, text, now_);
  if (object.kind != icalendar::ObjectReading::Kind::todo) return std::nullopt;
  TodoReading reading;
  reading.entry = object.todo.entry;
  reading.done = object.state != icalendar::TodoState::open;
  reading.uid = object.uid;
  return reading;
}

std::string IcalMapping::unreadable(const std::string& text) const {
  const icalendar::ObjectReading object = icalendar::readCalendarObject(ical_, text, now_);
  const std::string where =
      object.problem.line ? "line " + std::to_string(object.problem.line) + ": " + object.problem.problem
                          : object.problem.problem;
  switch (object.kind) {
    case icalendar::ObjectReading::Kind::notCalendar:
      return "not iCalendar (" + where + ")";
    case icalendar::ObjectReading::Kind::unreadable:
      return "its to-do cannot be read (" + where + "), so it is left as it is";
    default:
      return {};
  }
}

std::optional<std::string> IcalMapping::applied(const std::string& text, const TaskEntry& entry) const {
  return icalendar::appliedCalendarObject(ical_, text, entry, now_);
}

}  // namespace piptub::sync
