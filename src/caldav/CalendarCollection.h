#pragma once

#include <optional>
#include <string>
#include <vector>

#include "caldav/DavXml.h"
#include "caldav/HttpSession.h"

namespace piptub::caldav {

// What a request to the collection came to: done, or why not.
struct ServerOutcome {
  enum class Kind {
    done,
    conflict,      // 412: the item is not (or no longer) the version named
    refused,       // any other HTTP status the server gave
    transport,     // no answer: see HttpAnswer::Failure
  };
  Kind kind = Kind::done;
  long status = 0;
  HttpAnswer::Failure failure = HttpAnswer::Failure::none;
  std::string problem;  // for people: the status or the transfer's failure
  std::string location;  // where a redirect points
  bool ok() const { return kind == Kind::done; }
};

// The collection's own properties.
struct CollectionFacts {
  bool isCalendar = false;
  bool holdsTodos = true;
  std::string syncToken;  // empty when the server has no RFC 6578 reports
  std::string ctag;       // empty when it has no getctag
};

// An item of the collection as a listing gives it.
struct CollectionItem {
  std::string href;  // the server's path of the item
  std::string etag;
  std::optional<std::string> data;  // its iCalendar text, when the listing carried it
  bool removed = false;             // a sync report's "gone since the token"
};

struct CollectionListing {
  std::vector<CollectionItem> items;
  std::string syncToken;  // for the next report; empty when the server gave none
  bool changesOnly = false;  // the items changed since a token, not the whole collection
};

// A CalDAV calendar collection (RFC 4791) as the sync sees it: a store that
// lists its items with their version tags, gives, puts and deletes them, and
// writes only over the version it names. Every write carries If-Match or
// If-None-Match, so nothing another client wrote meanwhile is overwritten.
class CalendarCollection {
 public:
  // `url` names the collection, ending in "/" or not.
  CalendarCollection(HttpSession& http, const XmlLibrary& xml, std::string url);

  // PROPFIND of the collection itself.
  ServerOutcome facts(CollectionFacts& facts);
  // Every to-do with its tag and data (REPORT calendar-query).
  ServerOutcome everything(CollectionListing& listing);
  // What changed since `token` (REPORT sync-collection); an empty token lists
  // everything. `tokenRefused` is set when the server no longer knows it.
  ServerOutcome changesSince(const std::string& token, CollectionListing& listing, bool& tokenRefused);
  ServerOutcome get(const std::string& href, std::string& data, std::string& etag);
  // Makes a new item; 412 when one exists under that href.
  ServerOutcome create(const std::string& href, const std::string& data, std::string& etag);
  // Replaces the version `etag` of the item; `etag` becomes the new version's
  // tag, or empty when the server gave none.
  ServerOutcome replace(const std::string& href, const std::string& data, std::string& etag);
  // Deletes the version `etag` of the item; one already gone counts as deleted.
  ServerOutcome remove(const std::string& href, const std::string& etag);

  // The href of a new item named `name` in the collection.
  std::string hrefFor(const std::string& name) const;
  const std::string& path() const { return path_; }
  const std::string& url() const { return url_; }

 private:
  std::string urlOf(const std::string& href) const;
  ServerOutcome report(const std::string& body, CollectionListing& listing, bool changesOnly, HttpAnswer* answerOut);

  HttpSession& http_;
  const XmlLibrary& xml_;
  std::string url_;     // with its closing "/"
  std::string origin_;  // scheme, host and port
  std::string path_;    // the collection's path, with its closing "/"
};

// The outcome of a request that got `answer`, for people.
ServerOutcome outcomeOf(const HttpAnswer& answer);

}  // namespace piptub::caldav
