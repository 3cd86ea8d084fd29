/*
 * Turns calls on one calendar collection into WebDAV and CalDAV requests and sorts each answer
 * into done, conflict, refused or transport failure. The constructor splits the URL into the
 * origin and path against which hrefs are later checked; facts() may then change the path to the
 * server's own spelling, so it belongs before hrefFor() when new items are to match the server's
 * listings. Listings and fetches share one routine that drops the collection itself and sets
 * foreign hrefs apart. Reads and writes of single items first check that the href is a member, and
 * writes over an existing item also need its version tag.
 */
#include "caldav/CalendarCollection.h"

#include <cctype>

#include "caldav/MemberHref.h"

namespace piptub::caldav {
namespace {

const std::string xmlContent = "Content-Type: application/xml; charset=utf-8";

const std::string factsBody =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">)"
    R"(<d:prop><d:resourcetype/><c:supported-calendar-component-set/><d:sync-token/><cs:getctag/></d:prop>)"
    R"(</d:propfind>)";

const std::string todoTagsBody =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
    R"(<d:prop><d:getetag/></d:prop>)"
    R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VTODO"/></c:comp-filter></c:filter>)"
    R"(</c:calendar-query>)";

// The resource type and content type are asked for along with the tag because listing() needs them
// to leave out subcollections and events, which this plain listing does not filter on the server.
const std::string memberTagsBody =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:"><d:prop><d:resourcetype/><d:getetag/><d:getcontenttype/></d:prop></d:propfind>)";

std::string multigetBody(const std::vector<std::string>& hrefs) {
  std::string body = R"(<?xml version="1.0" encoding="utf-8"?>)"
                     R"(<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                     R"(<d:prop><d:getetag/><c:calendar-data/></d:prop>)";
  // An href may hold an ampersand, which unescaped would make the request body malformed XML.
  for (const std::string& href : hrefs) body += "<d:href>" + davxml::escapedXml(href) + "</d:href>";
  return body + "</c:calendar-multiget>";
}

// Whether a member's content type names a kind of item other than to-dos
// ("text/calendar; component=vevent"), as some servers tell in a listing.
bool namesOtherComponent(const std::optional<std::string>& contentType) {
  // A missing type, or one without a component parameter, proves nothing, so the member is kept.
  if (!contentType) return false;
  std::string type;
  // Blanks and quotes are dropped and letters lowered so that one search covers the spellings in
  // use: "text/calendar; component=VEVENT" becomes "text/calendar;component=vevent".
  for (char c : *contentType)
    if (c != ' ' && c != '"') type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = type.find("component=");
  if (at == std::string::npos) return false;
  // "component=" is 10 characters long. In the example above it is found at 14, so the five
  // characters from 24 on, "veven", are compared with "vtodo" and the member counts as another
  // kind.
  return type.compare(at + 10, 5, "vtodo") != 0;
}

// An href that names no member of the collection: nothing goes out for it.
ServerOutcome outsideCollection(const std::string& href) {
  // The status stays 0, since no request went out.
  ServerOutcome outcome;
  outcome.kind = ServerOutcome::Kind::refused;
  outcome.problem = href + " is not inside the collection, so nothing is sent there";
  return outcome;
}

}  // namespace

ServerOutcome outcomeOf(const HttpAnswer& answer) {
  ServerOutcome outcome;
  outcome.status = answer.status;
  outcome.failure = answer.failure;
  outcome.location = answer.location;
  // The transfer's failure is looked at before the status, because without a complete answer the
  // status says nothing about what the server did.
  if (answer.failure != HttpAnswer::Failure::none) {
    outcome.kind = ServerOutcome::Kind::transport;
    outcome.problem = answer.problem;
  } else if (answer.status / 100 == 2) {
    outcome.kind = ServerOutcome::Kind::done;
  } else {
    // Only 412 means that the version condition failed. A redirect also lands here as refused,
    // with its target left in location for a caller that wants to follow it.
    outcome.kind = answer.status == 412 ? ServerOutcome::Kind::conflict : ServerOutcome::Kind::refused;
    outcome.problem = "the server answered " + std::to_string(answer.status);
  }
  return outcome;
}

CalendarCollection::CalendarCollection(HttpSession& http, const XmlLibrary& xml, std::string url)
    : http_(http), xml_(xml), url_(std::move(url)) {
  // The closing slash comes first: the search for the path's slash below then finds one even when
  // the URL is only a scheme and a host.
  if (url_.empty() || url_.back() != '/') url_ += '/';
  const auto scheme = url_.find("://");
  // Skipping the three characters of "://" keeps its slashes from being taken for the path's:
  // after "https" the mark is at 5, so the search starts at 8.
  const auto slash = scheme == std::string::npos ? std::string::npos : url_.find('/', scheme + 3);
  origin_ = slash == std::string::npos ? url_ : url_.substr(0, slash);
  path_ = pathOnServer(origin_, "/", slash == std::string::npos ? "/" : url_.substr(slash)).value_or("/");
  if (path_.back() != '/') path_ += '/';
}

// The URL is built from the href that memberHref gives back, not from the caller's text. An empty
// result means "no member", and the request methods test for it before sending.
std::string CalendarCollection::urlOf(const std::string& href) const {
  const std::optional<std::string> member = memberHref(origin_, path_, href);
  return member ? origin_ + *member : std::string();
}

// The name is appended as it stands, without escaping, so it must already be fit for a URL path.
std::string CalendarCollection::hrefFor(const std::string& name) const { return path_ + name; }

ServerOutcome CalendarCollection::facts(CollectionFacts& facts) {
  const HttpAnswer answer = http_.request("PROPFIND", url_, {xmlContent, "Depth: 0"}, factsBody);
  ServerOutcome outcome = outcomeOf(answer);
  if (!outcome.ok()) return outcome;
  const auto multistatus = readMultistatus(xml_, answer.body);
  // With depth 0 the answer is about the collection alone, so the first response is the one
  // wanted; the check for an empty list makes front() valid.
  if (!multistatus || multistatus->responses.empty()) {
    outcome.kind = ServerOutcome::Kind::refused;
    outcome.problem = "the server's answer to PROPFIND is no WebDAV multistatus";
    return outcome;
  }
  const DavResponse& self = multistatus->responses.front();
  // New items go under the collection's path as the server spells it (a
  // user "me@example.org" may come back as "me%40example.org"), so that
  // their hrefs are the ones the server's listings give; a spelling that
  // names another path is not taken.
  if (std::optional<std::string> path = pathOnServer(origin_, path_, self.href)) {
    if (path->back() != '/') *path += '/';
    if (samePath(*path, path_)) path_ = *path;
  }
  facts.isCalendar = self.isCalendar;
  // A server that names no component set has stated no limit, so to-dos are taken as allowed.
  facts.holdsTodos = self.holdsTodos.value_or(true);
  facts.syncToken = self.syncToken.value_or("");
  facts.ctag = self.ctag.value_or("");
  return outcome;
}

// Adds to the listing without clearing it; the callers hand in an empty one.
ServerOutcome CalendarCollection::listing(std::string_view method, const std::string& body,
                                          CollectionListing& listing) {
  const HttpAnswer answer = http_.request(method, url_, {xmlContent, "Depth: 1"}, body);
  ServerOutcome outcome = outcomeOf(answer);
  if (!outcome.ok()) return outcome;
  const auto multistatus = readMultistatus(xml_, answer.body);
  if (!multistatus) {
    outcome.kind = ServerOutcome::Kind::refused;
    outcome.problem = "the server's answer to " + std::string(method) + " is no WebDAV multistatus";
    return outcome;
  }
  for (const DavResponse& response : multistatus->responses) {
    const std::optional<std::string> path = pathOnServer(origin_, path_, response.href);
    // Some servers name the collection without its closing slash, so "/cal/me" is also compared as
    // "/cal/me/". Without this the collection would end up among the items or the outside hrefs.
    if (path && (samePath(*path, path_) || samePath(*path + "/", path_))) continue;  // the collection itself
    const std::optional<std::string> member = memberHref(origin_, path_, response.href);
    if (!member) {
      listing.outside.push_back(response.href);
      continue;
    }
    if (response.isCollection || namesOtherComponent(response.contentType)) continue;
    CollectionItem item;
    item.href = *member;
    // The member's own status is passed on unjudged: the request as a whole may succeed while
    // single members come back as 404, so callers must look at each item.
    item.status = response.status;
    item.etag = response.etag.value_or("");
    item.data = response.calendarData;
    listing.items.push_back(std::move(item));
  }
  return outcome;
}

ServerOutcome CalendarCollection::todoTags(CollectionListing& found) {
  found = CollectionListing{};
  ServerOutcome outcome = listing("REPORT", todoTagsBody, found);
  // Without an answer a second request has little point, so a transport failure is returned at
  // once. Any other failure is taken as the query not being supported, and the outcome of the
  // PROPFIND replaces it.
  if (outcome.ok() || outcome.kind == ServerOutcome::Kind::transport) return outcome;
  found = CollectionListing{};
  return listing("PROPFIND", memberTagsBody, found);
}

ServerOutcome CalendarCollection::fetch(const std::vector<std::string>& hrefs, CollectionListing& found) {
  found = CollectionListing{};
  // All hrefs are checked before anything is sent: one that is no member refuses the whole batch.
  for (const std::string& href : hrefs)
    if (urlOf(href).empty()) return outsideCollection(href);
  return listing("REPORT", multigetBody(hrefs), found);
}

ServerOutcome CalendarCollection::get(const std::string& href, std::string& data, std::string& etag) {
  if (urlOf(href).empty()) return outsideCollection(href);
  const HttpAnswer answer = http_.request("GET", urlOf(href), {"Accept: text/calendar"});
  ServerOutcome outcome = outcomeOf(answer);
  // On failure the caller's data and tag keep their old values.
  if (outcome.ok()) {
    data = answer.body;
    etag = answer.etag;
  }
  return outcome;
}

ServerOutcome CalendarCollection::create(const std::string& href, const std::string& data, std::string& etag) {
  if (urlOf(href).empty()) return outsideCollection(href);
  // "If-None-Match: *" makes the server refuse the PUT when anything exists under the href, which
  // comes back as a conflict.
  const HttpAnswer answer = http_.request(
      "PUT", urlOf(href), {"Content-Type: text/calendar; charset=utf-8", "If-None-Match: *"}, data);
  ServerOutcome outcome = outcomeOf(answer);
  if (outcome.ok()) etag = answer.etag;
  return outcome;
}

namespace {

// A write over an item the server gave no version tag for is not made:
// libcurl sends no header of an empty value, so it would go out without
// If-Match and could overwrite another client's change unseen.
ServerOutcome untagged() {
  ServerOutcome outcome;
  outcome.kind = ServerOutcome::Kind::refused;
  outcome.problem = "the server gave no version tag (ETag) for it, so it is not written over";
  return outcome;
}

}  // namespace

ServerOutcome CalendarCollection::replace(const std::string& href, const std::string& data, std::string& etag) {
  if (urlOf(href).empty()) return outsideCollection(href);
  if (etag.empty()) return untagged();
  const HttpAnswer answer = http_.request(
      "PUT", urlOf(href), {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + etag}, data);
  ServerOutcome outcome = outcomeOf(answer);
  // The tag may come back empty after a successful write. The next replace() or remove() with it
  // is then refused by untagged() until a listing or a get() supplies a new one. After a conflict
  // the old tag stays.
  if (outcome.ok()) etag = answer.etag;
  return outcome;
}

ServerOutcome CalendarCollection::remove(const std::string& href, const std::string& etag) {
  if (urlOf(href).empty()) return outsideCollection(href);
  if (etag.empty()) return untagged();
  const HttpAnswer answer = http_.request("DELETE", urlOf(href), {"If-Match: " + etag});
  ServerOutcome outcome = outcomeOf(answer);
  // The item is gone either way, so 404 is the wanted end state. The status and problem text still
  // tell of the 404, so callers should go by ok(). The failure check keeps a broken transfer from
  // being turned into success.
  if (answer.failure == HttpAnswer::Failure::none && answer.status == 404) outcome.kind = ServerOutcome::Kind::done;
  return outcome;
}

}  // namespace piptub::caldav
