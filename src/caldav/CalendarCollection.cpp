#include "caldav/CalendarCollection.h"

namespace piptub::caldav {
namespace {

const std::string xmlContent = "Content-Type: application/xml; charset=utf-8";

const std::string factsBody =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">)"
    R"(<d:prop><d:resourcetype/><c:supported-calendar-component-set/><d:sync-token/><cs:getctag/></d:prop>)"
    R"(</d:propfind>)";

const std::string everythingBody =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
    R"(<d:prop><d:getetag/><c:calendar-data/></d:prop>)"
    R"(<c:filter><c:comp-filter name="VCALENDAR"><c:comp-filter name="VTODO"/></c:comp-filter></c:filter>)"
    R"(</c:calendar-query>)";

std::string escapedXml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string syncBody(const std::string& token) {
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         R"(<d:sync-collection xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
         "<d:sync-token>" + escapedXml(token) + "</d:sync-token><d:sync-level>1</d:sync-level>"
         R"(<d:prop><d:getetag/><c:calendar-data/></d:prop></d:sync-collection>)";
}

// The path part of an href the server may give as a whole URL.
std::string pathOf(const std::string& href) {
  const auto scheme = href.find("://");
  if (scheme == std::string::npos) return href;
  const auto slash = href.find('/', scheme + 3);
  return slash == std::string::npos ? "/" : href.substr(slash);
}

}  // namespace

ServerOutcome outcomeOf(const HttpAnswer& answer) {
  ServerOutcome outcome;
  outcome.status = answer.status;
  outcome.failure = answer.failure;
  outcome.location = answer.location;
  if (answer.failure != HttpAnswer::Failure::none) {
    outcome.kind = ServerOutcome::Kind::transport;
    outcome.problem = answer.problem;
  } else if (answer.status / 100 == 2) {
    outcome.kind = ServerOutcome::Kind::done;
  } else {
    outcome.kind = answer.status == 412 ? ServerOutcome::Kind::conflict : ServerOutcome::Kind::refused;
    outcome.problem = "the server answered " + std::to_string(answer.status);
  }
  return outcome;
}

CalendarCollection::CalendarCollection(HttpSession& http, const XmlLibrary& xml, std::string url)
    : http_(http), xml_(xml), url_(std::move(url)) {
  if (url_.empty() || url_.back() != '/') url_ += '/';
  const auto scheme = url_.find("://");
  const auto slash = scheme == std::string::npos ? std::string::npos : url_.find('/', scheme + 3);
  origin_ = slash == std::string::npos ? url_ : url_.substr(0, slash);
  path_ = slash == std::string::npos ? "/" : url_.substr(slash);
}

std::string CalendarCollection::urlOf(const std::string& href) const { return origin_ + pathOf(href); }

std::string CalendarCollection::hrefFor(const std::string& name) const { return path_ + name; }

ServerOutcome CalendarCollection::facts(CollectionFacts& facts) {
  const HttpAnswer answer = http_.request("PROPFIND", url_, {xmlContent, "Depth: 0"}, factsBody);
  ServerOutcome outcome = outcomeOf(answer);
  if (!outcome.ok()) return outcome;
  const auto multistatus = readMultistatus(xml_, answer.body);
  if (!multistatus || multistatus->responses.empty()) {
    outcome.kind = ServerOutcome::Kind::refused;
    outcome.problem = "the server's answer to PROPFIND is no WebDAV multistatus";
    return outcome;
  }
  const DavResponse& self = multistatus->responses.front();
  // New items go under the collection's path as the server spells it (a
  // user "me@example.org" may come back as "me%40example.org"), so that
  // their hrefs are the ones the server's listings give.
  if (std::string path = pathOf(self.href); !path.empty() && path.front() == '/') {
    if (path.back() != '/') path += '/';
    path_ = path;
  }
  facts.isCalendar = self.isCalendar;
  facts.holdsTodos = self.holdsTodos.value_or(true);
  facts.syncToken = self.syncToken.value_or("");
  facts.ctag = self.ctag.value_or("");
  return outcome;
}

ServerOutcome CalendarCollection::report(const std::string& body, CollectionListing& listing, bool changesOnly,
                                         HttpAnswer* answerOut) {
  HttpAnswer answer = http_.request("REPORT", url_, {xmlContent, "Depth: 1"}, body);
  ServerOutcome outcome = outcomeOf(answer);
  if (answerOut) *answerOut = answer;
  if (!outcome.ok()) return outcome;
  const auto multistatus = readMultistatus(xml_, answer.body);
  if (!multistatus) {
    outcome.kind = ServerOutcome::Kind::refused;
    outcome.problem = "the server's answer to REPORT is no WebDAV multistatus";
    return outcome;
  }
  listing = CollectionListing{};
  listing.changesOnly = changesOnly;
  listing.syncToken = multistatus->syncToken.value_or("");
  for (const DavResponse& response : multistatus->responses) {
    const std::string href = pathOf(response.href);
    if (href.empty() || href == path_ || href + "/" == path_) continue;  // the collection itself
    CollectionItem item;
    item.href = href;
    item.removed = response.status == 404;
    item.etag = response.etag.value_or("");
    item.data = response.calendarData;
    listing.items.push_back(std::move(item));
  }
  return outcome;
}

ServerOutcome CalendarCollection::everything(CollectionListing& listing) {
  return report(everythingBody, listing, false, nullptr);
}

ServerOutcome CalendarCollection::changesSince(const std::string& token, CollectionListing& listing,
                                               bool& tokenRefused) {
  HttpAnswer answer;
  ServerOutcome outcome = report(syncBody(token), listing, !token.empty(), &answer);
  tokenRefused = !token.empty() && (answer.status == 403 || answer.status == 409) &&
                 (namesInvalidSyncToken(xml_, answer.body) || answer.status == 409);
  return outcome;
}

ServerOutcome CalendarCollection::get(const std::string& href, std::string& data, std::string& etag) {
  const HttpAnswer answer = http_.request("GET", urlOf(href), {"Accept: text/calendar"});
  ServerOutcome outcome = outcomeOf(answer);
  if (outcome.ok()) {
    data = answer.body;
    etag = answer.etag;
  }
  return outcome;
}

ServerOutcome CalendarCollection::create(const std::string& href, const std::string& data, std::string& etag) {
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
  if (etag.empty()) return untagged();
  const HttpAnswer answer = http_.request(
      "PUT", urlOf(href), {"Content-Type: text/calendar; charset=utf-8", "If-Match: " + etag}, data);
  ServerOutcome outcome = outcomeOf(answer);
  if (outcome.ok()) etag = answer.etag;
  return outcome;
}

ServerOutcome CalendarCollection::remove(const std::string& href, const std::string& etag) {
  if (etag.empty()) return untagged();
  const HttpAnswer answer = http_.request("DELETE", urlOf(href), {"If-Match: " + etag});
  ServerOutcome outcome = outcomeOf(answer);
  if (answer.failure == HttpAnswer::Failure::none && answer.status == 404) outcome.kind = ServerOutcome::Kind::done;
  return outcome;
}

}  // namespace piptub::caldav
