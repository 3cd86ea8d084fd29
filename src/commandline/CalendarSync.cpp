#include "commandline/CalendarSync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <functional>
#include <map>
#include <set>

#include "commandline/WorkFileChange.h"
#include "commandline/WorkFileEntries.h"
#include "commandline/caldav/CalendarCollection.h"
#include "commandline/caldav/CurlLibrary.h"
#include "commandline/caldav/XmlLibrary.h"
#include "commandline/icalendar/CalendarReading.h"
#include "commandline/icalendar/IcalLibrary.h"
#include "commandline/icalendar/TodoMapping.h"
#include "commandline/sync/SyncPlan.h"
#include "commandline/sync/SyncRun.h"
#include "commandline/sync/SyncState.h"
#include "console/Failure.h"
#include "tasks/WorkFileRecord.h"

namespace piptub::commandline {
namespace {

constexpr int inStep = 0;
constexpr int someFailed = 1;
constexpr int nothingDone = 2;
constexpr const char* name = "piptub";

volatile std::sig_atomic_t interruption = 0;

void noteInterruption(int) {
  interruption = 1;
  // A second Ctrl-C ends the program the usual way.
  std::signal(SIGINT, SIG_DFL);
}

bool interrupted() { return interruption != 0; }

// The collection as the sync uses it.
class CollectionStore : public sync::TodoStore {
 public:
  explicit CollectionStore(CalendarCollection& collection) : collection_(collection) {}

  sync::StoreOutcome create(const std::string& href, const std::string& data, std::string& etag) override {
    wrote = true;
    return outcome(collection_.create(href, data, etag));
  }
  sync::StoreOutcome replace(const std::string& href, const std::string& data, std::string& etag) override {
    wrote = true;
    return outcome(collection_.replace(href, data, etag));
  }
  sync::StoreOutcome remove(const std::string& href, const std::string& etag) override {
    wrote = true;
    return outcome(collection_.remove(href, etag));
  }
  sync::StoreOutcome get(const std::string& href, std::string& data, std::string& etag) override {
    const ServerOutcome result = collection_.get(href, data, etag);
    if (result.kind == ServerOutcome::Kind::refused && result.status == 404)
      return {sync::StoreOutcome::Kind::gone, result.problem};
    return outcome(result);
  }
  // Whether a write was tried (one whose answer was lost may have been made).
  bool wrote = false;

  std::string hrefFor(const std::string& uid) const override {
    // The UID's hash part names the item: it is made of hex digits only.
    return collection_.hrefFor(uid.substr(0, uid.find('@')) + ".ics");
  }

 private:
  static sync::StoreOutcome outcome(const ServerOutcome& result) {
    using Kind = sync::StoreOutcome::Kind;
    switch (result.kind) {
      case ServerOutcome::Kind::done: return {Kind::done, {}};
      case ServerOutcome::Kind::conflict: return {Kind::conflict, result.problem};
      case ServerOutcome::Kind::refused: return {Kind::failed, result.problem};
      case ServerOutcome::Kind::transport: return {Kind::stopped, result.problem};
    }
    return {Kind::failed, result.problem};
  }
  CalendarCollection& collection_;
};

// The iCalendar mapping as the sync uses it.
class IcalMapping : public sync::TodoMapping {
 public:
  IcalMapping(const icalendar::IcalLibrary& ical, std::time_t now) : ical_(ical), now_(now) {}

  std::string newTodo(const TaskEntry& entry, const std::string& uid) const override {
    return icalendar::calendarObjectText(ical_, entry, uid, now_);
  }
  std::optional<sync::TodoReading> read(const std::string& text) const override {
    const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
    if (!parsed.root) return std::nullopt;
    const std::vector<icalcomponent*> todos = icalendar::todosOf(ical_, parsed.root.get());
    if (todos.empty()) return std::nullopt;
    sync::TodoReading reading;
    reading.entry = icalendar::entryFromTodo(ical_, todos.front(), now_).entry;
    reading.done = icalendar::stateOf(ical_, todos.front()) != icalendar::TodoState::open;
    return reading;
  }
  // Why `text` is no iCalendar text the program can read; empty when it is.
  std::string unreadable(const std::string& text) const {
    const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
    if (parsed.root) return {};
    return parsed.line ? "line " + std::to_string(parsed.line) + ": " + parsed.problem : parsed.problem;
  }
  std::string applied(const std::string& text, const TaskEntry& entry) const override {
    const icalendar::ParsedCalendar parsed = icalendar::parseCalendar(ical_, text);
    if (!parsed.root) return text;
    const std::vector<icalcomponent*> todos = icalendar::todosOf(ical_, parsed.root.get());
    if (todos.empty()) return text;
    icalendar::applyEntry(ical_, todos.front(), entry, now_);
    return icalendar::textOf(ical_, parsed.root.get());
  }

 private:
  const icalendar::IcalLibrary& ical_;
  std::time_t now_;
};

std::string plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string summaryLine(const std::string& file, const sync::SyncCounts& counts) {
  return file + ": " + plural(counts.sent, "to-do sent", "to-dos sent") + ", " +
         plural(counts.added, "entry added", "entries added") + ", " +
         plural(counts.changed, "entry changed", "entries changed") + ", " + std::to_string(counts.removed) +
         " removed, " + std::to_string(counts.keptTwice) + " kept twice";
}

// Why a request to the server came to nothing, for people.
std::string serverProblem(const std::string& url, const ServerOutcome& outcome) {
  if (outcome.kind == ServerOutcome::Kind::transport) {
    switch (outcome.failure) {
      case HttpAnswer::Failure::unreachable:
        return url + ": the server cannot be reached (" + outcome.problem + ")";
      case HttpAnswer::Failure::certificate:
        return url + ": the server's certificate cannot be verified, so the connection is refused (" +
               outcome.problem +
               "); a server with a certificate authority of its own needs that authority's certificate named "
               "in SSL_CERT_FILE or CURL_CA_BUNDLE";
      case HttpAnswer::Failure::silent:
        return url + ": the server stopped answering (" + outcome.problem + ")";
      case HttpAnswer::Failure::interrupted:
        return url + ": interrupted";
      default:
        return url + ": " + outcome.problem;
    }
  }
  switch (outcome.status) {
    case 401:
      return url + ": the server refused the login (401); the login comes from ~/.netrc: "
                   "machine HOST login NAME password PASSWORD";
    case 403:
      return url + ": the server refused access to the collection (403)";
    case 404:
      return url + ": there is no collection at this URL (404)";
    case 301:
    case 302:
    case 307:
    case 308:
      if (!outcome.location.empty())
        return url + ": the server says the collection is at " + outcome.location + "; sync with that URL";
      return url + ": " + outcome.problem;
    default:
      return url + ": " + outcome.problem;
  }
}

// The collection's to-dos as this sync sees them, and the token and ctag to keep.
struct ServerView {
  std::vector<sync::KnownTodo> todos;
  std::string syncToken;
  std::string ctag;
  bool seenEmpty = false;  // the collection holds no to-do at all (completed ones count as some)
  bool unchanged = false;  // its sync token or ctag says it is as the last sync left it
  std::vector<std::string> problems;  // members left unread or refused, for people
};

// An item of a listing with its text, as the sync knows it; none when it is
// no to-do (an event, a journal entry).
std::optional<sync::KnownTodo> knownTodo(const CollectionItem& item, const sync::TodoMapping& mapping) {
  std::optional<sync::TodoReading> reading = mapping.read(item.data.value_or(""));
  if (!reading) return std::nullopt;
  const std::string hash = sync::todoHash(*reading);
  const bool done = reading->done;
  return sync::KnownTodo{item.href, item.etag, item.data, std::move(reading), hash, done};
}

// A to-do as the last sync left it: its text is fetched only when needed.
sync::KnownTodo asLastSeen(const sync::PairRecord& record) {
  return sync::KnownTodo{record.href, record.etag, std::nullopt, std::nullopt, record.todoHash, false};
}

// How many members one calendar-multiget asks for.
constexpr std::size_t fetchBatch = 100;

// Lists the collection: nothing when its sync token or ctag says it is as
// the last sync left it; else the tags of all its to-dos (a whole listing,
// which no server may shorten, so a to-do another client made and deleted
// meanwhile is never missed) and the text of those new or changed since the
// last sync, in batches. A member gone meanwhile (404) is deleted there. A
// member the server cannot give, whose text is no iCalendar, or that lies
// outside the collection is named in `view.problems`; one the last sync saw
// stays as it saw it.
ServerOutcome viewServer(CalendarCollection& collection, const CollectionFacts& facts, const sync::SyncState& state,
                         const IcalMapping& mapping, ServerView& view,
                         const std::function<void(int, int)>& progress) {
  view.syncToken = facts.syncToken;
  view.ctag = facts.ctag;
  std::map<std::string, const sync::PairRecord*> records;
  for (const sync::PairRecord& record : state.pairs) records[record.href] = &record;

  const bool sameToken = !facts.syncToken.empty() && facts.syncToken == state.syncToken;
  const bool sameCtag = facts.syncToken.empty() && !facts.ctag.empty() && facts.ctag == state.ctag;
  if (sameToken || sameCtag) {
    view.unchanged = true;
    for (const sync::PairRecord& record : state.pairs) view.todos.push_back(asLastSeen(record));
    view.seenEmpty = view.todos.empty();
    return ServerOutcome{};
  }

  std::map<std::string, sync::KnownTodo> todos;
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

  CollectionListing listing;
  if (ServerOutcome outcome = collection.todoTags(listing); !outcome.ok()) return outcome;
  refuseOutside(listing.outside);
  std::vector<std::string> wanted;
  std::map<std::string, std::string> listedTags;
  for (const CollectionItem& item : listing.items) {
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
    const std::vector<std::string> batch(wanted.begin() + static_cast<std::ptrdiff_t>(first),
                                         wanted.begin() + static_cast<std::ptrdiff_t>(std::min(first + fetchBatch, wanted.size())));
    CollectionListing got;
    if (ServerOutcome outcome = collection.fetch(batch, got); !outcome.ok()) return outcome;
    refuseOutside(got.outside);
    std::set<std::string> asked(batch.begin(), batch.end()), answered;
    for (CollectionItem& item : got.items) {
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
        if (std::optional<sync::KnownTodo> todo = knownTodo(item, mapping)) todos[item.href] = std::move(*todo);
      }
    }
    for (const std::string& href : batch)
      if (!answered.count(href)) unread(href, "the server left it out of its answer");
    if (progress) progress(static_cast<int>(std::min(first + fetchBatch, wanted.size())), total);
  }
  view.seenEmpty = todos.empty();
  for (auto& [href, todo] : todos) view.todos.push_back(std::move(todo));
  return ServerOutcome{};
}

// The text of the to-dos the plan updates that this sync has not fetched,
// in batches, so that an update needs no GET of its own. A text whose tag
// is not the one listed is kept with the listed tag: the update then names
// that version and the server refuses it (412) as changed meanwhile.
ServerOutcome fetchForUpdates(CalendarCollection& collection, const sync::Plan& plan,
                              std::vector<sync::KnownTodo>& todos) {
  std::vector<std::size_t> missing;
  for (const sync::Action& action : plan.actions)
    if (action.step == sync::Step::update && !todos[static_cast<std::size_t>(action.todo)].data)
      missing.push_back(static_cast<std::size_t>(action.todo));
  for (std::size_t first = 0; first < missing.size(); first += fetchBatch) {
    std::map<std::string, std::size_t> byHref;
    std::vector<std::string> batch;
    for (std::size_t i = first; i < std::min(first + fetchBatch, missing.size()); ++i) {
      batch.push_back(todos[missing[i]].href);
      byHref[todos[missing[i]].href] = missing[i];
    }
    CollectionListing got;
    ServerOutcome outcome = collection.fetch(batch, got);
    if (outcome.kind == ServerOutcome::Kind::transport) return outcome;
    if (!outcome.ok()) continue;  // each update then fetches its own
    for (const CollectionItem& item : got.items) {
      auto known = byHref.find(item.href);
      if (known == byHref.end() || item.status / 100 != 2 || !item.data) continue;
      todos[known->second].data = item.data;
    }
  }
  return ServerOutcome{};
}

// Why the sync must not go on without --sync-accept-empty: a side found
// empty after a sync that saw items in it, or holding none of them any more
// (a wiped or replaced collection another client has added to since, a work
// file replaced by another), would empty the other. Empty when it may go on.
std::string safetyStop(const sync::Plan& plan, const sync::SyncState& state, const ServerView& view,
                       const std::vector<sync::EntryView>& entries, const std::string& fileName,
                       const std::string& url) {
  if (state.pairs.empty()) return {};
  std::set<std::string> hrefs, marksHere;  // the hrefs there, the hashes and keys of the entries here
  for (const sync::KnownTodo& todo : view.todos) hrefs.insert(todo.href);
  for (const sync::EntryView& entry : entries) marksHere.insert({entry.hash, entry.key});
  bool noneThere = true, noneHere = true;
  for (const sync::PairRecord& record : state.pairs) {
    if (hrefs.count(record.href)) noneThere = false;
    if (marksHere.count(record.entryHash) || marksHere.count(record.entryKey)) noneHere = false;
  }
  const std::string seen = std::to_string(state.pairs.size());
  if (noneThere && plan.entriesToRemove > 0)
    return url + (view.seenEmpty ? " holds no to-dos, though the last sync saw " + seen
                                 : " holds none of the " + plural(static_cast<int>(state.pairs.size()), "to-do", "to-dos") +
                                       " the last sync saw") +
           "; nothing was changed. This sync would remove " +
           plural(plan.entriesToRemove, "entry", "entries") + " from " + fileName +
           ". If the collection was emptied on purpose, run it again with --sync-accept-empty";
  if (noneHere && plan.todosToDelete > 0)
    return fileName + (entries.empty() ? " holds no entries, though the last sync saw " + seen
                                       : " holds none of the " +
                                             plural(static_cast<int>(state.pairs.size()), "entry", "entries") +
                                             " the last sync saw") +
           "; nothing was changed. This sync would delete " + plural(plan.todosToDelete, "to-do", "to-dos") +
           " from " + url + ". If the file was emptied on purpose, run it again with --sync-accept-empty";
  return {};
}

// "3 of 20 items fetched" (or sent) on a terminal's standard error.
struct Progress {
  const char* done;
  bool shown = false;
  void operator()(int count, int total) {
    if (!isatty(STDERR_FILENO) || total < 2) return;
    const std::string line = "\r" + std::string(name) + ": " + std::to_string(count) + " of " +
                             std::to_string(total) + " items " + done;
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
    shown = true;
  }
  void clear() {
    if (!shown) return;
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, "\r\033[K", 4);
  }
};

// The login file, and a warning when others may read the password in it.
void checkNetrc(Context& context) {
  std::string file;
  if (const char* netrc = std::getenv("NETRC"); netrc && *netrc)
    file = netrc;
  else if (const char* home = std::getenv("HOME"); home && *home)
    file = std::string(home) + "/.netrc";
  struct stat status {};
  if (!file.empty() && ::stat(file.c_str(), &status) == 0 && (status.st_mode & 077))
    context.err << name << ": warning: other users can read " << file << " and the password in it; chmod 600 "
                << file << '\n';
}

}  // namespace

int runCalendarSync(const Request& request, Context& context) {
  auto fail = [&](const std::string& message) {
    context.err << name << ": " << message << '\n';
    return nothingDone;
  };

  const std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  const std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  const std::unique_ptr<icalendar::IcalLibrary> ical = icalendar::IcalLibrary::load();
  if (!curl) return fail(std::string("--sync needs libcurl (") + CurlLibrary::name + ", Debian package libcurl4), which cannot be loaded");
  if (!xml) return fail(std::string("--sync needs libxml2 (") + XmlLibrary::name + ", Debian package libxml2), which cannot be loaded");
  if (!ical) return fail(std::string("--sync needs libical (") + icalendar::IcalLibrary::name + ", Debian package libical3), which cannot be loaded");

  // The work file, held until it is written: another copy that holds it
  // makes this sync wait for nothing and do nothing. A name that names no
  // file yet is a new work file, as on a second machine's first sync.
  const std::string workFile = workFileNameFor(request.file);
  WorkFileChange change(workFile);
  const WorkFileContents& contents = change.contents();
  if (contents.errorCode) {
    const std::string meaning = change.heldElsewhere()
                                    ? "Another copy of the program is changing the file; try again when it is done."
                                    : std::string(errorMeaning(contents.errorCode));
    return fail(workFile + ": error " + std::to_string(contents.errorCode) + " - " +
                std::to_string(contents.failureLocation) + ": " + meaning);
  }
  const std::string fileName = contents.path.filename().string();
  if (std::error_code error; change.isNew() && !std::filesystem::is_directory(contents.path.parent_path(), error))
    return fail(workFile + ": error " + std::to_string(errors::pathNotFound) + " - " +
                std::to_string(openForReadingStep) + ": " + std::string(errorMeaning(errors::pathNotFound)));

  const std::filesystem::path folder = sync::stateFolder();
  if (folder.empty()) return fail("--sync keeps its state in $XDG_STATE_HOME or $HOME, and neither is set");
  const std::filesystem::path stateFile = sync::stateFileFor(folder, contents.path, request.source);
  sync::SyncState state;
  if (!sync::readState(stateFile, state)) return fail(stateFile.string() + ": the state of the last sync cannot be read");

  // Ctrl-C ends the request under way at once and the sync after it, which
  // still writes what it did. A connection the server drops while a request
  // is written to it must not end the program by SIGPIPE.
  interruption = 0;
  struct sigaction action {}, previousInterrupt {}, ignore {}, previousPipe {};
  action.sa_handler = noteInterruption;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInterrupt);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe);
  struct Restore {
    struct sigaction &interrupt, &pipe;
    ~Restore() {
      sigaction(SIGINT, &interrupt, nullptr);
      sigaction(SIGPIPE, &pipe, nullptr);
    }
  } restore{previousInterrupt, previousPipe};

  checkNetrc(context);
  HttpSession http(*curl, interrupted);
  CalendarCollection collection(http, *xml, request.source);
  IcalMapping mapping(*ical, context.now);

  // A pair whose href lies outside the collection (a listing of an older
  // version took it from a server) is forgotten: nothing is sent there.
  const bool outsidePairs =
      std::erase_if(state.pairs, [&collection](const sync::PairRecord& record) { return !collection.holds(record.href); }) > 0;

  CollectionFacts facts;
  if (ServerOutcome outcome = collection.facts(facts); !outcome.ok()) return fail(serverProblem(request.source, outcome));
  if (!facts.isCalendar) return fail(request.source + ": this is not a calendar collection");
  if (!facts.holdsTodos) return fail(request.source + ": this calendar holds no to-dos (only other kinds of item)");

  ServerView view;
  Progress fetching{"fetched"};
  const ServerOutcome listed = viewServer(collection, facts, state, mapping, view,
                                          [&fetching](int done, int total) { fetching(done, total); });
  fetching.clear();
  if (!listed.ok()) return fail(serverProblem(request.source, listed));
  for (const std::string& problem : view.problems) context.err << name << ": " << request.source << ": " << problem << '\n';

  // Nothing new on either side: the server as the last sync left it and
  // every entry as it was then. Nothing is read or mapped.
  if (view.unchanged && view.problems.empty() && sync::unchangedSince(contents.entries, state.pairs)) {
    context.out << summaryLine(fileName, sync::SyncCounts{}) << '\n';
    return inStep;
  }

  const std::vector<sync::EntryView> entryViews = sync::entryViews(contents.entries, mapping);
  const sync::Plan plan = sync::planSync(entryViews, sync::todoViews(view.todos), state.pairs);

  if (!request.acceptEmpty)
    if (std::string stop = safetyStop(plan, state, view, entryViews, fileName, request.source); !stop.empty())
      return fail(stop);

  if (ServerOutcome outcome = fetchForUpdates(collection, plan, view.todos); !outcome.ok())
    return fail(serverProblem(request.source, outcome));

  Progress progress{"sent"};
  CollectionStore store(collection);
  sync::SyncOutcome outcome = sync::carryOut(plan, contents.entries, view.todos, state.pairs, store, mapping,
                                             [&progress](int done, int total) { progress(done, total); });
  progress.clear();
  for (const std::string& failure : outcome.failures) context.err << name << ": " << fileName << ": " << failure << '\n';
  if (interrupted()) context.err << name << ": interrupted; what was not done is left for the next sync\n";

  // The work file first, the state after it: a state that says more than the
  // file holds could make the next sync delete what the file never got.
  if (outcome.entriesChanged) {
    int location = 0;
    if (int code = change.save(outcome.entries, location))
      return fail(fileName + ": error " + std::to_string(code) + " - " + std::to_string(location) + ": " +
                  std::string(errorMeaning(code)) + " The work file is as it was; the next sync takes up the rest.");
  }

  sync::SyncState next;
  next.collection = collection.url();
  // With something left undone the token and ctag stay as they were, so the
  // next sync hears again of what this one saw: a to-do left out of a full
  // work file has no pair to stand for it and would else not come up again.
  // So do members left unread: the next sync lists them again. After a
  // write neither is kept: a token or ctag taken before this sync's writes
  // says only that the collection is as it was then, and it comes back
  // once others undo those writes (a server may derive both from the
  // members alone), while the pairs say the writes are there. The next
  // sync then lists the tags, which costs one request.
  const bool complete = outcome.failures.empty() && view.problems.empty();
  next.syncToken = store.wrote ? std::string() : complete ? view.syncToken : state.syncToken;
  next.ctag = store.wrote ? std::string() : complete ? view.ctag : state.ctag;
  next.pairs = std::move(outcome.pairs);
  int status = complete ? inStep : someFailed;
  if (next.pairs != state.pairs || outsidePairs || next.syncToken != state.syncToken || next.ctag != state.ctag ||
      next.collection != state.collection) {
    if (int code = sync::writeState(stateFile, next)) {
      context.err << name << ": " << stateFile.string() << ": error " << code
                  << ": the state of this sync cannot be written; the next sync pairs entries and to-dos by content\n";
      status = someFailed;
    }
  }
  context.out << summaryLine(fileName, outcome.counts) << '\n';
  return status;
}

}  // namespace piptub::commandline
