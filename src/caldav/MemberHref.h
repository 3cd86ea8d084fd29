#pragma once

#include <optional>
#include <string>

namespace piptub::caldav {

// Where an href a server names lies, read strictly: the sync fetches,
// writes over and deletes only what lies directly inside its collection on
// the collection's own server, so a server (or anything that speaks for
// one) cannot make it send the user's login elsewhere or touch other paths.
//
// An href is a path ("/user/jobs/a.ics"), a path relative to the
// collection ("a.ics") or a whole http(s) URL of the same scheme, host and
// port. Dot-segments are removed after percent-escapes of unreserved
// characters are decoded, as RFC 3986 compares URIs; an escaped "/", "\",
// NUL or control character, a query, a fragment, a login in the URL and a
// malformed escape make the href no path at all.

// The path `href` names on the server at `origin` ("http://host:port"),
// normalised; none when it is on another server or no path of the kind
// above. `base` is the path relative hrefs are read against.
std::optional<std::string> pathOnServer(const std::string& origin, const std::string& base, const std::string& href);

// Whether two normalised paths name the same resource (escapes decoded).
bool samePath(const std::string& a, const std::string& b);

// The href of the member `href` names in the collection at `collectionPath`
// (normalised, with its closing "/") on `origin`: the collection's path and
// the member's own name. None when it names anything else, the collection
// itself included.
std::optional<std::string> memberHref(const std::string& origin, const std::string& collectionPath,
                                      const std::string& href);

}  // namespace piptub::caldav
