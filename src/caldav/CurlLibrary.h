#pragma once

#include <curl/curl.h>

#include <memory>

namespace piptub::caldav {

// The functions of libcurl that the calendar-server client uses, looked up in
// the shared library loaded at run time, as the export loads libical: only
// --sync needs an HTTP client with TLS, so the screen program neither links
// nor loads it. Only the header's types are used at build time.
struct CurlLibrary {
  decltype(&::curl_global_init) globalInit;
  decltype(&::curl_easy_init) init;
  decltype(&::curl_easy_setopt) setOption;
  decltype(&::curl_easy_perform) perform;
  decltype(&::curl_easy_getinfo) getInfo;
  decltype(&::curl_easy_cleanup) cleanup;
  decltype(&::curl_easy_strerror) errorText;
  decltype(&::curl_slist_append) listAppend;
  decltype(&::curl_slist_free_all) listFree;

  // The library's name as the dynamic loader finds it.
  static constexpr const char* name = "libcurl.so.4";

  // Loads the library, looks up every function and initialises it; empty
  // when the library or one of its functions is missing. It stays loaded for
  // the rest of the run.
  static std::unique_ptr<CurlLibrary> load(const char* libraryName = name);
};

}  // namespace piptub::caldav
