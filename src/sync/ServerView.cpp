#include "sync/ServerView.h"

#include <map>
#include <optional>

namespace piptub::sync {
namespace {

// An item of a listing with its text, as the sync knows it; none when it is
// no to-do (an event, a journal entry, text that is no iCalendar).
std::optional<KnownTodo> knownTodo(const caldav::CollectionItem& item, const TodoMapping& mapping) {
  std::optional<TodoReading> reading = mapping.read(item.data.value_or(""));
  if (!reading) return std::nullopt;
  const std::string hash = todoHash(*reading);
  const bool done = reading->done;
  return KnownTodo{item.href, item.etag, item.data, std::move(reading), hash, done};
}

}  // namespace

// Lists the collection: nothing when its sync token or ctag says it is as
// the last sync left it, the changes since that token when the server keeps
// them, else every to-do.
caldav::ServerOutcome viewServer(caldav::CalendarCollection& collection, const caldav::CollectionFacts& facts, const SyncState& state,
                         const TodoMapping& mapping, ServerView& view) {
  view.syncToken = facts.syncToken;
  view.ctag = facts.ctag;
  std::map<std::string, KnownTodo> todos;
  for (const PairRecord& record : state.pairs)
    todos[record.href] = KnownTodo{record.href, record.etag, std::nullopt, std::nullopt, record.todoHash, false};

  const bool sameToken = !facts.syncToken.empty() && facts.syncToken == state.syncToken;
  const bool sameCtag = facts.syncToken.empty() && !facts.ctag.empty() && facts.ctag == state.ctag;
  if (!sameToken && !sameCtag) {
    caldav::CollectionListing listing;
    caldav::ServerOutcome outcome;
    bool tokenRefused = false;
    if (!facts.syncToken.empty()) {
      outcome = collection.changesSince(state.syncToken, listing, tokenRefused);
      if (tokenRefused) outcome = collection.changesSince("", listing, tokenRefused);
    }
    if (facts.syncToken.empty() || !outcome.ok()) {
      if (outcome.kind == caldav::ServerOutcome::Kind::transport) return outcome;
      outcome = collection.everything(listing);
      if (!outcome.ok()) return outcome;
    }
    if (!listing.changesOnly) todos.clear();
    if (!listing.syncToken.empty()) view.syncToken = listing.syncToken;
    for (const caldav::CollectionItem& item : listing.items) {
      todos.erase(item.href);
      if (item.removed) continue;
      caldav::CollectionItem complete = item;
      if (!complete.data) {
        // A server that lists no data: the item is fetched on its own (one
        // deleted meanwhile is gone).
        std::string data, etag;
        caldav::ServerOutcome got = collection.get(item.href, data, etag);
        if (got.status == 404) continue;
        if (!got.ok()) return got;
        complete.data = data;
        if (!etag.empty()) complete.etag = etag;
      }
      if (std::optional<KnownTodo> todo = knownTodo(complete, mapping)) todos[item.href] = std::move(*todo);
    }
  }
  view.seenEmpty = todos.empty();
  for (auto& [href, todo] : todos) view.todos.push_back(std::move(todo));
  return caldav::ServerOutcome{};
}

}  // namespace piptub::sync
