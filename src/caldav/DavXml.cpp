/*
 * Turns the XML of a WebDAV multistatus into DavResponse values. readMultistatusRoot parses the
 * body, checks the root and lends it to a callback; the one readMultistatus passes walks the
 * response elements and has readProperties copy values out of the prop elements foundProps lets
 * through. The node pointers the helpers return belong to the parsed document, which is freed when
 * readMultistatusRoot returns, so only strings, numbers and flags may be kept.
 */
#include "caldav/DavXml.h"

#include <cstdlib>
#include <cstring>

namespace piptub::caldav {
namespace davxml {

// Compares the namespace's URI, not the prefix, so "D:href" and a plain "href" under a default
// namespace both match "DAV:". An element in no namespace does not match.
bool isElement(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only, not deeper ones. A null node gives an empty list, so the result
// of a failed childElement can be passed in unchecked.
std::vector<const xmlNode*> childElements(const xmlNode* node, const char* ns, const char* name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (isElement(child, ns, name)) found.push_back(child);
  return found;
}

const xmlNode* childElement(const xmlNode* node, const char* ns, const char* name) {
  auto found = childElements(node, ns, name);
  return found.empty() ? nullptr : found.front();
}

std::string textOf(const XmlLibrary& xml, const xmlNode* node) {
  xmlChar* content = xml.nodeContent(node);
  if (!content) return {};
  // libxml2 returns the content as an allocated string that the caller must free, so it is copied
  // first.
  std::string result(reinterpret_cast<const char*>(content));
  (*xml.freeMemory)(content);
  return result;
}

std::string trimmedTextOf(const XmlLibrary& xml, const xmlNode* node) {
  const std::string text = textOf(xml, node);
  const auto first = text.find_first_not_of(" \t\r\n");
  // Without this, text of white space only would call substr with npos, which throws.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// atoi stops at the first character that is no digit: "HTTP/1.1 404 Not Found" gives 404. A line
// without a space gives 0.
int statusCode(const std::string& line) {
  const auto space = line.find(' ');
  return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

bool namesTodos(const xmlNode* componentSet) {
  for (const xmlNode* comp : childElements(componentSet, caldavNamespace, "comp"))
    for (const xmlAttr* attribute = comp->properties; attribute; attribute = attribute->next)
      if (std::strcmp(reinterpret_cast<const char*>(attribute->name), "name") == 0 && attribute->children &&
          attribute->children->content &&
          std::strcmp(reinterpret_cast<const char*>(attribute->children->content), "VTODO") == 0)
        return true;
  return false;
}

std::vector<const xmlNode*> foundProps(const XmlLibrary& xml, const xmlNode* response) {
  std::vector<const xmlNode*> props;
  for (const xmlNode* propstat : childElements(response, davNamespace, "propstat")) {
    const xmlNode* status = childElement(propstat, davNamespace, "status");
    // Integer division keeps 200 to 299. A server lists the properties it lacks under a 404
    // propstat, often as empty elements; reading those would set an optional to "" as if the
    // property were there.
    if (status && statusCode(textOf(xml, status)) / 100 != 2) continue;
    if (const xmlNode* prop = childElement(propstat, davNamespace, "prop")) props.push_back(prop);
  }
  return props;
}

// Goes through the text once, so the "&" of an added entity is not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Quotes stay as they are, so the result does not suit an attribute value.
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

bool readMultistatusRoot(const XmlLibrary& xml, std::string_view body,
                         const std::function<bool(const xmlNode* root)>& read) {
  // No network, no entities from outside: only the answer itself is read.
  xmlDoc* document = xml.readMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (!document) return false;
  // Frees the document on each way out from here, also when `read` throws. `root` must not be used
  // after that.
  struct Free {
    const XmlLibrary& xml;
    xmlDoc* document;
    ~Free() { xml.freeDocument(document); }
  } free{xml, document};
  // No WebDAV answer declares a document type. One that does is not read:
  // its entities could make a few kilobytes stand for gigabytes of text.
  if (document->intSubset) return false;
  const xmlNode* root = xml.rootElement(document);
  return isElement(root, davNamespace, "multistatus") && read(root);
}

}  // namespace davxml

namespace {

using namespace davxml;

constexpr const char* dav = davNamespace;
constexpr const char* caldav = caldavNamespace;
constexpr const char* calendarServer = "http://calendarserver.org/ns/";

// Runs once for each prop element of a response, adding to the same DavResponse; a property that
// comes twice keeps its last value.
void readProperties(const XmlLibrary& xml, const xmlNode* prop, DavResponse& response) {
  for (const xmlNode* node = prop->children; node; node = node->next) {
    if (isElement(node, dav, "resourcetype")) {
      response.isCollection = childElement(node, dav, "collection") != nullptr;
      response.isCalendar = childElement(node, caldav, "calendar") != nullptr;
    } else if (isElement(node, caldav, "supported-calendar-component-set")) {
      // Sets the optional even when the answer is false, which keeps "lists no VTODO" apart from
      // "property not sent".
      response.holdsTodos = namesTodos(node);
    } else if (isElement(node, dav, "getetag")) {
      response.etag = trimmedTextOf(xml, node);
    } else if (isElement(node, caldav, "calendar-data")) {
      // Not trimmed, unlike the other texts: line ends are part of iCalendar data.
      response.calendarData = textOf(xml, node);
    } else if (isElement(node, dav, "getcontenttype")) {
      response.contentType = trimmedTextOf(xml, node);
    } else if (isElement(node, calendarServer, "getctag")) {
      response.ctag = trimmedTextOf(xml, node);
    } else if (isElement(node, dav, "sync-token")) {
      response.syncToken = trimmedTextOf(xml, node);
    }
  }
}

}  // namespace

std::optional<DavMultistatus> readMultistatus(const XmlLibrary& xml, std::string_view body) {
  DavMultistatus result;
  const bool read = readMultistatusRoot(xml, body, [&](const xmlNode* root) {
    for (const xmlNode* node : childElements(root, dav, "response")) {
      DavResponse response;
      if (const xmlNode* href = childElement(node, dav, "href")) response.href = trimmedTextOf(xml, href);
      if (const xmlNode* status = childElement(node, dav, "status")) response.status = statusCode(textOf(xml, status));
      for (const xmlNode* prop : foundProps(xml, node)) readProperties(xml, prop, response);
      result.responses.push_back(std::move(response));
    }
    return true;
  });
  // Null only when the body is refused. A multistatus without responses is a valid, empty result.
  if (!read) return std::nullopt;
  return result;
}

}  // namespace piptub::caldav
