#pragma once

#include <optional>
#include <string>

#include "workfile/TaskTable.h"

namespace piptub::sync {

// What became of one write to the collection.
struct StoreOutcome {
  enum class Kind {
    done,
    conflict,  // the to-do is no longer the version named (412): another client changed it
    gone,      // the to-do is not there (404): another client deleted it
    failed,    // the server refused this one; the others may still go
    stopped,   // no answer (connection lost, silence, Ctrl-C): nothing more can go
  };
  Kind kind = Kind::done;
  std::string problem;
};

// The collection as the sync uses it: it only gets, puts and deletes, each
// write naming the version it writes over. The sync itself never speaks HTTP.
class TodoStore {
 public:
  virtual ~TodoStore() = default;
  // A new to-do under `href`, only if there is none there yet.
  virtual StoreOutcome create(const std::string& href, const std::string& data, std::string& etag) = 0;
  // Replaces version `etag`; `etag` becomes the new one's (empty when unknown).
  virtual StoreOutcome replace(const std::string& href, const std::string& data, std::string& etag) = 0;
  virtual StoreOutcome remove(const std::string& href, const std::string& etag) = 0;
  virtual StoreOutcome get(const std::string& href, std::string& data, std::string& etag) = 0;
  // The href a to-do of UID `uid` gets in the collection.
  virtual std::string hrefFor(const std::string& uid) const = 0;
};

// How to-dos and entries become one another (the iCalendar mapping).
struct TodoReading {
  TaskEntry entry;
  bool done = false;  // completed or cancelled
  std::string uid = {};  // its UID
};
class TodoMapping {
 public:
  virtual ~TodoMapping() = default;
  // The iCalendar text of a new to-do for `entry`.
  virtual std::string newTodo(const TaskEntry& entry, const std::string& uid) const = 0;
  // The entry a to-do's iCalendar text stands for; none when it holds no to-do.
  virtual std::optional<TodoReading> read(const std::string& text) const = 0;
  // The to-do's text with `entry` applied, keeping what the entry does not hold.
  virtual std::string applied(const std::string& text, const TaskEntry& entry) const = 0;
};

}  // namespace piptub::sync
