#include "console/printer/JobRequests.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/printer/CupsLibrary.h"

namespace piptub::printer {
namespace {

bool contains(const char* text, const char* part) { return text && std::strstr(text, part); }

// An IPP request on one of the user's own jobs, by its id.
ipp_t* jobRequest(const CupsLibrary& cups, ipp_op_t operation, int job) {
  char uri[64];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ipp_t* request = cups.newRequest(operation);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
  return request;
}

// Sends a request on a job; true once the server confirmed it.
bool confirmed(Destination& destination, ipp_t* request) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) {
    cups.deleteMessage(request);
    return false;
  }
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, request, "/jobs/");
  if (!response) return false;
  const bool done = cups.statusCode(response) <= IPP_STATUS_OK_CONFLICTING && !destination.connection.gaveUp();
  cups.deleteMessage(response);
  return done;
}

// The server's clock is read in whole seconds, and the job's time of
// creation too: a second either way is the same moment.
constexpr long long clockSlack = 1;

bool sameJob(const CupsLibrary& cups, ipp_t* response, const JobIdentity& job) {
  auto text = [&](const char* name) -> std::string {
    ipp_attribute_t* attribute = cups.findAttribute(response, name, IPP_TAG_ZERO);
    const char* value = attribute ? cups.getString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
  };
  ipp_attribute_t* made = cups.findAttribute(response, "time-at-creation", IPP_TAG_INTEGER);
  if (!made || text("job-name") != job.name || text("job-originating-user-name") != job.user) return false;
  const long long at = cups.getInteger(made, 0);
  return at >= job.madeFrom - clockSlack && at <= job.madeUntil + clockSlack;
}

}  // namespace

long long serverClock(const Destination& destination) {
  const char* date = destination.cups.getField(destination.http, HTTP_FIELD_DATE);
  const time_t at = date && *date ? destination.cups.dateTime(date) : 0;
  return at > 0 ? static_cast<long long>(at) : static_cast<long long>(std::time(nullptr));
}

JobFate askAbout(Destination& destination, const JobIdentity& job) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) return JobFate::unknown;
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, jobRequest(cups, IPP_OP_GET_JOB_ATTRIBUTES, job.id), "/jobs/");
  if (!response) return JobFate::unknown;
  struct Release {
    const CupsLibrary& cups;
    ipp_t* response;
    ~Release() { cups.deleteMessage(response); }
  } release{cups, response};
  if (destination.connection.gaveUp()) return JobFate::unknown;
  const ipp_status_t status = cups.statusCode(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return JobFate::gone;
  if (status > IPP_STATUS_OK_CONFLICTING) return JobFate::unknown;
  if (!sameJob(cups, response, job)) return JobFate::gone;  // the id went to another job
  ipp_attribute_t* state = cups.findAttribute(response, "job-state", IPP_TAG_ENUM);
  if (!state) return JobFate::unknown;
  const int jobState = cups.getInteger(state, 0);
  switch (jobState) {
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
      return JobFate::wontPrint;
    case IPP_JSTATE_COMPLETED:
      return JobFate::willPrint;
    default:
      break;
  }
  // Waiting, held, printing or stopped: it prints once its document is
  // whole and it is released. A job that still expects its document, or has
  // none, never will.
  if (ipp_attribute_t* reasons = cups.findAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < cups.getCount(reasons); ++i)
      if (contains(cups.getString(reasons, i, nullptr), "job-incoming")) return JobFate::incomplete;
  ipp_attribute_t* documents = cups.findAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
  if (documents && cups.getInteger(documents, 0) == 0) return JobFate::incomplete;
  return jobState == IPP_JSTATE_HELD ? JobFate::held : JobFate::willPrint;
}

bool cancelJob(Destination& destination, int job) {
  return confirmed(destination, jobRequest(destination.cups, IPP_OP_CANCEL_JOB, job));
}

bool releaseJob(Destination& destination, int job, const std::string& holdUntil) {
  const CupsLibrary& cups = destination.cups;
  ipp_t* request = jobRequest(cups, IPP_OP_SET_JOB_ATTRIBUTES, job);
  // A named period is a keyword, a time of day (as lp -H takes it) a name.
  static const char* const periods[] = {"no-hold",  "indefinite",   "day-time",    "evening",
                                        "night",    "second-shift", "third-shift", "weekend"};
  ipp_tag_t tag = IPP_TAG_NAME;
  for (const char* period : periods)
    if (holdUntil == period) tag = IPP_TAG_KEYWORD;
  cups.addString(request, IPP_TAG_JOB, tag, "job-hold-until", nullptr, holdUntil.c_str());
  return confirmed(destination, request);
}

}  // namespace piptub::printer
