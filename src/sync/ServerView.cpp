/*
 * Works out which to-dos the collection holds by comparing it with the records of the last sync,
 * fetching as little text as it can. A matching token or ctag rebuilds the view from the records
 * alone. Otherwise a Viewer must run list, fetch and finish in that order: list sorts members into
 * kept and wanted, fetch reads the wanted ones, and finish moves the result into the view. A
 * failed outcome returns before finish, leaving the view without to-dos though its token and ctag
 * are already set. Once a plan exists, fetchForUpdates fills in texts the view left out.
 */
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
  // Hash and done are taken before the reading is moved into the result; braced initialisers run
  // left to right, so reading them there would come after the move.
  const std::string hash = todoHash(*reading);
  const bool done = reading->done;
  return KnownTodo{item.href, item.etag, item.data, std::move(reading), hash, done};
}

// A to-do as the last sync left it: its text is fetched only when needed.
KnownTodo asLastSeen(const PairRecord& record) {
  // Carries the record's own tag and hash, so comparing it with that record finds no change; the
  // missing data marks the text as not fetched.
  return KnownTodo{record.href, record.etag, std::nullopt, std::nullopt, record.todoHash, false};
}

// How many members one calendar-multiget asks for.
constexpr std::size_t fetchBatch = 100;

// Builds the view of a collection whose token or ctag is not the last sync's:
// lists every to-do's tag, then fetches the new and changed ones in batches.
class Viewer {
 public:
  Viewer(caldav::CalendarCollection& collection, const SyncState& state, const IcalMapping& mapping, ServerView& view)
      : collection_(collection), state_(state), mapping_(mapping), view_(view) {
    // Points into state.pairs, which must outlive the Viewer and stay unmodified.
    for (const PairRecord& record : state.pairs) records_[record.href] = &record;
  }

  caldav::ServerOutcome list() {
    caldav::CollectionListing listing;
    if (caldav::ServerOutcome outcome = collection_.todoTags(listing); !outcome.ok()) return outcome;
    refuseOutside(listing.outside);
    for (const caldav::CollectionItem& item : listing.items) {
      // Left out of the to-dos, so a recorded one counts as gone.
      if (item.status == 404) continue;
      if (item.status / 100 != 2) {
        unread(item.href, "the server lists it with status " + std::to_string(item.status));
        continue;
      }
      auto record = records_.find(item.href);
      // An empty tag proves nothing, so such a member is fetched even if its record has an empty
      // tag too.
      if (record != records_.end() && !item.etag.empty() && item.etag == record->second->etag) {
        todos_[item.href] = asLastSeen(*record->second);
      } else if (listedTags_.emplace(item.href, item.etag).second) {
        wanted_.push_back(item.href);
      }
    }
    return caldav::ServerOutcome{};
  }

  // Progress counts members asked for, not to-dos found: 250 wanted gives 0, 100, 200 and 250 of
  // 250. With none wanted it is not called.
  caldav::ServerOutcome fetch(const std::function<void(int, int)>& progress) {
    const int total = static_cast<int>(wanted_.size());
    if (progress && total) progress(0, total);
    for (std::size_t first = 0; first < wanted_.size(); first += fetchBatch) {
      const std::size_t end = std::min(first + fetchBatch, wanted_.size());
      const std::vector<std::string> batch(wanted_.begin() + static_cast<std::ptrdiff_t>(first),
                                           wanted_.begin() + static_cast<std::ptrdiff_t>(end));
      if (caldav::ServerOutcome outcome = fetchBatchOf(batch); !outcome.ok()) return outcome;
      if (progress) progress(static_cast<int>(end), total);
    }
    return caldav::ServerOutcome{};
  }

  // Runs once, last, since it moves the to-dos out. wanted_ still holds what was fetched, so any
  // new or re-tagged member rules out unchanged; the size check catches deletions, as when 5 pairs
  // leave 4 to-dos.
  void finish() {
    view_.seenEmpty = todos_.empty();
    // Only the to-dos the last sync saw, each in the version it saw.
    view_.unchanged = wanted_.empty() && view_.problems.empty() && todos_.size() == state_.pairs.size();
    for (auto& [href, todo] : todos_) view_.todos.push_back(std::move(todo));
  }

 private:
  caldav::ServerOutcome fetchBatchOf(const std::vector<std::string>& batch) {
    caldav::CollectionListing got;
    if (caldav::ServerOutcome outcome = collection_.fetch(batch, got); !outcome.ok()) return outcome;
    refuseOutside(got.outside);
    std::set<std::string> asked(batch.begin(), batch.end()), answered;
    for (caldav::CollectionItem& item : got.items) {
      // Members not asked for and second answers are ignored. Marking a member answered before
      // looking at its status keeps a 404 from being reported below as left out.
      if (!asked.count(item.href) || !answered.insert(item.href).second) continue;
      if (item.status == 404) continue;  // deleted meanwhile
      if (item.status / 100 != 2) {
        unread(item.href, "the server answered " + std::to_string(item.status) + " for it");
      } else if (!item.data) {
        unread(item.href, "the server gave no calendar data for it");
      } else if (std::string why = mapping_.unreadable(*item.data); !why.empty()) {
        unread(item.href, why);
      } else {
        // An answer without a tag takes the listed one; a tag that came with the text is kept, as
        // it may be newer than the listing.
        if (item.etag.empty()) item.etag = listedTags_[item.href];
        if (std::optional<KnownTodo> todo = knownTodo(item, mapping_)) todos_[item.href] = std::move(*todo);
      }
    }
    for (const std::string& href : batch)
      if (!answered.count(href)) unread(href, "the server left it out of its answer");
    return caldav::ServerOutcome{};
  }

  void refuseOutside(const std::vector<std::string>& outside) {
    for (const std::string& href : outside)
      view_.problems.push_back("\"" + href +
                               "\": refused: it is not inside the collection, so it is neither read nor written");
  }

  // A member not read this time stays as the last sync saw it.
  void unread(const std::string& href, const std::string& why) {
    view_.problems.push_back(href + ": " + why);
    // Without this the to-do would look deleted and its entry could be dropped. A member with no
    // record is only named as a problem.
    if (auto record = records_.find(href); record != records_.end()) todos_[href] = asLastSeen(*record->second);
  }

  caldav::CalendarCollection& collection_;
  const SyncState& state_;
  const IcalMapping& mapping_;
  ServerView& view_;
  std::map<std::string, const PairRecord*> records_;
  std::map<std::string, KnownTodo> todos_;
  // Serves twice: keeps a member listed twice from being queued twice, and supplies the tag an
  // answer lacks.
  std::map<std::string, std::string> listedTags_;
  std::vector<std::string> wanted_;
};

}  // namespace

caldav::ServerOutcome viewServer(caldav::CalendarCollection& collection, const caldav::CollectionFacts& facts,
                                 const SyncState& state, const IcalMapping& mapping, ServerView& view,
                                 const std::function<void(int, int)>& progress) {
  view.syncToken = facts.syncToken;
  view.ctag = facts.ctag;
  const bool sameToken = !facts.syncToken.empty() && facts.syncToken == state.syncToken;
  // The ctag decides only when the server gives no token; a differing token forces a listing even
  // if the ctag matches.
  const bool sameCtag = facts.syncToken.empty() && !facts.ctag.empty() && facts.ctag == state.ctag;
  if (sameToken || sameCtag) {
    view.unchanged = true;
    for (const PairRecord& record : state.pairs) view.todos.push_back(asLastSeen(record));
    view.seenEmpty = view.todos.empty();
    return caldav::ServerOutcome{};
  }
  Viewer viewer(collection, state, mapping, view);
  if (caldav::ServerOutcome outcome = viewer.list(); !outcome.ok()) return outcome;
  if (caldav::ServerOutcome outcome = viewer.fetch(progress); !outcome.ok()) return outcome;
  viewer.finish();
  return caldav::ServerOutcome{};
}

caldav::ServerOutcome fetchForUpdates(caldav::CalendarCollection& collection, const Plan& plan,
                                      std::vector<KnownTodo>& todos) {
  std::vector<std::size_t> missing;
  // Action indexes must refer to this same vector, in the order the plan was made from.
  for (const Action& action : plan.actions)
    if (action.step == Step::update && !todos[static_cast<std::size_t>(action.todo)].data)
      missing.push_back(static_cast<std::size_t>(action.todo));
  for (std::size_t first = 0; first < missing.size(); first += fetchBatch) {
    // Answers are matched by href, so their order does not matter.
    std::map<std::string, std::size_t> byHref;
    std::vector<std::string> batch;
    for (std::size_t i = first; i < std::min(first + fetchBatch, missing.size()); ++i) {
      batch.push_back(todos[missing[i]].href);
      byHref[todos[missing[i]].href] = missing[i];
    }
    caldav::CollectionListing got;
    caldav::ServerOutcome outcome = collection.fetch(batch, got);
    // Only a transport failure ends the run; any other failure costs just this batch its texts.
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
