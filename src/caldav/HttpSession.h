#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "caldav/CurlLibrary.h"

namespace piptub::caldav {

// What became of one HTTP request.
struct HttpAnswer {
  enum class Failure {
    none,          // the server answered: see status
    unreachable,   // no connection (name unknown, refused, no route)
    certificate,   // TLS: the server's certificate cannot be verified
    silent,        // (next to) no byte for the longest wait allowed, or connection dropped
    interrupted,   // given up on the user's request (Ctrl-C)
    other,         // any other failure of the transfer
  };
  Failure failure = Failure::none;
  std::string problem;  // for a failure, libcurl's words for it
  long status = 0;      // the HTTP status code
  std::string etag;     // the ETag header, quotes included, when there was one
  std::string location;
  bool asksForDigest = false;  // a 401 whose WWW-Authenticate offers Digest
  std::string body;
};

// One connection's worth of HTTP requests to one server through libcurl: the
// connection is kept open between requests. The login comes only from
// ~/.netrc (or the file NETRC names), as for curl and git; nothing ever asks
// for a password. TLS is verified against the system's certificates, or the
// bundle CURL_CA_BUNDLE or SSL_CERT_FILE names. A request gives up after
// `silence` seconds in which the server sent (next to) nothing, at once when
// `interrupted` says so, and when its answer grows past 64 MiB.
class HttpSession {
 public:
  HttpSession(const CurlLibrary& curl, bool (*interrupted)(), long silence = 30);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  HttpAnswer request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
                     std::string_view body = {});
  // How many requests went out, for the progress and the tests.
  int requestCount() const { return requests_; }

 private:
  void setAddressAndLogin(const std::string& url);

  const CurlLibrary& curl_;
  CURL* handle_;
  bool (*interrupted_)();
  long silence_;
  bool digest_ = false;
  int requests_ = 0;
};

}  // namespace piptub::caldav
