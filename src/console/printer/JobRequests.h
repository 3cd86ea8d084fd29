#pragma once

#include "console/printer/ServerCall.h"

namespace piptub::printer {

// What the server says of a job.
enum class JobFate { willPrint, incomplete, wontPrint, unknown };

// Asks the server what became of one of the user's own jobs, by its id;
// unknown when the call was given up or the server could not tell.
JobFate askAbout(Destination& destination, int job);
// Cancels one of the user's own jobs by its id: true once the server
// confirmed it.
bool cancelJob(Destination& destination, int job);

}  // namespace piptub::printer
