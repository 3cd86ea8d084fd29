#pragma once

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace piptub {

// A CUPS server of the test's own (support/cups/private-cups-server.sh),
// listening only on a socket in a temporary folder, with one default queue
// "Test" that writes each job's bytes to a file. The test process is pointed
// at it through CUPS_SERVER, with PRINTER and LPDEST unset, so nothing can
// reach the machine's own print server or a real printer. A server that
// cannot be started fails the test that asked for it. The server ends with
// the test however the test ends: a process that dies without unwinding (a
// crash, a kill) has it stopped by a watcher the script leaves behind.
class PrivatePrintServer {
 public:
  PrivatePrintServer() {
    // A server started by root runs the queue's filter as the user lp,
    // which must reach the folder.
    ::chmod(folder_.path().c_str(), 0755);
    ::setenv("CUPS_SERVER", socket().c_str(), 1);
    ::unsetenv("PRINTER");
    ::unsetenv("LPDEST");
    start();
  }
  // CUPS_SERVER keeps naming the stopped server, so nothing later in the
  // process can fall back to the machine's own.
  ~PrivatePrintServer() {
    thaw();
    script("stop");
  }
  PrivatePrintServer(const PrivatePrintServer&) = delete;
  PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

  void start() {
    if (script("start", std::to_string(::getpid())) != 0)
      throw std::runtime_error("the private CUPS server did not start: " + output_);
  }
  void stop() { script("stop"); }
  // Ends the server at once, as a crash would (SIGKILL), and starts it
  // again without the jobs it had: their files and its job cache are gone,
  // so it hands job ids out from 1 again.
  void crashLosingJobs() {
    const std::string dir = folder().string();
    run("pid=$(cat '" + dir + "/cupsd.pid') && kill -9 \"$pid\"; "
        "while grep -q cupsd /proc/\"$pid\"/cmdline 2>/dev/null; do sleep 0.02; done; "
        "rm -f '" + dir + "'/spool/c* '" + dir + "'/spool/d* '" + dir + "/cache/job.cache' '" + dir + "/cupsd.pid'");
    start();
  }
  // Stops the server where it is (SIGSTOP), as a server that froze, and
  // lets it go on (SIGCONT). It is let go on before it is stopped for good.
  void freeze() { signalServer("STOP"); }
  void thaw() { signalServer("CONT"); }
  // Adds the queue "Office", a printer with a driver that makes pages:
  // cups-filters' Generic PDF Printer, on the paper size given, whose device
  // is the file office.out in the server's folder. A text job comes out of
  // it as a PDF behind a short PJL header.
  void addOfficeQueue(const std::string& pageSize = "A4") {
    folder_.write("server/office.out", "");
    ::chmod((folder_ / "server" / "office.out").c_str(), 0644);
    // -P with a PPD prints a warning that drivers are deprecated.
    if (run("lpadmin -p Office -E -v 'file://" + (folder_ / "server" / "office.out").string() +
            "' -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd -o PageSize=" + pageSize) != 0)
      throw std::runtime_error("the office queue was not made: " + output_);
  }
  // The bytes of the office queue's last job.
  std::string officePrinted() const { return folder_.read("server/office.out"); }

  std::string socket() const { return (folder_ / "server" / "cups.sock").string(); }
  // The server's folder: its settings under etc/, the queue's file out.prn.
  std::filesystem::path folder() const { return folder_ / "server"; }

  // Runs a CUPS command (lpadmin, cupsreject, lp ...) on this server; its exit status.
  int command(const std::string& line) { return run(line); }

  // Printer state reasons for the next job (see the script); empty text removes them.
  void setFault(const std::string& reasons) {
    if (reasons.empty())
      std::remove((folder_ / "server" / "fault").c_str());
    else
      folder_.write("server/fault", reasons + "\n");
  }

  // Waits until a shell condition on this server holds; false after the limit.
  bool waitFor(const std::string& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (run(condition) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until no queue has a job left to print: lpstat, asked for the
  // jobs not yet done, answers and lists none, and the full list of jobs
  // holds none still waiting (a job the server has just made may be missing
  // from the first for a moment).
  bool waitUntilIdle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (run("out=$(lpstat -o) && test -z \"$out\"") == 0 && noJobWaiting()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The server's error log, to show with a failure.
  std::string log() const { return folder_.read("server/log/error_log"); }
  // The bytes of the last job printed.
  std::string printed() const { return folder_.read("server/out.prn"); }
  // Empties the queue's file, so the next job's arrival can be seen.
  void clearPrinted() const { folder_.write("server/out.prn", ""); }
  // How many jobs were printed to the end.
  int completedJobs() { return count("lpstat -W completed -o Test"); }
  // How many jobs the queue holds in any state.
  int allJobs() { return count("lpstat -W all -o Test"); }

  // A job as the server keeps it.
  struct Job {
    std::string title;
    std::string format;  // the document format it was sent in
    ipp_jstate_t state = IPP_JSTATE_PENDING;
  };
  // The jobs of a queue in any state, oldest first, asked of the server
  // through libcups.
  std::vector<Job> jobs(const std::string& queue) { return listJobs(queue.c_str()); }

 private:
  bool noJobWaiting() {
    const std::vector<Job> all = listJobs(nullptr);
    return listed_ && std::none_of(all.begin(), all.end(), [](const Job& job) { return job.state <= IPP_JSTATE_STOPPED; });
  }
  // The jobs of a queue, or of every queue for none; listed_ tells whether
  // the server answered.
  std::vector<Job> listJobs(const char* queue) {
    using GetJobs = int (*)(http_t*, cups_job_t**, const char*, int, int);
    using FreeJobs = void (*)(int, cups_job_t*);
    using SetServer = void (*)(const char*);
    void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error("libcups.so.2 not found");
    auto setServer = reinterpret_cast<SetServer>(::dlsym(library, "cupsSetServer"));
    auto getJobs = reinterpret_cast<GetJobs>(::dlsym(library, "cupsGetJobs2"));
    auto freeJobs = reinterpret_cast<FreeJobs>(::dlsym(library, "cupsFreeJobs"));
    setServer(socket().c_str());
    cups_job_t* list = nullptr;
    const int count = getJobs(CUPS_HTTP_DEFAULT, &list, queue, 0, CUPS_WHICHJOBS_ALL);
    listed_ = count >= 0;
    std::vector<std::pair<int, Job>> byId;
    for (int i = 0; i < count; ++i) byId.push_back({list[i].id, Job{list[i].title, list[i].format, list[i].state}});
    freeJobs(count, list);
    setServer(nullptr);
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Job> found;
    for (auto& [id, job] : byId) found.push_back(std::move(job));
    return found;
  }

  int script(const std::string& action, const std::string& owner = {}) {
    return run("'" PIPTUB_CUPS_SERVER_SCRIPT "' " + action + " '" + (folder_ / "server").string() + "' " + owner);
  }

  // Every command of the line talks to this server, and finds lpadmin,
  // cupsreject and the like in /usr/sbin, which an ordinary user's path lacks.
  int run(const std::string& line) {
    output_.clear();
    const std::string full = "export PATH=\"$PATH:/usr/sbin\" CUPS_SERVER='" + socket() + "'; " + line + " 2>&1";
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output_ += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void signalServer(const std::string& name) {
    // Only while the pid is still this folder's cupsd.
    run("pid=$(cat '" + folder().string() + "/cupsd.pid' 2>/dev/null) && grep -q cupsd /proc/\"$pid\"/cmdline && kill -" +
        name + " \"$pid\"");
  }

  int count(const std::string& listing) {
    run(listing + " | wc -l");
    return std::atoi(output_.c_str());
  }

  TempFolder folder_;
  std::string output_;
  bool listed_ = false;
};

}  // namespace piptub
