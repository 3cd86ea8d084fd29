#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "icalendar/IcalLibrary.h"
#include "sync/TodoStore.h"

namespace piptub::sync {

// The iCalendar mapping (icalendar/TodoMapping.h) as the sync uses it: to-dos
// read into entries and entries written into to-dos through libical. `now`
// stamps what is written.
class IcalMapping : public TodoMapping {
 public:
  IcalMapping(const icalendar::IcalLibrary& ical, std::time_t now) : ical_(ical), now_(now) {}

  std::string newTodo(const TaskEntry& entry, const std::string& uid) const override;
  std::optional<TodoReading> read(const std::string& text) const override;
  std::string applied(const std::string& text, const TaskEntry& entry) const override;
  // Why `text` is no iCalendar text the program can read; empty when it is.
  std::string unreadable(const std::string& text) const;

 private:
  const icalendar::IcalLibrary& ical_;
  std::time_t now_;
};

}  // namespace piptub::sync
