/*
 * Words a failed request for the user, each message opening with the URL. A transport failure is
 * explained by its failure kind and leaves the status unread; any other outcome is explained by
 * its HTTP status.
 */
#include "caldav/ServerProblem.h"

namespace piptub::caldav {

std::string serverProblem(const std::string& url, const ServerOutcome& outcome) {
  if (outcome.kind == ServerOutcome::Kind::transport) {
    switch (outcome.failure) {
      case HttpAnswer::Failure::unreachable:
        return url + ": the server cannot be reached (" + outcome.problem + ")";
      case HttpAnswer::Failure::certificate:
        return url + ": the server's certificate cannot be verified, so the connection is refused (" +
               outcome.problem +
               "); a server with a certificate authority of its own needs that authority's certificate named "
               "in SSL_CERT_FILE or CURL_CA_BUNDLE";
      case HttpAnswer::Failure::silent:
        return url + ": the server stopped answering (" + outcome.problem + ")";
      case HttpAnswer::Failure::interrupted:
        return url + ": interrupted";
      // Failures without wording of their own rely on libcurl's text in the problem field.
      default:
        return url + ": " + outcome.problem;
    }
  }
  switch (outcome.status) {
    case 401:
      return url + ": the server refused the login (401); the login comes from ~/.netrc: "
                   "machine HOST login NAME password PASSWORD";
    case 403:
      return url + ": the server refused access to the collection (403)";
    case 404:
      return url + ": there is no collection at this URL (404)";
    case 301:
    case 302:
    case 307:
    case 308:
      // The new address is only reported, not followed, so the user decides whether to sync there.
      // Without a location the general problem text is used.
      if (!outcome.location.empty())
        return url + ": the server says the collection is at " + outcome.location + "; sync with that URL";
      return url + ": " + outcome.problem;
    // A status not listed above, such as 500, shows the outcome's problem text without advice.
    default:
      return url + ": " + outcome.problem;
  }
}

}  // namespace piptub::caldav
