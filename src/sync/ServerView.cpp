#include "sync/ServerView.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace piptub::sync {
namespace {

// An item of a listing with its text, as the sync knows it; none when it is
// no to-do (an event, a journal entry).
std::optional<KnownTodo> knownTodo(const caldav::CollectionItem& item, const TodoMapping& mapping) {
  std::optional<TodoReading> reading = mapping.read(item.data.value_or(""));
  if (!reading) return std::nullopt;
  const std::string hash = todoHash(*reading);
  const bool done = reading->done;
  return KnownTodo{item.href, item.etag, item.data, std::move(reading), hash, done};
}

// A to-do as the last sync left it: its text is fetched only when needed.
KnownTodo asLastSeen(const PairRecord& record) {
  return KnownTodo{record.href, record.etag, std::nullopt, std::nullopt, record.todoHash, false};
}

// How many members one calendar-multiget asks for.
constexpr std::size_t fetchBatch = 100;

}  // namespace

caldav::ServerOutcome viewServer(caldav::CalendarCollection& collection, const caldav::CollectionFacts& facts,
                                 const SyncState& state, const IcalMapping& mapping, ServerView& view,
                                 const std::function<void(int, int)>& progress) {
  view.syncToken = facts.syncToken;
  view.ctag = facts.ctag;
  std::map<std::string, const PairRecord*> records;
  for (const PairRecord& record : state.pairs) records[record.href] = &record;

  const bool sameToken = !facts.syncToken.empty() && facts.syncToken == state.syncToken;
  const bool sameCtag = facts.syncToken.empty() && !facts.ctag.empty() && facts.ctag == state.ctag;
  if (sameToken || sameCtag) {
    view.unchanged = true;
    for (const PairRecord& record : state.pairs) view.todos.push_back(asLastSeen(record));
    view.seenEmpty = view.todos.empty();
    return caldav::ServerOutcome{};
  }

  std::map<std::string, KnownTodo> todos;
  auto refuseOutside = [&view](const std::vector<std::string>& outside) {
    for (const std::string& href : outside)
      view.problems.push_back("\"" + href +
                              "\": refused: it is not inside the collection, so it is neither read nor written");
  };
  // A member not read this time stays as the last sync saw it.
  auto unread = [&](const std::string& href, const std::string& why) {
    view.problems.push_back(href + ": " + why);
    if (auto record = records.find(href); record != records.end()) todos[href] = asLastSeen(*record->second);
  };

  caldav::CollectionListing listing;
  if (caldav::ServerOutcome outcome = collection.todoTags(listing); !outcome.ok()) return outcome;
  refuseOutside(listing.outside);
  std::vector<std::string> wanted;
  std::map<std::string, std::string> listedTags;
  for (const caldav::CollectionItem& item : listing.items) {
    if (item.status == 404) continue;
    if (item.status / 100 != 2) {
      unread(item.href, "the server lists it with status " + std::to_string(item.status));
      continue;
    }
    auto record = records.find(item.href);
    if (record != records.end() && !item.etag.empty() && item.etag == record->second->etag) {
      todos[item.href] = asLastSeen(*record->second);
    } else if (listedTags.emplace(item.href, item.etag).second) {
      wanted.push_back(item.href);
    }
  }

  const int total = static_cast<int>(wanted.size());
  if (progress && total) progress(0, total);
  for (std::size_t first = 0; first < wanted.size(); first += fetchBatch) {
    const std::size_t end = std::min(first + fetchBatch, wanted.size());
    const std::vector<std::string> batch(wanted.begin() + static_cast<std::ptrdiff_t>(first),
                                         wanted.begin() + static_cast<std::ptrdiff_t>(end));
    caldav::CollectionListing got;
    if (caldav::ServerOutcome outcome = collection.fetch(batch, got); !outcome.ok()) return outcome;
    refuseOutside(got.outside);
    std::set<std::string> asked(batch.begin(), batch.end()), answered;
    for (caldav::CollectionItem& item : got.items) {
      if (!asked.count(item.href) || !answered.insert(item.href).second) continue;
      if (item.status == 404) continue;  // deleted meanwhile
      if (item.status / 100 != 2) {
        unread(item.href, "the server answered " + std::to_string(item.status) + " for it");
      } else if (!item.data) {
        unread(item.href, "the server gave no calendar data for it");
      } else if (std::string why = mapping.unreadable(*item.data); !why.empty()) {
        unread(item.href, "not iCalendar (" + why + ")");
      } else {
        if (item.etag.empty()) item.etag = listedTags[item.href];
        if (std::optional<KnownTodo> todo = knownTodo(item, mapping)) todos[item.href] = std::move(*todo);
      }
    }
    for (const std::string& href : batch)
      if (!answered.count(href)) unread(href, "the server left it out of its answer");
    if (progress) progress(static_cast<int>(end), total);
  }
  view.seenEmpty = todos.empty();
  // Only the to-dos the last sync saw, each in the version it saw.
  view.unchanged = wanted.empty() && view.problems.empty() && todos.size() == state.pairs.size();
  for (auto& [href, todo] : todos) view.todos.push_back(std::move(todo));
  return caldav::ServerOutcome{};
}

caldav::ServerOutcome fetchForUpdates(caldav::CalendarCollection& collection, const Plan& plan,
                                      std::vector<KnownTodo>& todos) {
  std::vector<std::size_t> missing;
  for (const Action& action : plan.actions)
    if (action.step == Step::update && !todos[static_cast<std::size_t>(action.todo)].data)
      missing.push_back(static_cast<std::size_t>(action.todo));
  for (std::size_t first = 0; first < missing.size(); first += fetchBatch) {
    std::map<std::string, std::size_t> byHref;
    std::vector<std::string> batch;
    for (std::size_t i = first; i < std::min(first + fetchBatch, missing.size()); ++i) {
      batch.push_back(todos[missing[i]].href);
      byHref[todos[missing[i]].href] = missing[i];
    }
    caldav::CollectionListing got;
    caldav::ServerOutcome outcome = collection.fetch(batch, got);
    if (outcome.kind == caldav::ServerOutcome::Kind::transport) return outcome;
    if (!outcome.ok()) continue;  // each update then fetches its own
    for (const caldav::CollectionItem& item : got.items) {
      auto known = byHref.find(item.href);
      if (known == byHref.end() || item.status / 100 != 2 || !item.data) continue;
      todos[known->second].data = item.data;
    }
  }
  return caldav::ServerOutcome{};
}

}  // namespace piptub::sync
