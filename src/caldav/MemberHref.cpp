/*
 * Turns an href from a server into a normalised path and checks that it names a direct member of a
 * collection. memberHref calls pathOnServer, which compares origins for a whole URL, or joins a
 * relative href to the base, then normalises escapes and removes dot segments, in that order. An
 * empty optional from any step ends the work, so callers get either a normalised result or none.
 */
#include "caldav/MemberHref.h"

#include <cctype>
#include <string_view>

namespace piptub::caldav {
namespace {

// The value 0 to 15 of a hex digit in either case, or -1, which callers test before combining two
// digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The path with escapes of unreserved characters decoded and the others
// spelled in capitals; none when an escape is malformed or stands for a
// character that could change where the path leads.
std::optional<std::string> normalisedEscapes(std::string_view path) {
  // One spelling for each escape lets later steps compare text: "%7e" becomes "~" and "%c3"
  // becomes "%C3".
  std::string result;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Bytes from 0x80 up pass through unescaped; the cast to unsigned keeps them from comparing as
    // negative and falling under 0x20.
    if (c <= 0x20 || c == 0x7f || c == '\\' || c == '?' || c == '#') return std::nullopt;
    if (c != '%') {
      result += static_cast<char>(c);
      continue;
    }
    // Both digits must lie inside the path: "%4" has size 2, and 0 + 2 >= 2 rejects it, while
    // "%41" passes.
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = hexValue(path[i + 1]), low = hexValue(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const unsigned char decoded = static_cast<unsigned char>(high * 16 + low);
    // A decoded slash would add a segment that was not there in the escaped text, so "a%2Fb" is
    // refused rather than kept.
    if (decoded < 0x20 || decoded == 0x7f || decoded == '/' || decoded == '\\') return std::nullopt;
    if (unreserved(decoded)) {
      result += static_cast<char>(decoded);
    } else {
      static constexpr char digits[] = "0123456789ABCDEF";
      result += '%';
      result += digits[decoded >> 4];
      result += digits[decoded & 15];
    }
    // Skips the two digits; the loop's own increment steps past the percent sign.
    i += 2;
  }
  return result;
}

// RFC 3986 5.2.4: "." and ".." segments removed from an absolute path.
std::string withoutDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.substr(0, 3) == "/./") {
      // Removes "/." and keeps the slash that starts the next segment.
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.substr(0, 4) == "/../" || input == "/..") {
      // For "/a/b/../c" the output is "/a/b" here and the input becomes "/c"; cutting the output
      // at its last slash leaves "/a", and the result is "/a/c". At the root there is nothing to
      // cut, so ".." stays at the root.
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const auto slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else {
      // The search starts at 1 to pass the segment's own leading slash. At least one character is
      // therefore consumed each round, and the loop ends.
      const auto next = input.find('/', 1);
      const std::string_view segment = input.substr(0, next);
      output += segment;
      input.remove_prefix(segment.size());
    }
  }
  return output.empty() ? "/" : output;
}

// Decodes every well-formed escape and copies a malformed one as it stands. The result serves
// comparison only, since a decoded "%25" can no longer be told from a plain percent sign.
std::string decoded(std::string_view path) {
  std::string result;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
      result += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
      i += 2;
    } else {
      result += path[i];
    }
  }
  return result;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

// The scheme, host and port of "scheme://host[:port]", the default port
// spelled out; none with a login in it or no http(s) scheme.
std::optional<Origin> originOf(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  Origin origin{lower(text.substr(0, colon)), {}, {}};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  std::string_view authority = text.substr(colon + 3);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port;
  // A colon before the closing bracket belongs to an IPv6 address: "[::1]" has no port, "[::1]:81"
  // has port 81.
  const auto close = authority.rfind(']');
  const auto portColon = authority.rfind(':');
  if (portColon != std::string_view::npos && (close == std::string_view::npos || portColon > close)) {
    port = authority.substr(portColon + 1);
    authority = authority.substr(0, portColon);
  }
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  origin.host = lower(authority);
  origin.port = port.empty() ? (origin.scheme == "https" ? "443" : "80") : std::string(port);
  return origin;
}

}  // namespace

std::optional<std::string> pathOnServer(const std::string& origin, const std::string& base, const std::string& href) {
  std::string path;
  if (href.rfind("//", 0) == 0) return std::nullopt;  // another server, named without a scheme
  const auto colon = href.find(':');
  const auto slash = href.find('/');
  // A colon ahead of the first slash can only end a scheme, so "a:b.ics" goes this way and is
  // refused for want of "://", while "./a:b.ics" is read as a relative path.
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
    // A whole URL: it must name the collection's own server.
    const auto scheme = href.find("://");
    if (scheme != colon) return std::nullopt;
    const auto pathStart = href.find('/', scheme + 3);
    const std::string authority = href.substr(0, pathStart);
    const std::optional<Origin> theirs = originOf(authority), ours = originOf(origin);
    if (!theirs || !ours || !(*theirs == *ours)) return std::nullopt;
    path = pathStart == std::string::npos ? "/" : href.substr(pathStart);
  } else if (!href.empty() && href.front() == '/') {
    path = href;
  } else {
    // Keeps the base up to its last slash: "a.ics" against "/user/jobs/" gives "/user/jobs/a.ics",
    // but against "/user/jobs" it gives "/user/a.ics".
    const auto lastSlash = base.rfind('/');
    path = (lastSlash == std::string::npos ? std::string("/") : base.substr(0, lastSlash + 1)) + href;
  }
  // Escapes come first because "%2e%2e" must have become ".." before dot segments are removed;
  // otherwise it would survive as an ordinary name.
  std::optional<std::string> escaped = normalisedEscapes(path);
  if (!escaped) return std::nullopt;
  return withoutDotSegments(*escaped);
}

// Normalising leaves "!" and "%21" apart, since "!" is not unreserved; decoding both sides makes
// them equal.
bool samePath(const std::string& a, const std::string& b) { return decoded(a) == decoded(b); }

std::optional<std::string> memberHref(const std::string& origin, const std::string& collectionPath,
                                      const std::string& href) {
  const std::optional<std::string> path = pathOnServer(origin, collectionPath, href);
  if (!path) return std::nullopt;
  const auto slash = path->rfind('/');
  const std::string folder = path->substr(0, slash + 1);
  const std::string name = path->substr(slash + 1);
  // An empty name is the collection itself. A member of a subfolder fails the comparison, as its
  // folder is longer than the collection's path.
  if (name.empty() || !samePath(folder, collectionPath)) return std::nullopt;
  // The folder is given in the collection's own spelling, so differently escaped folders still
  // yield one href for one member.
  return collectionPath + name;
}

}  // namespace piptub::caldav
