#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace piptub::caldav {

// A URL as libcurl's URL parser reads it: the whole of it, normalised, and
// the parts the client compares.
struct WebAddress {
  std::string url;
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::string port;    // the scheme's own when the URL names none
  std::string path;    // "/" at least
};

// libcurl's URL parser (curl_url), looked up in the shared library loaded at
// run time as CurlLibrary.h does: it resolves the relative references a
// server gives (a Location header, an href) as every HTTP client does.
class WebAddresses {
 public:
  // Empty when the library or one of its functions is missing.
  static std::unique_ptr<WebAddresses> load(const char* libraryName = "libcurl.so.4");

  // `reference` read against `base` (a URL of http or https); `reference`
  // may be a whole URL, a path or empty (then `base` itself). None when
  // either cannot be read or the result is no http or https URL.
  std::optional<WebAddress> resolve(const std::string& base, const std::string& reference = {}) const;

 private:
  decltype(&::curl_url) make_ = nullptr;
  decltype(&::curl_url_set) set_ = nullptr;
  decltype(&::curl_url_get) get_ = nullptr;
  decltype(&::curl_url_cleanup) cleanup_ = nullptr;
  decltype(&::curl_free) free_ = nullptr;
};

// Whether discovery may go from `from` on to `to`: to the same host (any
// port) by the same scheme, or from http to https on the same host. Never
// to another host, whose answers the user did not ask for, and never from
// https down to plain http.
bool sameServer(const WebAddress& from, const WebAddress& to);

}  // namespace piptub::caldav
