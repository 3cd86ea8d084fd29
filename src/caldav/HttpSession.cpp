#include "caldav/HttpSession.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace piptub::caldav {
namespace {

// The largest answer kept: far more than a collection of many thousand
// to-dos lists, so a server that sends without end cannot fill the memory.
constexpr std::size_t largestBody = 64u << 20;

// Where an answer's body goes, and whether it grew past `largestBody`.
struct BodySink {
  HttpAnswer& answer;
  bool tooLarge = false;
};

std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  if (sink.answer.body.size() + size * count > largestBody) {
    sink.tooLarge = true;
    return 0;  // libcurl ends the transfer
  }
  sink.answer.body.append(data, size * count);
  return size * count;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return std::string(text);
}

std::size_t keepHeader(char* data, std::size_t size, std::size_t count, void* target) {
  auto& answer = *static_cast<HttpAnswer*>(target);
  const std::string_view line(data, size * count);
  auto value = [&](std::string_view name) -> std::optional<std::string> {
    if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0)
      return trimmed(line.substr(name.size()));
    return std::nullopt;
  };
  if (line.rfind("HTTP/", 0) == 0) answer.etag.clear();  // a new answer (after a 100 Continue)
  if (auto etag = value("etag:")) answer.etag = *etag;
  if (auto location = value("location:")) answer.location = *location;
  if (auto offer = value("www-authenticate:"); offer && strncasecmp(offer->c_str(), "digest", 6) == 0)
    answer.asksForDigest = true;
  return size * count;
}

// Bytes the server must send in each `silence` window for it to count as
// answering: a server that drips a byte now and then is as good as silent.
constexpr curl_off_t leastMove = 1024;

// Watches a transfer from libcurl's progress calls (made at least once a
// second): it ends the transfer at once when the user asks, and after
// `silence` seconds in which the server sent fewer than `leastMove` bytes
// (an answer that small has all come by then). The wait is counted from the
// last such move, or from the moment the request went out whole: while the
// request's own body is still going out, each `leastMove` bytes of it count
// as a move too. There is no limit on the whole request: a slow answer that
// keeps coming is waited for however long it takes. (libcurl's own
// low-speed limit counts the bytes sent as bytes that moved.)
struct Watch {
  bool (*interrupted)();
  std::chrono::seconds silence;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  curl_off_t down = 0, up = 0;  // bytes each way at lastMove
  bool sentWhole = false;
  bool silent = false;
};

int watchTransfer(void* watched, curl_off_t, curl_off_t down, curl_off_t upTotal, curl_off_t up) {
  auto& watch = *static_cast<Watch*>(watched);
  if (watch.interrupted && watch.interrupted()) return 1;
  const auto now = std::chrono::steady_clock::now();
  const bool sentWhole = up >= upTotal;
  const bool moved = down - watch.down >= leastMove || (!sentWhole && up - watch.up >= leastMove) ||
                     (sentWhole && !watch.sentWhole);
  watch.sentWhole = sentWhole;
  if (moved) {
    watch.down = down;
    watch.up = up;
    watch.lastMove = now;
  } else if (now - watch.lastMove >= watch.silence) {
    watch.silent = true;
    return 1;
  }
  return 0;
}

HttpAnswer::Failure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpAnswer::Failure::unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpAnswer::Failure::certificate;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpAnswer::Failure::silent;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpAnswer::Failure::interrupted;
    default:
      return HttpAnswer::Failure::other;
  }
}

}  // namespace

HttpSession::HttpSession(const CurlLibrary& curl, bool (*interrupted)(), long silence)
    : curl_(curl), handle_(curl.init()), interrupted_(interrupted), silence_(silence) {}

HttpSession::~HttpSession() {
  if (handle_) curl_.cleanup(handle_);
}

// Where the request goes and with which login: http(s) only, the login
// file's password, the certificates the environment names, both checked.
void HttpSession::setAddressAndLogin(const std::string& url) {
  CURL* h = handle_;
  curl_.setOption(h, CURLOPT_URL, url.c_str());
  curl_.setOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_.setOption(h, CURLOPT_NOSIGNAL, 1L);
  curl_.setOption(h, CURLOPT_USERAGENT, "piptub/" PIPTUB_VERSION);
  curl_.setOption(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
  if (const char* netrc = std::getenv("NETRC"); netrc && *netrc) curl_.setOption(h, CURLOPT_NETRC_FILE, netrc);
  curl_.setOption(h, CURLOPT_HTTPAUTH, digest_ ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle)
    curl_.setOption(h, CURLOPT_CAINFO, bundle);
  else if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_.setOption(h, CURLOPT_CAINFO, file);
  curl_.setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_.setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
}

HttpAnswer HttpSession::request(std::string_view method, const std::string& url,
                                const std::vector<std::string>& headers, std::string_view body) {
  HttpAnswer answer;
  if (!handle_) {
    answer.failure = HttpAnswer::Failure::other;
    answer.problem = "libcurl cannot start a transfer";
    return answer;
  }
  if (interrupted_ && interrupted_()) {
    answer.failure = HttpAnswer::Failure::interrupted;
    answer.problem = "interrupted";
    return answer;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    answer = HttpAnswer{};
    ++requests_;
    CURL* h = handle_;
    const std::string methodText(method);
    setAddressAndLogin(url);
    // No more than `silence_` seconds with nothing moving, connecting included.
    Watch watch{interrupted_, std::chrono::seconds(silence_)};
    curl_.setOption(h, CURLOPT_CONNECTTIMEOUT, silence_);
    curl_.setOption(h, CURLOPT_NOPROGRESS, 0L);
    curl_.setOption(h, CURLOPT_XFERINFOFUNCTION, &watchTransfer);
    curl_.setOption(h, CURLOPT_XFERINFODATA, &watch);
    curl_.setOption(h, CURLOPT_WRITEFUNCTION, &keepBody);
    BodySink sink{answer};
    curl_.setOption(h, CURLOPT_WRITEDATA, &sink);
    curl_.setOption(h, CURLOPT_HEADERFUNCTION, &keepHeader);
    curl_.setOption(h, CURLOPT_HEADERDATA, &answer);
    if (body.empty() && (method == "GET" || method == "DELETE")) {
      curl_.setOption(h, CURLOPT_HTTPGET, 1L);
    } else {
      curl_.setOption(h, CURLOPT_POSTFIELDS, body.data());
      curl_.setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_.setOption(h, CURLOPT_CUSTOMREQUEST, methodText.c_str());
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_.listAppend(list, header.c_str());
    // No "Expect: 100-continue" pause before a body.
    list = curl_.listAppend(list, "Expect:");
    curl_.setOption(h, CURLOPT_HTTPHEADER, list);
    const CURLcode code = curl_.perform(h);
    curl_.setOption(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_.listFree(list);
    if (code != CURLE_OK) {
      answer.failure = watch.silent ? HttpAnswer::Failure::silent : failureOf(code);
      answer.problem = watch.silent ? "no answer for " + std::to_string(silence_) + " seconds" : curl_.errorText(code);
      if (sink.tooLarge) {
        answer.failure = HttpAnswer::Failure::other;
        answer.problem = "the server's answer is larger than " + std::to_string(largestBody >> 20) + " MiB";
      }
      answer.body.clear();
      return answer;
    }
    curl_.getInfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    // A server that wants Digest gets it from the next request on.
    if (answer.status == 401 && answer.asksForDigest && !digest_) {
      digest_ = true;
      continue;
    }
    break;
  }
  return answer;
}

}  // namespace piptub::caldav
