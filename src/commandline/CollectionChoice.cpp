#include "commandline/CollectionChoice.h"

#include <algorithm>

#include "caldav/CollectionDiscovery.h"
#include "caldav/CurlLibrary.h"
#include "caldav/ServerProblem.h"
#include "caldav/XmlLibrary.h"
#include "commandline/LoginCheck.h"
#include "commandline/Messages.h"

namespace piptub::commandline {
namespace {

using caldav::CalendarCollection;
using caldav::CalendarHome;
using caldav::CollectionDiscovery;
using caldav::CollectionFacts;
using caldav::CurlLibrary;
using caldav::FoundCalendar;
using caldav::HttpSession;
using caldav::ServerOutcome;
using caldav::WebAddress;
using caldav::WebAddresses;
using caldav::XmlLibrary;
using caldav::serverProblem;
constexpr int nothingDone = exitStatus::nothingDone;
constexpr const char* name = piptubName;

std::string withSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

// A display name as one field of a line: the server's control characters
// (a tab, a line end) cannot break the line; a collection without one is
// called by the last part of its path.
std::string shownName(const FoundCalendar& calendar) {
  std::string shown = calendar.displayName;
  if (shown.empty()) {
    std::string path = calendar.url.substr(0, calendar.url.size() - 1);
    shown = path.substr(path.rfind('/') + 1);
  }
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return shown;
}

std::vector<FoundCalendar> forTodos(const CalendarHome& home) {
  std::vector<FoundCalendar> found;
  for (const FoundCalendar& calendar : home.calendars)
    if (calendar.holdsTodos) found.push_back(calendar);
  std::sort(found.begin(), found.end(), [](const FoundCalendar& a, const FoundCalendar& b) {
    return std::pair(shownName(a), a.url) < std::pair(shownName(b), b.url);
  });
  return found;
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the home holds besides, for a message that finds no collection for to-dos.
std::string othersText(const CalendarHome& home) {
  const std::size_t others = home.calendars.size() - forTodos(home).size();
  if (others == 0) return {};
  return " (" + plural(others, "calendar holds", "calendars hold") + " only other kinds of item)";
}

// The user's calendar home and what it holds, found from `start`.
bool findCalendars(CollectionDiscovery& discovery, const std::string& start, CalendarHome& home, Context& context) {
  std::string homeUrl;
  ServerOutcome outcome = discovery.findHome(start, homeUrl);
  if (outcome.ok()) outcome = discovery.listHome(homeUrl, home);
  if (outcome.ok()) return true;
  context.err << name << ": " << serverProblem(start, outcome) << '\n';
  return false;
}

// Says what went wrong with a request to `url`; no collection.
std::optional<CalendarCollection> failed(const std::string& url, const ServerOutcome& outcome, Context& context) {
  context.err << name << ": " << serverProblem(url, outcome) << '\n';
  return std::nullopt;
}

// How the search for the collection goes on after a step.
enum class Next { found, goOn, stop };

// The collection a sync from this URL used before: a sync from a timer
// costs what a sync with the collection's own URL costs.
Next tryRemembered(std::optional<CalendarCollection>& collection, HttpSession& http, const XmlLibrary& xml,
                   const std::string& start, const std::string& remembered, CollectionFacts& facts,
                   Context& context) {
  collection.emplace(http, xml, remembered);
  const ServerOutcome outcome = collection->facts(facts);
  if (outcome.ok() && facts.isCalendar && facts.holdsTodos) return Next::found;
  collection.reset();
  if (outcome.kind == ServerOutcome::Kind::transport || outcome.status == 401 || outcome.status == 403) {
    failed(remembered, outcome, context);
    return Next::stop;
  }
  context.err << name << ": " << remembered << ", which the last sync from " << start
              << " used, is no calendar collection for to-dos any more; looking for one again\n";
  return Next::goOn;
}

// The URL itself, when it is a calendar collection (the server's root
// hardly ever is one).
Next tryGiven(std::optional<CalendarCollection>& collection, HttpSession& http, const XmlLibrary& xml,
              const std::string& start, CollectionFacts& facts, Context& context) {
  collection.emplace(http, xml, start);
  const ServerOutcome outcome = collection->facts(facts);
  if (outcome.ok() && facts.isCalendar && facts.holdsTodos) return Next::found;
  collection.reset();
  if (!outcome.ok()) {
    failed(start, outcome, context);
    return Next::stop;
  }
  if (facts.isCalendar) {
    context.err << name << ": " << start << ": this calendar holds no to-dos (only other kinds of item)\n";
    return Next::stop;
  }
  return Next::goOn;
}

// The URL of the calendar called `makeName` in the home, made when there
// is none; empty, with a message, when there are several or it holds no to-dos.
std::string namedCalendar(CollectionDiscovery& discovery, const CalendarHome& home, const std::string& start,
                          const std::string& makeName, Context& context) {
  std::vector<FoundCalendar> named;
  // A calendar without a display name goes by the last part of its path,
  // as the lists show it.
  for (const FoundCalendar& calendar : home.calendars)
    if (calendar.displayName.empty() ? shownName(calendar) == makeName : calendar.displayName == makeName)
      named.push_back(calendar);
  if (named.size() > 1) {
    for (const FoundCalendar& calendar : named) context.out << shownName(calendar) << '\t' << calendar.url << '\n';
    context.err << name << ": " << start << ": " << named.size() << " calendars are named \"" << makeName
                << "\"; nothing was done. Sync with the URL of one of them (listed on the standard output)\n";
    return {};
  }
  if (named.size() == 1 && !named.front().holdsTodos) {
    context.err << name << ": " << start << ": the calendar \"" << makeName << "\" (" << named.front().url
                << ") holds only other kinds of item than to-dos; nothing was done\n";
    return {};
  }
  if (named.size() == 1) return named.front().url;
  std::string made;
  if (ServerOutcome outcome = discovery.make(home, makeName, made); !outcome.ok()) {
    failed(home.url, outcome, context);
    return {};
  }
  context.err << name << ": made the calendar \"" << makeName << "\" for to-dos: " << made << '\n';
  return made;
}

// The URL of the one calendar for to-dos in the home; empty, with a
// message (and the list on the output stream), when there are none or several.
std::string onlyTodoCalendar(const CalendarHome& home, const std::string& start, Context& context) {
  const std::vector<FoundCalendar> todoCalendars = forTodos(home);
  if (todoCalendars.empty()) {
    context.err << name << ": " << start << ": the calendar home " << home.url
                << " has no calendar for to-dos" << othersText(home)
                << "; nothing was done. --sync-make NAME makes one: piptub --sync " << start << " --sync-make NAME\n";
    return {};
  }
  if (todoCalendars.size() > 1) {
    for (const FoundCalendar& calendar : todoCalendars)
      context.out << shownName(calendar) << '\t' << calendar.url << '\n';
    context.err << name << ": " << start << ": " << todoCalendars.size()
                << " calendars hold to-dos; nothing was done. Sync with the URL of one of them (listed on the "
                   "standard output)\n";
    return {};
  }
  context.err << name << ": syncing with \"" << shownName(todoCalendars.front()) << "\": "
              << todoCalendars.front().url << '\n';
  return todoCalendars.front().url;
}

}  // namespace

std::optional<CalendarCollection> chooseCollection(HttpSession& http, const XmlLibrary& xml, const Request& request,
                                                   const std::string& remembered, CollectionFacts& facts,
                                                   Context& context, int& status) {
  status = nothingDone;
  const std::string& start = request.source;
  std::optional<CalendarCollection> collection;
  // --sync-make always looks in the home, so that a new NAME is honoured.
  if (!remembered.empty() && request.makeName.empty() && withSlash(remembered) != withSlash(start))
    if (Next next = tryRemembered(collection, http, xml, start, remembered, facts, context); next != Next::goOn)
      return collection;

  const std::unique_ptr<WebAddresses> addresses = WebAddresses::load();
  if (!addresses) {
    context.err << name << ": libcurl (" << CurlLibrary::name << ") has no URL parser (curl_url)\n";
    return std::nullopt;
  }
  const std::optional<WebAddress> startAddress = addresses->resolve(start);
  if (!startAddress) {
    context.err << name << ": " << start << ": the URL cannot be read\n";
    return std::nullopt;
  }
  if (request.makeName.empty() && startAddress->path != "/")
    if (Next next = tryGiven(collection, http, xml, start, facts, context); next != Next::goOn) return collection;

  CollectionDiscovery discovery(http, xml, *addresses);
  CalendarHome home;
  if (!findCalendars(discovery, start, home, context)) return std::nullopt;
  const std::string chosen = request.makeName.empty()
                                 ? onlyTodoCalendar(home, start, context)
                                 : namedCalendar(discovery, home, start, request.makeName, context);
  if (chosen.empty()) return std::nullopt;
  collection.emplace(http, xml, chosen);
  if (ServerOutcome outcome = collection->facts(facts); !outcome.ok()) return failed(chosen, outcome, context);
  if (!facts.isCalendar || !facts.holdsTodos) {
    context.err << name << ": " << chosen << ": this is not a calendar collection for to-dos\n";
    return std::nullopt;
  }
  return collection;
}

int listTodoCollections(const Request& request, Context& context) {
  const std::unique_ptr<CurlLibrary> curl = CurlLibrary::load();
  const std::unique_ptr<XmlLibrary> xml = XmlLibrary::load();
  const std::unique_ptr<WebAddresses> addresses = curl ? WebAddresses::load() : nullptr;
  if (!curl || !addresses) {
    context.err << name << ": " << missingLibrary("--sync-list", "libcurl", CurlLibrary::name, "libcurl4") << '\n';
    return nothingDone;
  }
  if (!xml) {
    context.err << name << ": " << missingLibrary("--sync-list", "libxml2", XmlLibrary::name, "libxml2") << '\n';
    return nothingDone;
  }
  if (std::string problem = checkLoginFile(request.source, context); !problem.empty()) {
    context.err << name << ": " << problem << '\n';
    return nothingDone;
  }
  HttpSession http(*curl, nullptr);
  CollectionDiscovery discovery(http, *xml, *addresses);
  CalendarHome home;
  if (!findCalendars(discovery, request.source, home, context)) return nothingDone;
  const std::vector<FoundCalendar> todoCalendars = forTodos(home);
  for (const FoundCalendar& calendar : todoCalendars) {
    int count = 0;
    if (ServerOutcome outcome = discovery.countTodos(calendar.url, count); !outcome.ok()) {
      context.err << name << ": " << serverProblem(calendar.url, outcome) << '\n';
      return nothingDone;
    }
    context.out << shownName(calendar) << '\t' << calendar.url << '\t'
                << plural(static_cast<std::size_t>(count), "to-do", "to-dos") << '\n';
  }
  if (todoCalendars.empty())
    context.err << name << ": " << request.source << ": the calendar home " << home.url
                << " has no calendar for to-dos" << othersText(home)
                << "; --sync-make NAME makes one: piptub --sync " << request.source << " --sync-make NAME\n";
  return exitStatus::done;
}

}  // namespace piptub::commandline
