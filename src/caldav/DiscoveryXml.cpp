#include "caldav/DiscoveryXml.h"

#include <cstdlib>
#include <cstring>

namespace piptub::caldav {
namespace {

constexpr const char* dav = "DAV:";
constexpr const char* caldav = "urn:ietf:params:xml:ns:caldav";

bool is(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<const xmlNode*> children(const xmlNode* node, const char* ns, const char* name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (is(child, ns, name)) found.push_back(child);
  return found;
}

const xmlNode* child(const xmlNode* node, const char* ns, const char* name) {
  auto found = children(node, ns, name);
  return found.empty() ? nullptr : found.front();
}

std::string trimmedText(const XmlLibrary& xml, const xmlNode* node) {
  xmlChar* content = xml.nodeContent(node);
  if (!content) return {};
  std::string text(reinterpret_cast<const char*>(content));
  (*xml.freeMemory)(content);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The code in a status line such as "HTTP/1.1 404 Not Found".
int statusCode(const std::string& line) {
  const auto space = line.find(' ');
  return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

bool namesTodos(const xmlNode* componentSet) {
  for (const xmlNode* comp : children(componentSet, caldav, "comp"))
    for (const xmlAttr* attribute = comp->properties; attribute; attribute = attribute->next)
      if (std::strcmp(reinterpret_cast<const char*>(attribute->name), "name") == 0 && attribute->children &&
          attribute->children->content &&
          std::strcmp(reinterpret_cast<const char*>(attribute->children->content), "VTODO") == 0)
        return true;
  return false;
}

void readProperties(const XmlLibrary& xml, const xmlNode* prop, DiscoveredResource& resource) {
  for (const xmlNode* node = prop->children; node; node = node->next) {
    if (is(node, dav, "resourcetype")) {
      resource.isCalendar = child(node, caldav, "calendar") != nullptr;
    } else if (is(node, caldav, "supported-calendar-component-set")) {
      resource.holdsTodos = namesTodos(node);
    } else if (is(node, dav, "displayname")) {
      resource.displayName = trimmedText(xml, node);
    } else if (is(node, dav, "current-user-principal")) {
      // An unauthenticated principal has no href.
      if (const xmlNode* href = child(node, dav, "href")) resource.principal = trimmedText(xml, href);
    } else if (is(node, caldav, "calendar-home-set")) {
      for (const xmlNode* href : children(node, dav, "href"))
        if (std::string home = trimmedText(xml, href); !home.empty()) resource.calendarHomes.push_back(home);
    }
  }
}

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

}  // namespace

std::optional<std::vector<DiscoveredResource>> readDiscoveryAnswer(const XmlLibrary& xml, std::string_view body) {
  // No network, no entities from outside: only the answer itself is read.
  xmlDoc* document = xml.readMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (!document) return std::nullopt;
  struct Free {
    const XmlLibrary& xml;
    xmlDoc* document;
    ~Free() { xml.freeDocument(document); }
  } free{xml, document};
  const xmlNode* root = xml.rootElement(document);
  if (!is(root, dav, "multistatus")) return std::nullopt;
  std::vector<DiscoveredResource> resources;
  for (const xmlNode* node : children(root, dav, "response")) {
    DiscoveredResource resource;
    if (const xmlNode* href = child(node, dav, "href")) resource.href = trimmedText(xml, href);
    if (resource.href.empty()) continue;
    for (const xmlNode* propstat : children(node, dav, "propstat")) {
      const xmlNode* status = child(propstat, dav, "status");
      if (status && statusCode(trimmedText(xml, status)) / 100 != 2) continue;
      if (const xmlNode* prop = child(propstat, dav, "prop")) readProperties(xml, prop, resource);
    }
    resources.push_back(std::move(resource));
  }
  return resources;
}

const std::string& homeQuestion() {
  static const std::string body =
      R"(<?xml version="1.0" encoding="utf-8"?>)"
      R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:prop><d:resourcetype/><d:current-user-principal/><c:calendar-home-set/></d:prop>)"
      R"(</d:propfind>)";
  return body;
}

const std::string& membersQuestion() {
  static const std::string body =
      R"(<?xml version="1.0" encoding="utf-8"?>)"
      R"(<d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:prop><d:resourcetype/><d:displayname/><c:supported-calendar-component-set/></d:prop>)"
      R"(</d:propfind>)";
  return body;
}

std::string makeTodoCalendarBody(const std::string& displayName) {
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         R"(<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>)"
         "<d:displayname>" + escapedXml(displayName) + "</d:displayname>"
         R"(<c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set>)"
         R"(</d:prop></d:set></c:mkcalendar>)";
}

}  // namespace piptub::caldav
