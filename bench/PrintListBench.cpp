// Printing the task list of a 500-entry work file to the system print
// spooler: the printout laid out line by line, checked against the
// destination's state and handed over as one job to a CUPS server of the
// benchmark's own (the one the tests use): as raw bytes to its line printer,
// then, in the second figure, until the queue's file device holds the job's
// bytes; in the third as a text job to an office queue whose driver makes
// the pages (handed over only: the driver's work is the spooler's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "frame/Program.h"
#include "support/PrivatePrintServer.h"
#include "support/SpoolerDevice.h"
#include "support/TempFolder.h"
#include "tasks/PrintTasks.h"

namespace piptub {
namespace {

constexpr int entries = 500;

std::string workFile() {
  std::string bytes;
  for (int entry = 1; entry <= entries; ++entry) {
    const std::string n = std::to_string(entry);
    bytes += "\"Task " + n + ": check the quarterly figures\",\"12-01-2026\",\"" +
             (entry % 2 ? "063027" : "") + "\",\"Dept:" + n + "\",\"\",\"a note\",\"\",\"\",\"\",\"\"\r\n";
  }
  return bytes;
}

class PrintList {
 public:
  explicit PrintList(bool office = false) {
    files_.write("JOB.DAT", workFile());
    console_.useFolders(files_.path(), files_.path());
    if (office) {
      server_.addOfficeQueue();
      server_.command("lpadmin -d Office");
    }
  }

  // One printout from the main menu, answered "no" to another file.
  void print() {
    device_.type("x").type("n\r");
    try {
      printTasks(program_, PrintOrigin::mainMenu);
    } catch (const ScriptEnded&) {
    }
  }

  // Waits until the queue's file holds a job of the printout's size; a job
  // that never lands ends the run instead of hanging it.
  void waitUntilPrinted(std::size_t size) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server_.printed().size() != size) {
      if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the printout never reached the queue");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  PrivatePrintServer& server() { return server_; }

 private:
  TempFolder files_;
  PrivatePrintServer server_;
  SpoolerDevice device_;
  ConsoleScreen console_{device_};
  Program program_{console_};
};

void BM_PrintList500HandedOver(benchmark::State& state) {
  PrintList list;
  for (auto _ : state) list.print();
  list.server().waitUntilIdle();
}
BENCHMARK(BM_PrintList500HandedOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintList500UntilPrinted(benchmark::State& state) {
  PrintList list;
  list.print();
  list.server().waitUntilIdle();
  const std::size_t size = list.server().printed().size();
  for (auto _ : state) {
    state.PauseTiming();
    list.server().clearPrinted();
    state.ResumeTiming();
    list.print();
    list.waitUntilPrinted(size);
  }
}
BENCHMARK(BM_PrintList500UntilPrinted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintList500AsTextHandedOver(benchmark::State& state) {
  PrintList list(true);
  for (auto _ : state) list.print();
  list.server().waitUntilIdle();
}
BENCHMARK(BM_PrintList500AsTextHandedOver)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace piptub
