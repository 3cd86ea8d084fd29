#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caldav/XmlLibrary.h"

namespace piptub::caldav {

// One <response> of a WebDAV multistatus answer (RFC 4918), with the
// properties this client asks for, as found in its propstat of status 200.
struct DavResponse {
  std::string href;
  int status = 200;  // the response's own status (404 for an item that is gone)
  bool isCollection = false;        // resourcetype holds collection
  bool isCalendar = false;          // resourcetype holds CalDAV's calendar
  std::optional<bool> holdsTodos;   // supported-calendar-component-set names VTODO; unset without the property
  std::optional<std::string> etag;  // getetag
  std::optional<std::string> calendarData;
  std::optional<std::string> contentType;  // getcontenttype
  std::optional<std::string> ctag;  // the calendar server's getctag
  std::optional<std::string> syncToken;
};

struct DavMultistatus {
  std::vector<DavResponse> responses;
  std::optional<std::string> syncToken;  // the report's own sync-token (RFC 6578)
};

// Reads a multistatus body; empty when it is no well-formed multistatus.
std::optional<DavMultistatus> readMultistatus(const XmlLibrary& xml, std::string_view body);

}  // namespace piptub::caldav
