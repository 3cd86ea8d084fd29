#pragma once

#include <string>

#include "caldav/CalendarCollection.h"

namespace piptub::caldav {

// Why a request to the server at `url` came to nothing, in words for people:
// no connection, a certificate that cannot be verified, silence, a refused
// login or access, no collection there, or a collection that moved.
std::string serverProblem(const std::string& url, const ServerOutcome& outcome);

}  // namespace piptub::caldav
