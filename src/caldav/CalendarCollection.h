#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// A member of the collection as a listing or a fetch gives it.
struct CollectionItem {
  std::string href;  // the collection's path and the member's name
  std::string etag;
  std::optional<std::string> data;  // its iCalendar text, when fetched
  int status = 200;                 // its own status there: 404 when it is gone, another error when not given
};

struct CollectionListing {
  std::vector<CollectionItem> items;
  // Hrefs the server named that are not members of the collection: another
  // path, another server or no path at all. They are never fetched.
  std::vector<std::string> outside;
};

// A CalDAV calendar collection (RFC 4791) as the sync sees it: a store that
// lists its items with their version tags, gives, puts and deletes them, and
// writes only over the version it names. Every write carries If-Match or
// If-None-Match, so nothing another client wrote meanwhile is overwritten.
// Only the collection's own members are ever requested (MemberHref.h): an
// href of anything else is refused before a request goes out.
class CalendarCollection {
 public:
  // `url` names the collection, ending in "/" or not.
  CalendarCollection(HttpSession& http, const XmlLibrary& xml, std::string url);

  // PROPFIND of the collection itself.
  ServerOutcome facts(CollectionFacts& facts);
  // Every to-do of the collection with its version tag, without its data
  // (REPORT calendar-query for VTODO, so events cost nothing); a server
  // that refuses the query is listed by PROPFIND, without the members whose
  // type names another kind of item.
  ServerOutcome todoTags(CollectionListing& listing);
  // The data and tags of the members `hrefs` in one request (REPORT
  // calendar-multiget); a member gone meanwhile comes back with status 404.
  ServerOutcome fetch(const std::vector<std::string>& hrefs, CollectionListing& listing);
  ServerOutcome get(const std::string& href, std::string& data, std::string& etag);
  // Makes a new item; 412 when one exists under that href.
  ServerOutcome create(const std::string& href, const std::string& data, std::string& etag);
  // Replaces the version `etag` of the item; `etag` becomes the new version's
  // tag, or empty when the server gave none.
  ServerOutcome replace(const std::string& href, const std::string& data, std::string& etag);
  // Deletes the version `etag` of the item; one already gone counts as deleted.
  ServerOutcome remove(const std::string& href, const std::string& etag);

  // Whether `href` names a member of the collection.
  bool holds(const std::string& href) const { return !urlOf(href).empty(); }
  // The href of a new item named `name` in the collection.
  std::string hrefFor(const std::string& name) const;
  const std::string& path() const { return path_; }
  const std::string& url() const { return url_; }

 private:
  // The URL of a member; empty for an href that is no member.
  std::string urlOf(const std::string& href) const;
  ServerOutcome listing(std::string_view method, const std::string& body, CollectionListing& listing);

  HttpSession& http_;
  const XmlLibrary& xml_;
  std::string url_;     // with its closing "/"
  std::string origin_;  // scheme, host and port
  std::string path_;    // the collection's path, with its closing "/"
};

// The outcome of a request that got `answer`, for people.
ServerOutcome outcomeOf(const HttpAnswer& answer);

}  // namespace piptub::caldav
