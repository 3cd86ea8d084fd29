/*
 * Writes the XML bodies of the requests that look for a user's calendars or make a new one, and
 * reads the multistatus answers into DiscoveredResource values. Reading goes through the davxml
 * helpers: readMultistatusRoot lends the parsed root, foundProps picks the properties the server
 * has, and readProperties copies them into strings before the document is freed.
 */
#include "caldav/DiscoveryXml.h"

#include "caldav/DavXml.h"

namespace piptub::caldav {
namespace {

using namespace davxml;

constexpr const char* dav = davNamespace;
constexpr const char* caldav = caldavNamespace;

void readProperties(const XmlLibrary& xml, const xmlNode* prop, DiscoveredResource& resource) {
  for (const xmlNode* node = prop->children; node; node = node->next) {
    if (isElement(node, dav, "resourcetype")) {
      resource.isCalendar = childElement(node, caldav, "calendar") != nullptr;
    } else if (isElement(node, caldav, "supported-calendar-component-set")) {
      resource.holdsTodos = namesTodos(node);
    } else if (isElement(node, dav, "displayname")) {
      // An empty displayname element sets the optional to "", so a set value can still be empty.
      resource.displayName = trimmedTextOf(xml, node);
    } else if (isElement(node, dav, "current-user-principal")) {
      // An unauthenticated principal has no href.
      if (const xmlNode* href = childElement(node, dav, "href")) resource.principal = trimmedTextOf(xml, href);
    } else if (isElement(node, caldav, "calendar-home-set")) {
      // The set may hold several hrefs; they are kept in the server's order, without the empty
      // ones.
      for (const xmlNode* href : childElements(node, dav, "href"))
        if (std::string home = trimmedTextOf(xml, href); !home.empty()) resource.calendarHomes.push_back(home);
    }
  }
}

// A PROPFIND body that asks for the properties `props` (elements with the
// prefixes d: for DAV: and c: for CalDAV).
std::string propfindBody(const char* props) {
  // `props` goes in unescaped, so it must be well-formed XML that uses no prefixes but d: and c:.
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>)"
                     R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>)") +
         props + "</d:prop></d:propfind>";
}

}  // namespace

std::optional<std::vector<DiscoveredResource>> readDiscoveryAnswer(const XmlLibrary& xml, std::string_view body) {
  std::vector<DiscoveredResource> resources;
  const bool read = readMultistatusRoot(xml, body, [&](const xmlNode* root) {
    for (const xmlNode* node : childElements(root, dav, "response")) {
      DiscoveredResource resource;
      if (const xmlNode* href = childElement(node, dav, "href")) resource.href = trimmedTextOf(xml, href);
      // Drops a response without an href, since its properties could not be tied to a URL.
      // readMultistatus keeps such a response, with an empty href.
      if (resource.href.empty()) continue;
      for (const xmlNode* prop : foundProps(xml, node)) readProperties(xml, prop, resource);
      resources.push_back(std::move(resource));
    }
    return true;
  });
  if (!read) return std::nullopt;
  return resources;
}

const std::string& homeQuestion() {
  // Built on the first call and kept, so the returned reference stays valid between requests.
  static const std::string body =
      propfindBody("<d:resourcetype/><d:current-user-principal/><c:calendar-home-set/>");
  return body;
}

const std::string& membersQuestion() {
  static const std::string body =
      propfindBody("<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>");
  return body;
}

// The name is the one part that varies and is escaped: "Home & Work" goes out as "Home &amp;
// Work".
std::string makeTodoCalendarBody(const std::string& displayName) {
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         R"(<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>)"
         "<d:displayname>" + escapedXml(displayName) + "</d:displayname>"
         R"(<c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set>)"
         R"(</d:prop></d:set></c:mkcalendar>)";
}

}  // namespace piptub::caldav
