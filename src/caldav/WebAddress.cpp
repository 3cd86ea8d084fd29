/*
 * Binds libcurl's URL functions at run time and uses them to resolve a reference against a base
 * URL. load hands out an object only when all its function pointers are set, so resolve calls them
 * unchecked. sameServer compares two resolved addresses and relies on resolve having lowered their
 * hosts and schemes.
 */
#include "caldav/WebAddress.h"

#include <dlfcn.h>

#include "console/LibrarySymbol.h"

namespace piptub::caldav {

std::unique_ptr<WebAddresses> WebAddresses::load(const char* libraryName) {
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  std::unique_ptr<WebAddresses> addresses(new WebAddresses);
  const bool complete = lookUp(library, "curl_url", addresses->make_) &&
                        lookUp(library, "curl_url_set", addresses->set_) &&
                        lookUp(library, "curl_url_get", addresses->get_) &&
                        lookUp(library, "curl_url_cleanup", addresses->cleanup_) &&
                        lookUp(library, "curl_free", addresses->free_);
  if (!complete) {
    // Closed only on failure; on success the library stays loaded, because the returned object
    // holds pointers into it.
    dlclose(library);
    return nullptr;
  }
  return addresses;
}

std::optional<WebAddress> WebAddresses::resolve(const std::string& base, const std::string& reference) const {
  CURLU* handle = make_();
  if (!handle) return std::nullopt;
  // Frees the handle on each of the returns below.
  struct Cleanup {
    const WebAddresses& addresses;
    CURLU* handle;
    ~Cleanup() { addresses.cleanup_(handle); }
  } cleanup{*this, handle};
  // Only URLs that name their scheme; a reference is read against the base.
  if (set_(handle, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a URL on a handle that already holds one resolves a relative reference against it, so
  // the base must go in first.
  if (!reference.empty() && set_(handle, CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags, std::string& value) {
    char* text = nullptr;
    if (get_(handle, which, &text, flags) != CURLUE_OK || !text) return false;
    value = text;
    // The text is libcurl's allocation and must go back through curl_free once it is copied.
    free_(text);
    return true;
  };
  WebAddress address;
  // CURLU_DEFAULT_PORT makes libcurl supply 443 or 80 where the URL names no port; without it that
  // lookup fails and the whole address would be rejected.
  if (!part(CURLUPART_URL, 0, address.url) || !part(CURLUPART_SCHEME, 0, address.scheme) ||
      !part(CURLUPART_HOST, 0, address.host) || !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, address.port) ||
      !part(CURLUPART_PATH, 0, address.path))
    return std::nullopt;
  for (std::string* text : {&address.scheme, &address.host})
    for (char& c : *text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
  if (address.path.empty()) address.path = "/";
  return address;
}

bool sameServer(const WebAddress& from, const WebAddress& to) {
  if (from.host != to.host) return false;
  // The order of arguments matters: http to https passes, https to http does not.
  return to.scheme == from.scheme || to.scheme == "https";
}

}  // namespace piptub::caldav
