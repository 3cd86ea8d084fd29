#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace piptub::caldav {

// The functions of libxml2 that read the server's WebDAV answers, looked up
// in the shared library loaded at run time (see CurlLibrary.h for why).
// Nodes are walked through the header's structures.
struct XmlLibrary {
  decltype(&::xmlReadMemory) readMemory;
  decltype(&::xmlDocGetRootElement) rootElement;
  decltype(&::xmlNodeGetContent) nodeContent;
  decltype(&::xmlFreeDoc) freeDocument;
  xmlFreeFunc* freeMemory;  // the library's xmlFree, a variable holding its free()

  static constexpr const char* name = "libxml2.so.2";

  // Loads the library and looks up every function; empty when the library
  // or one of its functions is missing.
  static std::unique_ptr<XmlLibrary> load(const char* libraryName = name);
};

}  // namespace piptub::caldav
