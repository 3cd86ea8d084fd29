#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/printer/JobRequests.h"
#include "console/printer/ServerCall.h"

namespace piptub::printer {

// Cancels what abandoned or failed printouts left on the server, so that
// they leave no job there: a job made is cancelled by its id once the server
// shows it is still the program's (see JobIdentity: a job of another under
// a reused id is left alone), and a job whose making was cut off (the
// server may have made it without the program learning its id) is looked
// for among the user's own jobs that are still waiting without a document,
// by the printout's title and the time it was sent, for a while after (a
// slow server may make it late). Both are done on a thread of their own, so
// that the screen does not wait for them, again every sweep interval while
// the server does not answer, and at the next call to the server
// (cleanUp). A job that was never released does not print meanwhile.
class LeftJobCleaner {
 public:
  explicit LeftJobCleaner(std::chrono::milliseconds answerLimit) : answerLimit_(answerLimit) {}
  // Joins the cleaning thread; see stop for the printer's end.
  ~LeftJobCleaner();
  LeftJobCleaner(const LeftJobCleaner&) = delete;
  LeftJobCleaner& operator=(const LeftJobCleaner&) = delete;

  // A job made and then abandoned: to be cancelled.
  void leave(const JobIdentity& job);

  // Around a Create-Job: the job is made while no clean-up looks through
  // the user's jobs for ones left without an id, since the job would be one
  // of them until its id comes back. beginCreating waits for such a look to
  // end; false when the call was given up meanwhile (nothing is to be made).
  bool beginCreating(Connection& connection);
  // The Create-Job's outcome: the job made (its id 0 for none), or, when
  // none was made, whether the server may have made one all the same, to be
  // looked for by its name and time.
  void endCreating(const JobIdentity& job, bool perhapsMade);

  // Cancels the jobs left behind by earlier printouts; false when the server
  // could not be asked, which leaves them for the next call.
  bool cleanUp(Destination& destination);
  // Starts cleaning up on a thread of its own, unless one is at it.
  void cleanUpLater(const CupsLibrary& cups);

  // The printer's end: what is left on the server, and a printout still in
  // doubt (none when its id is 0), get one last round of clean-up at once,
  // waited for up to the answer limit. `cups` is null when libcups was
  // never loaded.
  void stop(const CupsLibrary* cups, const JobIdentity& jobInDoubt);

 private:
  const std::chrono::milliseconds answerLimit_;

  // What earlier printouts left on the server to cancel: jobs by their id,
  // and titles of jobs that may have been made without their id coming back.
  // A title is looked for again and again for a while (see titleLife),
  // since a slow server may make the job late. Shared with the cleaning
  // thread.
  struct LeftTitle {
    JobIdentity job;  // its name, user and the server's time it was sent at
    std::chrono::steady_clock::time_point since;
  };
  // Each a step of cleanUp: the jobs whose cancel is still to be confirmed,
  // and whether the user's jobs could be looked through.
  std::vector<JobIdentity> cancelJobs(Destination& destination, const std::vector<JobIdentity>& jobs);
  bool sweepTitles(Destination& destination, const std::vector<LeftTitle>& titles);
  std::mutex leftMutex_;
  std::condition_variable leftChanged_;
  std::vector<JobIdentity> jobsLeft_;
  std::vector<LeftTitle> titlesLeft_;
  // The ids of the jobs this printer made: never taken for one left behind.
  std::vector<int> ownJobs_;
  // A Create-Job is on its way, or the user's jobs are being looked
  // through for the titles left (by the cleaning thread and a call at
  // once, hence a count): never both at once, so that a job being made is
  // never taken for one left behind.
  bool creating_ = false;
  int sweeps_ = 0;
  bool cleaning_ = false;  // the cleaning thread runs
  bool stopping_ = false;  // the printer is ending: one last round at once
  // The printer has waited its last for the cleaning thread: the
  // connection it talks on is given up, and it makes no new one.
  bool abandoned_ = false;
  Connection* cleanerConnection_ = nullptr;  // the cleaning thread's, while it has one
  std::thread cleaner_;
};

}  // namespace piptub::printer
