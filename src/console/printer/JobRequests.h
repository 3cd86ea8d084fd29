#pragma once

#include <string>

#include "console/printer/ServerCall.h"

namespace piptub::printer {

// A job of the program's own, known by more than its id: a server that lost
// its jobs (it crashed, or its spool was cleared) hands the same ids out
// again, to jobs of other users or other printouts. The job is the
// program's when its name, its user and its time of creation are the ones
// the program sent it with.
struct JobIdentity {
  int id = 0;  // 0: no job
  std::string name;
  std::string user;
  // The span of the server's clock (seconds since the epoch) in which the
  // job was made: from before the Create-Job went to its answer.
  long long madeFrom = 0;
  long long madeUntil = 0;

  explicit operator bool() const { return id > 0; }
};

// What the server says of a job of the program's own.
enum class JobFate {
  willPrint,   // printed, or whole and queued
  held,        // whole, held by the program until it is released
  incomplete,  // still waiting for its document, or without one
  wontPrint,   // cancelled or aborted
  gone,        // the server has no such job of the program's: none under its id, or another's
  unknown,     // the call was given up, or the server could not tell
};

// The hold a job is made with, so that nothing of it prints until the
// program has seen its document confirmed and releases it: a server that
// took the document but never answered, or answers after the printout was
// abandoned, never prints it.
inline constexpr const char* heldUntilReleased = "indefinite";

// The server's clock now, by the Date of its last answer on the
// connection (the program's own clock where it sent none).
long long serverClock(const Destination& destination);

// Asks the server what became of a job, by its id; gone when the job under
// that id is not the one the program made.
JobFate askAbout(Destination& destination, const JobIdentity& job);
// Cancels a job by its id (asked about just before): true once the server
// confirmed it.
bool cancelJob(Destination& destination, int job);
// Lets a held job print, with `holdUntil` as its hold from now on ("no-hold"
// unless the user's options name one): true once the server confirmed it.
bool releaseJob(Destination& destination, int job, const std::string& holdUntil);

}  // namespace piptub::printer
