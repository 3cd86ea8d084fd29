#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caldav/XmlLibrary.h"

namespace piptub::caldav {

// One <response> of a multistatus answer to the PROPFINDs that find a
// user's calendars (RFC 5397, RFC 4791 section 6.2.1, RFC 6764), with the
// properties as found in its propstats of status 2xx.
struct DiscoveredResource {
  std::string href;
  bool isCalendar = false;                 // resourcetype holds CalDAV's calendar
  std::optional<bool> holdsTodos;          // supported-calendar-component-set names VTODO; unset without it
  std::optional<std::string> displayName;  // displayname
  std::optional<std::string> principal;    // the href in current-user-principal
  std::vector<std::string> calendarHomes;  // the hrefs in calendar-home-set
};

// Reads such an answer; empty when it is no well-formed multistatus, or
// declares a document type (entities) as no WebDAV answer does.
std::optional<std::vector<DiscoveredResource>> readDiscoveryAnswer(const XmlLibrary& xml, std::string_view body);

// The PROPFIND body that asks a resource for its principal and calendar home.
const std::string& homeQuestion();
// The PROPFIND body that asks a calendar home's members what they are.
const std::string& membersQuestion();
// The MKCALENDAR body (RFC 4791 section 5.3.1) of a collection for to-dos
// only, named `displayName` (UTF-8).
std::string makeTodoCalendarBody(const std::string& displayName);

}  // namespace piptub::caldav
