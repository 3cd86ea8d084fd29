#include "commandline/CalendarSync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "caldav/CalendarCollection.h"
#include "caldav/CurlLibrary.h"
#include "caldav/ServerProblem.h"
#include "caldav/XmlLibrary.h"
#include "commandline/CollectionChoice.h"
#include "commandline/LoginCheck.h"
#include "commandline/Messages.h"
#include "console/Failure.h"
#include "icalendar/IcalLibrary.h"
#include "sync/CollectionStore.h"
#include "sync/CountText.h"
#include "sync/IcalMapping.h"
#include "sync/PrivateFolder.h"
#include "sync/SafetyStop.h"
#include "sync/ServerView.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"
#include "sync/SyncState.h"
#include "sync/SyncSummary.h"
#include "workfile/WorkFileChange.h"
#include "workfile/WorkFileReading.h"
#include "workfile/WorkFileRecord.h"

namespace piptub::commandline {
namespace {

using caldav::CalendarCollection;
using caldav::CollectionFacts;
using caldav::CurlLibrary;
using caldav::HttpSession;
using caldav::ServerOutcome;
using caldav::XmlLibrary;
constexpr const char* name = piptubName;

volatile std::sig_atomic_t interruption = 0;

void noteInterruption(int) {
  interruption = 1;
  // A second Ctrl-C ends the program the usual way.
  std::signal(SIGINT, SIG_DFL);
}

bool interrupted() { return interruption != 0; }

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

// The state folder and both copies of the state; a word on standard error
// for a copy written again from the other. Empty, or why the sync must not go on.
std::string openState(sync::PrivateFolder& folder, const std::string& stateName, sync::StateReading& reading,
                      Context& context) {
  const std::filesystem::path path = sync::stateFolder();
  if (path.empty()) return "--sync keeps its state in $XDG_STATE_HOME or $HOME, and neither is set";
  if (std::string problem = folder.open(path); !problem.empty()) return problem;
  reading = sync::readState(folder, stateName);
  if (reading.kind == sync::StateReading::Kind::refused) return reading.damage;
  for (const std::string& repaired : reading.repaired) context.err << name << ": " << (path / repaired).string() << '\n';
  return {};
}

// What pairing without a state cost, for standard error: conflicts left for
// --sync-keep, to-dos that no entry stands for taken in and entries that no
// to-do stands for sent, as what was deleted on one side cannot be told from
// what was added on the other.
std::string costOfNoState(const sync::Plan& plan) {
  int sent = 0, taken = 0;
  for (const sync::Action& action : plan.actions) {
    if (action.keptTwice || action.record >= 0) continue;
    if (action.step == sync::Step::send) ++sent;
    if (action.step == sync::Step::take) ++taken;
  }
  std::string cost;
  if (plan.conflicts)
    cost += (plan.conflicts == 1 ? "1 entry differs from its to-do"
                                 : std::to_string(plan.conflicts) + " entries differ from their to-dos") +
            " with nothing to say which side changed: named below, and left for --sync-keep";
  if (taken || sent) {
    if (!cost.empty()) cost += "; ";
    cost += sync::countText(taken, "to-do", "to-dos") + " that no entry stands for come in and " +
            sync::countText(sent, "entry", "entries") +
            " that no to-do stands for go out, as what was deleted on one side since the last sync cannot be told "
            "from what was added on the other";
  }
  return cost.empty() ? "each entry and to-do paired as it is, so it cost nothing" : cost;
}

// Says that the state was lost or damaged, or missing while both sides hold
// items, and what that cost.
void reportNoState(const sync::StateReading& reading, const sync::PrivateFolder& folder, const sync::Plan& plan,
                   bool entriesHere, bool todosThere, const std::string& fileName, const std::string& url,
                   Context& context) {
  using Kind = sync::StateReading::Kind;
  if (reading.kind != Kind::lost && (reading.kind != Kind::none || !entriesHere || !todosThere)) return;
  const std::string what = reading.kind == Kind::lost ? "is damaged (" + reading.damage + ")"
                                                      : "is missing (a first sync here, or the state folder " +
                                                            folder.path().string() + " was deleted)";
  context.err << name << ": the state of the last sync of " << fileName << " with " << url << ' ' << what
              << ": entries and to-dos are paired by content, by the UID piptub gave each to-do, and by task text "
                 "and date entered; "
              << costOfNoState(plan) << '\n';
}

sync::Keep keepOf(SyncKeep keep) {
  switch (keep) {
    case SyncKeep::here: return sync::Keep::here;
    case SyncKeep::there: return sync::Keep::there;
    case SyncKeep::both: return sync::Keep::both;
    case SyncKeep::none: break;
  }
  return sync::Keep::none;
}

// Ctrl-C ends the request under way at once and the sync after it, which
// still writes what it did. A connection the server drops while a request
// is written to it must not end the program by SIGPIPE. The handlers the
// program had come back when the sync is over.
class SyncSignals {
 public:
  SyncSignals() {
    interruption = 0;
    struct sigaction action {}, ignore {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt_);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe_);
  }
  ~SyncSignals() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
  }
  SyncSignals(const SyncSignals&) = delete;
  SyncSignals& operator=(const SyncSignals&) = delete;

 private:
  struct sigaction previousInterrupt_ {}, previousPipe_ {};
};

// The libraries the sync loads at run time, or the message that names the
// first one missing.
struct SyncLibraries {
  std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  std::unique_ptr<icalendar::IcalLibrary> ical = icalendar::IcalLibrary::load();

  std::string missing() const {
    if (!curl) return missingLibrary("--sync", "libcurl", CurlLibrary::name, "libcurl4");
    if (!xml) return missingLibrary("--sync", "libxml2", XmlLibrary::name, "libxml2");
    if (!ical) return missingLibrary("--sync", "libical", icalendar::IcalLibrary::name, "libical3");
    return {};
  }
};

// Why the work file as read cannot be synced; empty when it can.
std::string workFileProblem(const std::string& workFile, const WorkFileChange& change) {
  const WorkFileContents& contents = change.contents();
  if (contents.errorCode)
    return workFileError(workFile, contents.errorCode, contents.failureLocation,
                         change.heldElsewhere() ? heldElsewhereMeaning : errorMeaning(contents.errorCode));
  // A new work file needs its folder: nothing would be there to write it in.
  if (std::error_code error; change.isNew() && !std::filesystem::is_directory(contents.path.parent_path(), error))
    return workFileError(workFile, errors::pathNotFound, openForReadingStep, errorMeaning(errors::pathNotFound));
  return {};
}

// The state the next sync starts from, written after the work file: a state
// that says more than the file holds could make the next sync delete what
// the file never got. False, with a message, when it cannot be written.
bool keepState(const sync::PrivateFolder& folder, const std::string& stateName, const sync::StateReading& reading,
               bool forgotPairs, const std::string& collection, const sync::ServerView& view, bool wrote,
               sync::SyncOutcome& outcome, Context& context) {
  const sync::SyncState& state = reading.state;
  sync::SyncState next;
  next.generation = state.generation;
  next.collection = collection;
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
  next.syncToken = wrote ? std::string() : complete ? view.syncToken : state.syncToken;
  next.ctag = wrote ? std::string() : complete ? view.ctag : state.ctag;
  next.pairs = std::move(outcome.pairs);
  // A damaged state is replaced even when nothing changed, as is one that
  // named hrefs outside the collection.
  if (!forgotPairs && next.pairs == state.pairs && next.syncToken == state.syncToken && next.ctag == state.ctag &&
      next.collection == state.collection && reading.kind != sync::StateReading::Kind::lost)
    return true;
  if (int code = sync::writeState(folder, stateName, next)) {
    context.err << name << ": " << (folder.path() / stateName).string() << ": error " << code
                << ": the state of this sync cannot be written; the next sync pairs entries and to-dos by what "
                   "identifies them\n";
    return false;
  }
  return true;
}

// What one sync works with once the collection is listed.
struct Listed {
  const Request& request;
  Context& context;
  WorkFileChange& change;
  const sync::PrivateFolder& stateFolder;
  const std::string& stateName;
  const sync::StateReading& stateReading;
  const sync::IcalMapping& mapping;
  CalendarCollection& collection;
  sync::ServerView& view;
  bool forgotPairs;
};

// Pairs the entries with the listed to-dos, carries the plan out, then writes
// the work file and, after it, the state.
int planAndCarryOut(const Listed& listed) {
  const auto& [request, context, change, stateFolder, stateName, stateReading, mapping, collection, view,
               forgotPairs] = listed;
  auto fail = [&context](const std::string& message) {
    context.err << name << ": " << message << '\n';
    return exitStatus::nothingDone;
  };
  const WorkFileContents& contents = change.contents();
  const std::string fileName = contents.path.filename().string();
  const sync::SyncState& state = stateReading.state;
  const std::vector<sync::EntryView> entryViews = sync::entryViews(contents.entries, mapping);
  const sync::Plan plan = sync::planSync(entryViews, sync::todoViews(view.todos), state.pairs, keepOf(request.keep));
  reportNoState(stateReading, stateFolder, plan, !entryViews.empty(), !view.todos.empty(), fileName, request.source,
                context);
  if (!request.acceptEmpty)
    if (std::string stop = sync::safetyStop(plan, state, view, entryViews, fileName, request.source); !stop.empty())
      return fail(stop);
  if (ServerOutcome outcome = sync::fetchForUpdates(collection, plan, view.todos); !outcome.ok())
    return fail(caldav::serverProblem(request.source, outcome));

  Progress progress{"sent"};
  sync::CollectionStore store(collection);
  sync::SyncOutcome outcome = sync::carryOut(plan, contents.entries, view.todos, state.pairs, store, mapping,
                                             [&progress](int done, int total) { progress(done, total); });
  progress.clear();
  for (const std::string& failure : outcome.failures) context.err << name << ": " << fileName << ": " << failure << '\n';
  if (interrupted()) context.err << name << ": interrupted; what was not done is left for the next sync\n";

  // The work file first, the state after it.
  if (outcome.entriesChanged) {
    int location = 0;
    if (int code = change.save(outcome.entries, location))
      return fail(workFileError(fileName, code, location, errorMeaning(code)) +
                  " The work file is as it was; the next sync takes up the rest.");
  }
  int status = outcome.failures.empty() && view.problems.empty() ? exitStatus::done : exitStatus::someFailed;
  if (!keepState(stateFolder, stateName, stateReading, forgotPairs, collection.url(), view, store.wrote, outcome,
                 context))
    status = exitStatus::someFailed;
  context.out << sync::summaryLine(fileName, outcome.counts) << '\n';
  return status;
}

// What the state holds of another collection is forgotten; true when pairs
// of this one were. Another collection than the last sync's (found anew from
// the server's address) is synced as a first time: the state's items are the
// other's. A pair whose href lies outside the collection (a listing of an
// older version took it from a server) is forgotten: nothing is sent there.
bool forgetOtherCollections(sync::StateReading& stateReading, const CalendarCollection& collection) {
  sync::SyncState& state = stateReading.state;
  if (!state.collection.empty() && state.collection != collection.url()) {
    const unsigned long long generation = state.generation;
    state = sync::SyncState{};
    state.generation = generation;
  }
  return std::erase_if(state.pairs, [&collection](const sync::PairRecord& record) {
           return !collection.holds(record.href);
         }) > 0;
}

}  // namespace

int runCalendarSync(const Request& request, Context& context) {
  auto fail = [&](const std::string& message) {
    context.err << name << ": " << message << '\n';
    return exitStatus::nothingDone;
  };

  const SyncLibraries libraries;
  if (std::string missing = libraries.missing(); !missing.empty()) return fail(missing);

  // The work file, held until it is written: another copy that holds it
  // makes this sync wait for nothing and do nothing. A name that names no
  // file yet is a new work file, as on a second machine's first sync.
  const std::string workFile = workFileNameFor(request.file);
  WorkFileChange change(workFile);
  if (std::string problem = workFileProblem(workFile, change); !problem.empty()) return fail(problem);
  const WorkFileContents& contents = change.contents();
  const std::string fileName = contents.path.filename().string();

  sync::PrivateFolder stateFolder;
  const std::string stateName = sync::stateNameFor(contents.path, request.source);
  sync::StateReading stateReading;
  if (std::string problem = openState(stateFolder, stateName, stateReading, context); !problem.empty())
    return fail(problem);
  const sync::SyncState& state = stateReading.state;

  const SyncSignals signals;
  if (std::string problem = checkLoginFile(request.source, context); !problem.empty()) return fail(problem);
  HttpSession http(*libraries.curl, interrupted);
  const sync::IcalMapping mapping(*libraries.ical, context.now);

  CollectionFacts facts;
  int chosenStatus = exitStatus::nothingDone;
  std::optional<CalendarCollection> chosen =
      chooseCollection(http, *libraries.xml, request, state.collection, facts, context, chosenStatus);
  if (!chosen) return chosenStatus;
  CalendarCollection& collection = *chosen;
  const bool forgotPairs = forgetOtherCollections(stateReading, collection);

  sync::ServerView view;
  Progress fetching{"fetched"};
  const ServerOutcome listed = sync::viewServer(collection, facts, state, mapping, view,
                                                [&fetching](int done, int total) { fetching(done, total); });
  fetching.clear();
  if (!listed.ok()) return fail(caldav::serverProblem(request.source, listed));
  for (const std::string& problem : view.problems)
    context.err << name << ": " << collection.url() << ": " << problem << '\n';

  // Nothing new on either side: the server as the last sync left it and
  // every entry as it was then. Nothing is read or mapped.
  // The state takes the new token, if any.
  if (view.unchanged && !forgotPairs && view.problems.empty() && sync::unchangedSince(contents.entries, state.pairs)) {
    sync::SyncOutcome nothing;
    nothing.pairs = state.pairs;
    const bool kept = keepState(stateFolder, stateName, stateReading, false, collection.url(), view, false, nothing,
                                context);
    context.out << sync::summaryLine(fileName, nothing.counts) << '\n';
    return kept ? exitStatus::done : exitStatus::someFailed;
  }

  return planAndCarryOut(Listed{request, context, change, stateFolder, stateName, stateReading, mapping, collection,
                                view, forgotPairs});
}

}  // namespace piptub::commandline
