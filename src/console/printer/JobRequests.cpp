#include "console/printer/JobRequests.h"

#include <cstdio>
#include <cstring>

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

}  // namespace

JobFate askAbout(Destination& destination, int job) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) return JobFate::unknown;
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, jobRequest(cups, IPP_OP_GET_JOB_ATTRIBUTES, job), "/jobs/");
  if (!response) return JobFate::unknown;
  struct Release {
    const CupsLibrary& cups;
    ipp_t* response;
    ~Release() { cups.deleteMessage(response); }
  } release{cups, response};
  if (destination.connection.gaveUp()) return JobFate::unknown;
  const ipp_status_t status = cups.statusCode(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return JobFate::wontPrint;  // no such job: nothing to print
  if (status > IPP_STATUS_OK_CONFLICTING) return JobFate::unknown;
  ipp_attribute_t* state = cups.findAttribute(response, "job-state", IPP_TAG_ENUM);
  if (!state) return JobFate::unknown;
  switch (cups.getInteger(state, 0)) {
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
      return JobFate::wontPrint;
    case IPP_JSTATE_COMPLETED:
      return JobFate::willPrint;
    default:
      break;
  }
  // Waiting, held, printing or stopped: it prints once its document is
  // whole. A job that still expects its document, or has none, never will.
  if (ipp_attribute_t* reasons = cups.findAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < cups.getCount(reasons); ++i)
      if (contains(cups.getString(reasons, i, nullptr), "job-incoming")) return JobFate::incomplete;
  ipp_attribute_t* documents = cups.findAttribute(response, "number-of-documents", IPP_TAG_INTEGER);
  if (documents && cups.getInteger(documents, 0) == 0) return JobFate::incomplete;
  return JobFate::willPrint;
}

bool cancelJob(Destination& destination, int job) {
  const CupsLibrary& cups = destination.cups;
  if (destination.connection.gaveUp()) return false;
  destination.connection.asking();
  ipp_t* response = cups.doRequest(destination.http, jobRequest(cups, IPP_OP_CANCEL_JOB, job), "/jobs/");
  if (!response) return false;
  const bool cancelled = cups.statusCode(response) <= IPP_STATUS_OK_CONFLICTING && !destination.connection.gaveUp();
  cups.deleteMessage(response);
  return cancelled;
}

}  // namespace piptub::printer
