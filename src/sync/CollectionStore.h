#pragma once

#include <string>

#include "caldav/CalendarCollection.h"
#include "sync/TodoStore.h"

namespace piptub::sync {

// The calendar collection as the sync uses it: its gets, puts and deletes,
// each answer told as the sync tells what became of a write.
class CollectionStore : public TodoStore {
 public:
  explicit CollectionStore(caldav::CalendarCollection& collection) : collection_(collection) {}

  StoreOutcome create(const std::string& href, const std::string& data, std::string& etag) override {
    wrote = true;
    return outcome(collection_.create(href, data, etag));
  }
  StoreOutcome replace(const std::string& href, const std::string& data, std::string& etag) override {
    wrote = true;
    return outcome(collection_.replace(href, data, etag));
  }
  StoreOutcome remove(const std::string& href, const std::string& etag) override {
    wrote = true;
    return outcome(collection_.remove(href, etag));
  }
  StoreOutcome get(const std::string& href, std::string& data, std::string& etag) override {
    const caldav::ServerOutcome result = collection_.get(href, data, etag);
    if (result.kind == caldav::ServerOutcome::Kind::refused && result.status == 404)
      return {StoreOutcome::Kind::gone, result.problem};
    return outcome(result);
  }
  // Whether a write was tried (one whose answer was lost may have been made).
  bool wrote = false;

  std::string hrefFor(const std::string& uid) const override {
    // The UID's hash part names the item: it is made of hex digits only.
    return collection_.hrefFor(uid.substr(0, uid.find('@')) + ".ics");
  }

 private:
  static StoreOutcome outcome(const caldav::ServerOutcome& result) {
    using Kind = StoreOutcome::Kind;
    switch (result.kind) {
      case caldav::ServerOutcome::Kind::done: return {Kind::done, {}};
      case caldav::ServerOutcome::Kind::conflict: return {Kind::conflict, result.problem};
      case caldav::ServerOutcome::Kind::refused: return {Kind::failed, result.problem};
      case caldav::ServerOutcome::Kind::transport: return {Kind::stopped, result.problem};
    }
    return {Kind::failed, result.problem};
  }
  caldav::CalendarCollection& collection_;
};

}  // namespace piptub::sync
