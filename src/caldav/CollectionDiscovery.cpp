/*
 * Finds a user's calendar home from a start URL, lists the calendars in it, makes a new one for
 * to-dos and counts the to-dos of one. The search asks the given URL and the well-known CalDAV
 * address in turn, going through the user's principal where no home is named directly. Its
 * PROPFINDs follow redirects by hand, and only on the start address's server. That address is
 * remembered by findHome(), so findHome() comes before listHome() on the same object; the listing
 * then gives make() the home and the names already taken.
 */
#include "caldav/CollectionDiscovery.h"

#include <algorithm>

#include "caldav/DiscoveryXml.h"

namespace piptub::caldav {
namespace {

const std::string xmlContent = "Content-Type: application/xml; charset=utf-8";

// How many redirects one request may go through.
constexpr int mostRedirects = 5;

// A refusal of the discovery's own (no HTTP status): it stops the search.
ServerOutcome refusal(std::string problem) {
  ServerOutcome outcome;
  outcome.kind = ServerOutcome::Kind::refused;
  outcome.problem = std::move(problem);
  return outcome;
}

// What ends the search for the home at once: no answer, a refused login, or
// a refusal of the discovery's own. Anything else (a 404, a 405, an answer
// without the properties) sends it to the next place to ask.
bool endsTheSearch(const ServerOutcome& outcome) {
  // Status 0 marks a refusal built by refusal(), since one the server gave carries its HTTP
  // status. So a redirect to another server stops the search, while a 404 lets it go on.
  return outcome.kind == ServerOutcome::Kind::transport || outcome.status == 401 ||
         (outcome.kind == ServerOutcome::Kind::refused && outcome.status == 0);
}

std::string withSlash(std::string text) {
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool isRedirect(long status) {
  // Other 3xx codes, such as 304, do not send the client to a new address and stay plain refusals.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

CollectionDiscovery::CollectionDiscovery(HttpSession& http, const XmlLibrary& xml, const WebAddresses& addresses)
    : http_(http), xml_(xml), addresses_(addresses) {}

// The url is changed as redirects are followed and ends as the address that answered, so callers
// must resolve the hrefs of the answer against it and not against what they passed in. Both the
// answer and the outcome are to be read, since a refusal made here shows only in the outcome.
HttpAnswer CollectionDiscovery::propfind(std::string& url, const std::string& depth, const std::string& body,
                                         ServerOutcome& outcome) {
  for (int redirects = 0;; ++redirects) {
    HttpAnswer answer = http_.request("PROPFIND", url, {xmlContent, "Depth: " + depth}, body);
    outcome = outcomeOf(answer);
    // A redirect without a location cannot be followed; it is returned as a refusal with its
    // status, which does not end the search.
    if (answer.failure != HttpAnswer::Failure::none || !isRedirect(answer.status) || answer.location.empty())
      return answer;
    // Counted after the request: five redirects are followed, so at most six requests go out, and
    // a sixth redirect is refused.
    if (redirects == mostRedirects) {
      outcome = refusal("the server redirects more than " + std::to_string(mostRedirects) + " times");
      return answer;
    }
    const std::optional<WebAddress> from = addresses_.resolve(url);
    // A location may be relative, so it is resolved against the address that sent it.
    const std::optional<WebAddress> to = addresses_.resolve(url, answer.location);
    if (!from || !to) {
      outcome = refusal("the server redirects to an address that cannot be read: " + answer.location);
      return answer;
    }
    // The target must fit both the start and the address just left, so that no single step of a
    // chain escapes the rule by being compared with only one of them.
    if (!sameServer(start_, *to) || !sameServer(*from, *to)) {
      outcome = refusal("the server redirects to " + to->url +
                        ", which is not followed: only redirects on the same host are, and from http to https");
      return answer;
    }
    // The next round repeats the same PROPFIND with its body, after a 303 as well.
    url = to->url;
  }
}

// Fills in either the home or the principal, the home having precedence. A successful outcome with
// both empty means that the resource named neither. The url is taken by value because propfind()
// moves it along.
ServerOutcome CollectionDiscovery::askForHome(std::string url, std::string& principal, std::string& home) {
  ServerOutcome outcome;
  const HttpAnswer answer = propfind(url, "0", homeQuestion(), outcome);
  if (!outcome.ok()) return outcome;
  const auto resources = readDiscoveryAnswer(xml_, answer.body);
  if (!resources || resources->empty()) {
    // Not a WebDAV resource (a web page, say): the next place is asked.
    outcome.kind = ServerOutcome::Kind::refused;
    // The outcome keeps the server's status, 207 for example, and is not made with refusal(): with
    // status 0 it would end the search.
    outcome.problem = "the server's answer to PROPFIND is no WebDAV multistatus";
    return outcome;
  }
  const DiscoveredResource& self = resources->front();
  // Resolves an href the server named and stores it, with a closing slash, only when it lies on
  // the start's server; otherwise found stays untouched and the refusal says why.
  auto onServer = [&](const std::string& href, const char* what, std::string& found) {
    const std::optional<WebAddress> address = addresses_.resolve(url, href);
    if (!address)
      return refusal(std::string("the server names its ") + what + " at an address that cannot be read: " + href);
    if (!sameServer(start_, *address))
      return refusal(std::string("the server names its ") + what + " on another server: " + address->url +
                     "; sync with a URL on that server");
    found = withSlash(address->url);
    return ServerOutcome{};
  };
  // A calendar-home-set may name several homes: the first on this server is
  // the one; one on another server is refused only when there is no other.
  for (const std::string& href : self.calendarHomes)
    if (const std::optional<WebAddress> address = addresses_.resolve(url, href); address && sameServer(start_, *address))
      return onServer(href, "calendar home", home);
  // Reached with homes only when none of them is on this server, so this call gives the refusal,
  // worded for the first of them.
  if (!self.calendarHomes.empty()) return onServer(self.calendarHomes.front(), "calendar home", home);
  if (self.principal && !self.principal->empty()) return onServer(*self.principal, "principal", principal);
  return outcome;
}

ServerOutcome CollectionDiscovery::findHome(const std::string& start, std::string& home) {
  const std::optional<WebAddress> address = addresses_.resolve(start);
  if (!address) return refusal("the URL cannot be read");
  // Set before the first request, because propfind() and askForHome() measure every address
  // against it.
  start_ = *address;
  const std::string wellKnown = addresses_.resolve(start_.url, "/.well-known/caldav")->url;
  // The server's own address is a web site's as often as not: its
  // well-known name for CalDAV comes first. Any other URL is the user's.
  const std::vector<std::string> places = start_.path == "/" ? std::vector<std::string>{wellKnown, start_.url}
                                                              : std::vector<std::string>{start_.url, wellKnown};
  std::string principalWithoutHome;
  for (const std::string& place : places) {
    std::string principal, found;
    // When the request fails without ending the search, both strings stay empty and the loop moves
    // on to the next place.
    ServerOutcome outcome = askForHome(place, principal, found);
    if (endsTheSearch(outcome)) return outcome;
    if (found.empty() && !principal.empty()) {
      principalWithoutHome = principal;
      std::string principalOfPrincipal;
      // One step only: a principal named by the principal is not followed, so the search cannot
      // run in circles.
      outcome = askForHome(principal, principalOfPrincipal, found);
      if (endsTheSearch(outcome)) return outcome;
    }
    if (!found.empty()) {
      home = found;
      return ServerOutcome{};
    }
  }
  // Tells a server that knows the user but names no home from one that names neither, since the
  // two call for different help.
  if (!principalWithoutHome.empty())
    return refusal("no calendar home found: the user's principal " + principalWithoutHome +
                   " names no calendar-home-set");
  return refusal("no calendar home found: the server names neither the user's principal (current-user-principal) "
                 "nor a calendar-home-set, here or at /.well-known/caldav");
}

ServerOutcome CollectionDiscovery::listHome(const std::string& home, CalendarHome& listing) {
  std::string url = home;
  ServerOutcome outcome;
  const HttpAnswer answer = propfind(url, "1", membersQuestion(), outcome);
  if (!outcome.ok()) return outcome;
  const auto resources = readDiscoveryAnswer(xml_, answer.body);
  const std::optional<WebAddress> homeAddress = addresses_.resolve(url);
  if (!resources || !homeAddress) return refusal("the server's answer to PROPFIND is no WebDAV multistatus");
  listing = CalendarHome{};
  listing.url = withSlash(homeAddress->url);
  // Taken from the address after redirects, as the hrefs below are.
  const std::string homePath = withSlash(homeAddress->path);
  for (const DiscoveredResource& resource : *resources) {
    const std::optional<WebAddress> address = addresses_.resolve(listing.url, resource.href);
    // Entries that cannot be read or lie on another host or port are passed over silently; one odd
    // entry does not spoil the listing.
    if (!address || address->host != homeAddress->host || address->port != homeAddress->port) continue;
    const std::string path = withSlash(address->path);
    // Both paths end in a slash, so "/cal/me2/" is not mistaken for something inside "/cal/me/".
    if (path == homePath || path.rfind(homePath, 0) != 0) continue;  // the home itself, or not in it
    // Noted before the calendar check: a member that is no calendar also occupies its name, and
    // make() must avoid it.
    listing.memberPaths.push_back(path);
    if (!resource.isCalendar) continue;
    listing.calendars.push_back(
        FoundCalendar{withSlash(address->url), resource.displayName.value_or(""), resource.holdsTodos.value_or(true)});
  }
  return outcome;
}

// The home should come fresh from listHome(), whose member paths keep the new name from clashing.
// Redirects are not followed here but come back as refused, and url is set only on success.
ServerOutcome CollectionDiscovery::make(const CalendarHome& home, const std::string& displayName, std::string& url) {
  const std::optional<WebAddress> homeAddress = addresses_.resolve(home.url);
  if (!homeAddress) return refusal("the calendar home's URL cannot be read");
  const std::string segment = newCollectionSegment(displayName, withSlash(homeAddress->path), home.memberPaths);
  const std::string target = withSlash(homeAddress->url) + segment + "/";
  const HttpAnswer answer = http_.request("MKCALENDAR", target, {xmlContent}, makeTodoCalendarBody(displayName));
  ServerOutcome outcome = outcomeOf(answer);
  if (outcome.ok()) url = target;
  return outcome;
}

ServerOutcome CollectionDiscovery::countTodos(const std::string& url, int& count) {
  // The sync's own listing of the to-dos' tags: the count is what a sync sees.
  CalendarCollection collection(http_, xml_, url);
  CollectionListing listing;
  ServerOutcome outcome = collection.todoTags(listing);
  if (!outcome.ok()) return outcome;
  // Members that the server listed with an error status of their own are left out. On failure
  // above, count keeps its old value.
  count = static_cast<int>(std::count_if(listing.items.begin(), listing.items.end(),
                                         [](const CollectionItem& item) { return item.status / 100 == 2; }));
  return outcome;
}

// Builds a plain ASCII path segment from a display name: "My  Tasks!" becomes "my-tasks", or
// "my-tasks-2" when the first is taken. The taken paths must end in a slash, as listHome() gives
// them, or no clash is seen.
std::string newCollectionSegment(const std::string& displayName, const std::string& homePath,
                                 const std::vector<std::string>& taken) {
  constexpr std::size_t longest = 40;
  std::string base;
  bool gap = false;
  for (const unsigned char c : displayName) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool capital = c >= 'A' && c <= 'Z';
    if (!letter && !capital) {
      // A run of other characters, including each byte of a UTF-8 letter, leaves one pending
      // hyphen. It is written only when a letter or digit follows, so the segment neither starts
      // nor ends with one.
      gap = !base.empty();
      continue;
    }
    // A pending hyphen counts too: at 39 characters a letter still fits, but a hyphen and a letter
    // would make 41, so the loop stops without leaving a trailing hyphen.
    if (base.size() + (gap ? 2 : 1) > longest) break;
    if (gap) base += '-';
    gap = false;
    base += capital ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  // A name without any ASCII letter or digit would give an empty segment, and so the path of the
  // home itself.
  if (base.empty()) base = "todos";
  std::string segment = base;
  // Numbers are added to the base, not to the last try, giving "-2" and then "-3". The suffix may
  // take the segment past 40 characters.
  for (int number = 2; std::find(taken.begin(), taken.end(), homePath + segment + "/") != taken.end(); ++number)
    segment = base + "-" + std::to_string(number);
  return segment;
}

}  // namespace piptub::caldav
