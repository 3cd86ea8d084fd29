#pragma once

#include <string>
#include <vector>

#include "caldav/CalendarCollection.h"
#include "caldav/WebAddress.h"

namespace piptub::caldav {

// A calendar collection of a calendar home.
struct FoundCalendar {
  std::string url;          // whole, with its closing "/"
  std::string displayName;  // empty when the server has none
  bool holdsTodos = true;   // VTODO in its supported-calendar-component-set, or no such property
};

// What a calendar home holds.
struct CalendarHome {
  std::string url;
  std::vector<FoundCalendar> calendars;
  std::vector<std::string> memberPaths;  // the paths of all its members, calendars or not
};

// Finds a user's calendars from any URL of the server, as CalDAV clients
// do: the server's root goes through /.well-known/caldav (RFC 6764), any
// other URL is asked first; the resource's current-user-principal (RFC 5397)
// then gives the principal, whose calendar-home-set (RFC 4791) names the
// home. Redirects are followed only on the same server (see sameServer),
// and so are the hrefs of the answers. Nothing is written but the one
// collection make() makes.
class CollectionDiscovery {
 public:
  CollectionDiscovery(HttpSession& http, const XmlLibrary& xml, const WebAddresses& addresses);

  // The calendar home of the user that ~/.netrc logs in as.
  ServerOutcome findHome(const std::string& start, std::string& home);
  // The calendar collections in `home` (PROPFIND, Depth 1).
  ServerOutcome listHome(const std::string& home, CalendarHome& listing);
  // Makes a collection for to-dos named `displayName` in the home
  // (MKCALENDAR) under a path none of its members has; `url` is its URL.
  ServerOutcome make(const CalendarHome& home, const std::string& displayName, std::string& url);
  // How many to-dos the collection holds, as the sync lists them
  // (CalendarCollection::todoTags).
  ServerOutcome countTodos(const std::string& url, int& count);

 private:
  // A PROPFIND that follows the redirects sameServer allows; `url` becomes
  // the URL that answered.
  HttpAnswer propfind(std::string& url, const std::string& depth, const std::string& body, ServerOutcome& outcome);
  // The principal and home a resource names; `home` stays empty without one.
  ServerOutcome askForHome(std::string url, std::string& principal, std::string& home);

  HttpSession& http_;
  const XmlLibrary& xml_;
  const WebAddresses& addresses_;
  WebAddress start_;
};

// The path segment of a new collection named `displayName`: its letters and
// digits (ASCII, lower case) joined by "-", "todos" when it has none, with
// "-2", "-3" ... after it when `taken` (paths ending in "/") holds it under `home`.
std::string newCollectionSegment(const std::string& displayName, const std::string& homePath,
                                 const std::vector<std::string>& taken);

}  // namespace piptub::caldav
