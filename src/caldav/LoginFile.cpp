/*
 * Locates the netrc file that holds the user's logins and warns when a password in it would cross
 * the network unencrypted. findLoginFile settles path, existence, ownership and permissions from a
 * stat alone. plainHttpWarning takes that result and opens the file only once the scheme, refusal
 * and loopback checks leave a warning possible.
 */
#include "caldav/LoginFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "console/files/WholeFile.h"

namespace piptub::caldav {

LoginFile findLoginFile() {
  LoginFile login;
  // A NETRC that is set but empty counts as unset. A non-empty one wins even when no such file
  // exists; HOME is not tried then.
  if (const char* netrc = std::getenv("NETRC"); netrc && *netrc)
    login.path = netrc;
  else if (const char* home = std::getenv("HOME"); home && *home)
    login.path = std::string(home) + "/.netrc";
  struct stat status {};
  if (login.path.empty() || ::stat(login.path.c_str(), &status) != 0) return login;
  login.exists = true;
  // Whoever owns it chooses where the password goes and can read it.
  if (status.st_uid != ::geteuid())
    login.refusal = login.path + " belongs to another user (uid " + std::to_string(status.st_uid) +
                    "), so its logins are not used: only a login file of your own is trusted with a password";
  // The mask covers every group and other bit: mode 0640 leaves 040 and sets the flag, 0600 leaves
  // 0.
  login.readableByOthers = (status.st_mode & 077) != 0;
  return login;
}

bool namesPasswordFor(const std::string& path, const std::string& host) {
  std::string text;
  // A true result from readWholeFile is taken as a failed read, which counts as no password.
  if (path.empty() || readWholeFile(path, text)) return false;
  std::istringstream words(text);
  std::string word;
  bool matching = false;
  while (words >> word) {
    if (word == "machine") {
      std::string machine;
      words >> machine;
      // Each machine entry replaces the state of the one before, so a password counts only under
      // the latest matching name.
      matching = machine == host;
    } else if (word == "default") {
      matching = true;
    } else if (word == "password" && matching) {
      return true;
    } else if (word == "macdef") {
      matching = false;
    }
  }
  return false;
}

std::string hostOfUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find('/', start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The colons inside an IPv6 address must not be taken for the port's: "[::1]:8080" has its
  // bracket at 4, so three characters from 1 give "::1".
  if (!authority.empty() && authority.front() == '[') return authority.substr(1, authority.find(']') - 1);
  return authority.substr(0, authority.find(':'));
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  // Only an address is known to stay here: a name such as 127.example.org
  // may lead anywhere.
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string plainHttpWarning(const std::string& url, const LoginFile& login) {
  if (url.rfind("http://", 0) != 0 || !login.exists || !login.refusal.empty()) return {};
  const std::string host = hostOfUrl(url);
  if (isLoopbackHost(host) || !namesPasswordFor(login.path, host)) return {};
  return "warning: " + url + " is plain http: the password from " + login.path +
         " would go over the network unencrypted, for anyone on the way to read; use https:// if the server "
         "offers it";
}

}  // namespace piptub::caldav
