/*
 * Opens libcurl at run time and fills a table of function pointers from it by symbol name; load()
 * hands that table to the caller, or null when a step fails.
 */
#include "caldav/CurlLibrary.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::caldav {

std::unique_ptr<CurlLibrary> CurlLibrary::load(const char* libraryName) {
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto curl = std::make_unique<CurlLibrary>();
  const bool complete = lookUp(library, "curl_global_init", curl->globalInit) &&
                        lookUp(library, "curl_easy_init", curl->init) &&
                        lookUp(library, "curl_easy_setopt", curl->setOption) &&
                        lookUp(library, "curl_easy_perform", curl->perform) &&
                        lookUp(library, "curl_easy_getinfo", curl->getInfo) &&
                        lookUp(library, "curl_easy_cleanup", curl->cleanup) &&
                        lookUp(library, "curl_easy_strerror", curl->errorText) &&
                        lookUp(library, "curl_slist_append", curl->listAppend) &&
                        lookUp(library, "curl_slist_free_all", curl->listFree);
  // The && chain above stops at the first missing symbol, so globalInit is called only once every
  // pointer is set. Either failure closes the library again before the table is thrown away.
  if (!complete || curl->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(library);
    return nullptr;
  }
  return curl;
}

}  // namespace piptub::caldav
