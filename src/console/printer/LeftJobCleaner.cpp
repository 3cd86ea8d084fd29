#include "console/printer/LeftJobCleaner.h"

#include <algorithm>
#include <system_error>

#include "console/printer/CupsLibrary.h"
#include "console/printer/JobRequests.h"
#include "console/printer/PipeSignal.h"

namespace piptub::printer {
namespace {

// How long a title left behind is looked for, and how often meanwhile.
std::chrono::milliseconds titleLife(std::chrono::milliseconds limit) { return 2 * limit; }
std::chrono::milliseconds sweepInterval(std::chrono::milliseconds limit) { return limit / 2; }

}  // namespace

LeftJobCleaner::~LeftJobCleaner() {
  if (cleaner_.joinable()) cleaner_.join();
}

void LeftJobCleaner::leave(const JobIdentity& job) {
  {
    std::lock_guard lock(leftMutex_);
    jobsLeft_.push_back(job);
  }
  leftChanged_.notify_all();
}

bool LeftJobCleaner::beginCreating(Connection& connection) {
  std::unique_lock lock(leftMutex_);
  while (sweeps_ > 0 && !connection.gaveUp()) {
    connection.asking();
    leftChanged_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (connection.gaveUp()) return false;
  creating_ = true;
  return true;
}

void LeftJobCleaner::endCreating(const JobIdentity& job, bool perhapsMade) {
  {
    std::lock_guard lock(leftMutex_);
    creating_ = false;
    if (job) ownJobs_.push_back(job.id);
    if (!job && perhapsMade) titlesLeft_.push_back(LeftTitle{job, std::chrono::steady_clock::now()});
  }
  leftChanged_.notify_all();
}

bool LeftJobCleaner::cleanUp(Destination& destination) {
  std::vector<JobIdentity> jobs;
  std::vector<LeftTitle> titles;
  {
    std::lock_guard lock(leftMutex_);
    jobs.swap(jobsLeft_);
    titles = titlesLeft_;
  }
  const std::vector<JobIdentity> keptJobs = cancelJobs(destination, jobs);
  const auto sweptAt = std::chrono::steady_clock::now();
  const bool swept = titles.empty() || sweepTitles(destination, titles);
  std::lock_guard lock(leftMutex_);
  jobsLeft_.insert(jobsLeft_.end(), keptJobs.begin(), keptJobs.end());
  // A title is forgotten once it has been looked for through its life.
  if (swept)
    std::erase_if(titlesLeft_, [&](const LeftTitle& left) { return sweptAt - left.since >= titleLife(answerLimit_); });
  return keptJobs.empty() && swept;
}

std::vector<JobIdentity> LeftJobCleaner::cancelJobs(Destination& destination, const std::vector<JobIdentity>& jobs) {
  std::vector<JobIdentity> kept;
  for (const JobIdentity& job : jobs) {
    // A job the server no longer has, or whose id went to another job, is
    // none of the program's to cancel.
    const JobFate fate = askAbout(destination, job);
    if (fate == JobFate::gone || fate == JobFate::wontPrint) continue;
    if (fate != JobFate::unknown && cancelJob(destination, job.id)) continue;
    // A cancel refused is fine for a job that has ended or is gone.
    const JobFate after = fate == JobFate::unknown ? fate : askAbout(destination, job);
    if (after == JobFate::incomplete || after == JobFate::held || after == JobFate::unknown) kept.push_back(job);
  }
  return kept;
}

bool LeftJobCleaner::sweepTitles(Destination& destination, const std::vector<LeftTitle>& titles) {
  const CupsLibrary& cups = destination.cups;
  Connection& connection = destination.connection;
  std::vector<int> own;
  {
    std::unique_lock lock(leftMutex_);
    while (creating_ && !connection.gaveUp()) {
      connection.asking();
      leftChanged_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (connection.gaveUp()) return false;
    ++sweeps_;
    own = ownJobs_;
  }
  // The user's own jobs not yet done, of a title left behind and made since
  // it was sent, that hold no document and are none of this printer's known
  // jobs: made by a Create-Job whose answer never came.
  auto leftBehind = [&](const cups_job_t& job) {
    if (!job.title || !job.user || std::find(own.begin(), own.end(), job.id) != own.end()) return false;
    for (const LeftTitle& left : titles)
      if (left.job.name == job.title && left.job.user == job.user && job.creation_time >= left.job.madeFrom - 1)
        return true;
    return false;
  };
  cups_job_t* list = nullptr;
  connection.asking();
  const int count = cups.getJobs(destination.http, &list, nullptr, 1, CUPS_WHICHJOBS_ACTIVE);
  bool swept = count >= 0 && !connection.gaveUp();
  for (int i = 0; i < count; ++i) {
    const cups_job_t& job = list[i];
    const bool waiting = job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_HELD;
    if (waiting && job.size == 0 && leftBehind(job)) swept = cancelJob(destination, job.id) && swept;
  }
  if (list) cups.freeJobs(count, list);
  {
    std::lock_guard lock(leftMutex_);
    --sweeps_;
  }
  leftChanged_.notify_all();
  return swept;
}

void LeftJobCleaner::cleanUpLater(const CupsLibrary& cups) {
  std::lock_guard lock(leftMutex_);
  if (cleaning_ || (jobsLeft_.empty() && titlesLeft_.empty())) return;
  if (cleaner_.joinable()) cleaner_.join();  // it has ended: cleaning_ is false
  cleaning_ = true;
  try {
    cleaner_ = std::thread([this, &cups] {
      // SIGPIPE stays held on this thread for its whole life.
      holdPipeSignalForGood();
      // Round after round: at once while jobs are left, every sweep interval
      // while only titles are or the server did not answer, until nothing is
      // left or the printer ends (after one last round). The end is told
      // under the same lock as the last look, so that what a cancel leaves
      // meanwhile is taken up by this thread or by a new one.
      for (bool first = true, cleaned = true, last = false;; first = false) {
        {
          std::unique_lock held(leftMutex_);
          auto nothingLeft = [&] { return jobsLeft_.empty() && titlesLeft_.empty(); };
          if ((!first && last) || nothingLeft() || abandoned_) {
            cleaning_ = false;
            leftChanged_.notify_all();  // the printer's end may wait for it
            return;
          }
          if (!first && !cleaned)
            leftChanged_.wait_for(held, sweepInterval(answerLimit_), [&] { return stopping_; });
          else if (!first && jobsLeft_.empty())
            leftChanged_.wait_for(held, sweepInterval(answerLimit_), [&] { return stopping_ || !jobsLeft_.empty(); });
          last = stopping_;
        }
        Connection connection(cups, answerLimit_);
        {
          std::lock_guard held(leftMutex_);
          if (abandoned_) connection.giveUp();
          cleanerConnection_ = &connection;
        }
        cleaned = false;
        try {
          refusePasswords(cups);
          if (connection.open() == 0) {
            Destination destination(connection);
            cleaned = cleanUp(destination);
          }
        } catch (...) {  // nothing may leave the thread
        }
        connection.close(0);
        std::lock_guard held(leftMutex_);
        cleanerConnection_ = nullptr;
      }
    });
  } catch (const std::system_error&) {
    cleaning_ = false;  // left for the next call
  }
}

// The round is waited for up to the answer limit, so that the end is never
// held longer by a server that keeps trickling its answers; then its
// connection is given up, which ends its waits at once, and the thread is
// joined, so that nothing talks to the server from an ended printer.
void LeftJobCleaner::stop(const CupsLibrary* cups, const JobIdentity& jobInDoubt) {
  {
    std::lock_guard lock(leftMutex_);
    stopping_ = true;
    if (jobInDoubt) jobsLeft_.push_back(jobInDoubt);
  }
  leftChanged_.notify_all();
  if (cups) cleanUpLater(*cups);
  {
    std::unique_lock lock(leftMutex_);
    if (!leftChanged_.wait_for(lock, answerLimit_, [&] { return !cleaning_; })) {
      abandoned_ = true;
      if (cleanerConnection_) cleanerConnection_->giveUp();
    }
  }
  if (cleaner_.joinable()) cleaner_.join();
}

}  // namespace piptub::printer
