#pragma once

#include <functional>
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
};

// Reads a multistatus body; empty when it is no well-formed multistatus.
std::optional<DavMultistatus> readMultistatus(const XmlLibrary& xml, std::string_view body);

// What every reader of WebDAV answers walks them with (this one and
// DiscoveryXml.h's).
namespace davxml {

inline constexpr const char* davNamespace = "DAV:";
inline constexpr const char* caldavNamespace = "urn:ietf:params:xml:ns:caldav";

// Whether `node` is the element `name` of the namespace `ns`.
bool isElement(const xmlNode* node, const char* ns, const char* name);
// The child elements of `node` of that name, in order; the first one, or null.
std::vector<const xmlNode*> childElements(const xmlNode* node, const char* ns, const char* name);
const xmlNode* childElement(const xmlNode* node, const char* ns, const char* name);
// The text in `node`, as it is; with the white space around it taken off.
std::string textOf(const XmlLibrary& xml, const xmlNode* node);
std::string trimmedTextOf(const XmlLibrary& xml, const xmlNode* node);
// The code in a status line such as "HTTP/1.1 404 Not Found".
int statusCode(const std::string& line);
// Whether a supported-calendar-component-set names VTODO.
bool namesTodos(const xmlNode* componentSet);
// The <prop> elements of a <response> whose propstat has a status of 2xx,
// or none: the properties the server has.
std::vector<const xmlNode*> foundProps(const XmlLibrary& xml, const xmlNode* response);
// `text` as the content of an element: "&", "<" and ">" escaped.
std::string escapedXml(const std::string& text);
// Reads `body` (no network, no entities from outside) and gives `read` its
// root, a multistatus. False when it is none, when it declares a document
// type (whose entities could blow a small answer up), or when `read` says
// false.
bool readMultistatusRoot(const XmlLibrary& xml, std::string_view body,
                         const std::function<bool(const xmlNode* root)>& read);

}  // namespace davxml

}  // namespace piptub::caldav
