#include "caldav/DavXml.h"

#include <cstring>

namespace piptub::caldav {
namespace {

constexpr const char* dav = "DAV:";
constexpr const char* caldav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* calendarServer = "http://calendarserver.org/ns/";

bool is(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<const xmlNode*> children(const xmlNode* node, const char* ns, const char* name) {
  std::vector<const xmlNode*> found;
  if (!node) return found;
  for (const xmlNode* child = node->children; child; child = child->next)
    if (is(child, ns, name)) found.push_back(child);
  return found;
}

const xmlNode* child(const xmlNode* node, const char* ns, const char* name) {
  auto found = children(node, ns, name);
  return found.empty() ? nullptr : found.front();
}

std::string text(const XmlLibrary& xml, const xmlNode* node) {
  xmlChar* content = xml.nodeContent(node);
  if (!content) return {};
  std::string result(reinterpret_cast<const char*>(content));
  (*xml.freeMemory)(content);
  return result;
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The code in a status line such as "HTTP/1.1 404 Not Found".
int statusCode(const std::string& line) {
  const auto space = line.find(' ');
  if (space == std::string::npos) return 0;
  return std::atoi(line.c_str() + space + 1);
}

void readProperties(const XmlLibrary& xml, const xmlNode* prop, DavResponse& response) {
  for (const xmlNode* node = prop->children; node; node = node->next) {
    if (is(node, dav, "resourcetype")) {
      response.isCollection = child(node, dav, "collection") != nullptr;
      response.isCalendar = child(node, caldav, "calendar") != nullptr;
    } else if (is(node, caldav, "supported-calendar-component-set")) {
      bool todos = false;
      for (const xmlNode* comp : children(node, caldav, "comp")) {
        xmlChar* name = nullptr;
        for (xmlAttr* attribute = comp->properties; attribute; attribute = attribute->next)
          if (std::strcmp(reinterpret_cast<const char*>(attribute->name), "name") == 0)
            name = attribute->children ? attribute->children->content : nullptr;
        if (name && std::strcmp(reinterpret_cast<const char*>(name), "VTODO") == 0) todos = true;
      }
      response.holdsTodos = todos;
    } else if (is(node, dav, "getetag")) {
      response.etag = trimmed(text(xml, node));
    } else if (is(node, caldav, "calendar-data")) {
      response.calendarData = text(xml, node);
    } else if (is(node, dav, "getcontenttype")) {
      response.contentType = trimmed(text(xml, node));
    } else if (is(node, calendarServer, "getctag")) {
      response.ctag = trimmed(text(xml, node));
    } else if (is(node, dav, "sync-token")) {
      response.syncToken = trimmed(text(xml, node));
    }
  }
}

struct Document {
  const XmlLibrary& xml;
  xmlDoc* document;
  ~Document() {
    if (document) xml.freeDocument(document);
  }
};

xmlDoc* parse(const XmlLibrary& xml, std::string_view body) {
  // No network, no entities from outside: only the answer itself is read.
  return xml.readMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
}

}  // namespace

std::optional<DavMultistatus> readMultistatus(const XmlLibrary& xml, std::string_view body) {
  Document document{xml, parse(xml, body)};
  if (!document.document) return std::nullopt;
  const xmlNode* root = xml.rootElement(document.document);
  if (!is(root, dav, "multistatus")) return std::nullopt;
  DavMultistatus result;
  if (const xmlNode* token = child(root, dav, "sync-token")) result.syncToken = trimmed(text(xml, token));
  for (const xmlNode* node : children(root, dav, "response")) {
    DavResponse response;
    if (const xmlNode* href = child(node, dav, "href")) response.href = trimmed(text(xml, href));
    if (const xmlNode* status = child(node, dav, "status")) response.status = statusCode(text(xml, status));
    for (const xmlNode* propstat : children(node, dav, "propstat")) {
      const xmlNode* status = child(propstat, dav, "status");
      if (status && statusCode(text(xml, status)) / 100 != 2) continue;
      if (const xmlNode* prop = child(propstat, dav, "prop")) readProperties(xml, prop, response);
    }
    result.responses.push_back(std::move(response));
  }
  return result;
}

}  // namespace piptub::caldav
