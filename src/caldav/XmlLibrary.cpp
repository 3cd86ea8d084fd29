/*
 * Opens libxml2 at run time and fills a table of its functions, handing the table out only when it
 * is complete.
 */
#include "caldav/XmlLibrary.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::caldav {

std::unique_ptr<XmlLibrary> XmlLibrary::load(const char* libraryName) {
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto xml = std::make_unique<XmlLibrary>();
  // xmlFree is a variable, so its address is looked up first and the function pointer stored there
  // is then checked for null.
  const bool complete = lookUp(library, "xmlReadMemory", xml->readMemory) &&
                        lookUp(library, "xmlDocGetRootElement", xml->rootElement) &&
                        lookUp(library, "xmlNodeGetContent", xml->nodeContent) &&
                        lookUp(library, "xmlFreeDoc", xml->freeDocument) &&
                        lookUp(library, "xmlFree", xml->freeMemory) && *xml->freeMemory;
  if (!complete) {
    dlclose(library);
    return nullptr;
  }
  return xml;
}

}  // namespace piptub::caldav
