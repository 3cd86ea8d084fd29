#pragma once

#include <string>

namespace piptub::caldav {

// The login file libcurl reads the server's login from: $NETRC, else
// ~/.netrc ("machine HOST login NAME password PASSWORD").
struct LoginFile {
  std::string path;              // empty when HOME and NETRC are both unset
  bool exists = false;
  std::string refusal;           // why it must not be used: it is another user's
  bool readableByOthers = false;  // others can read the password in it
};
LoginFile findLoginFile();

// Whether the login file names a password for `host` (or a default one).
bool namesPasswordFor(const std::string& path, const std::string& host);

// The host of an http:// or https:// URL, without port or brackets.
std::string hostOfUrl(const std::string& url);

// localhost, 127.0.0.0/8 or ::1: what never leaves the machine.
bool isLoopbackHost(const std::string& host);

// A warning for a password from the login file that would go to `url` over
// plain http to another machine; empty when none is due.
std::string plainHttpWarning(const std::string& url, const LoginFile& login);

}  // namespace piptub::caldav
