#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "frame/Destinations.h"
#include "frame/Program.h"
#include "frame/ScreenFlow.h"
#include "support/FaultProxy.h"
#include "support/PrivatePrintServer.h"
#include "support/SpoolerDevice.h"
#include "support/TempFolder.h"
#include "tasks/EntrySheet.h"
#include "tasks/TwoEntryConsole.h"
#include "tasks/WorkFile.h"

// Printing through a print server that is slow or faulty on the way: the
// tests' own CUPS server behind a fault-injecting proxy on a TCP port. Each
// row prints the task list or an entry sheet, on the line-printer queue or
// the office queue, with one fault, and answers the screen as a user would:
// a key at each printer message, Esc at the first message, or Esc typed
// while the printer waits on a given request. Afterwards the server has
// completed exactly what the screen said (one job when the printout ended
// normally, none when it was abandoned), never more than one copy, and holds
// no job that is still waiting.
//
// The requests of a printout, counted by the proxy: 1 the destination's
// lookup at the first line, 2 the lookup when it is handed over, 3 the
// destination's details, 4 Create-Job, 5 Send-Document with the lines;
// later ones are asked on fresh connections after a fault.

namespace piptub {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Fault = FaultProxy::Fault;

enum class Printout { list, sheet };
enum class Queue { linePrinter, office };
enum class Keys { atEachMessage, escAtMessage, escDuringWait };

struct Row {
  const char* name;
  Printout printout;
  Queue queue;
  Fault fault;
  Keys keys = Keys::atEachMessage;
  int escAtRequest = 0;  // Keys::escDuringWait: typed once the proxy has seen this request
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The limit of silence in these rows, shorter than the program's 5 s so that
// the table stays quick; answers held less than it are waited for.
constexpr auto silenceLimit = 1000ms;
// A stall or closing point inside the last request, the document: past
// every request but its last bytes.
constexpr std::size_t insideDocument = ~std::size_t{0};

std::vector<Row> rows() {
  struct Case {
    const char* name;
    Fault fault;
    Keys keys = Keys::atEachMessage;
    int escAtRequest = 0;
  };
  const std::vector<Case> full = {
      {"AllPass", Fault::passAll()},
      {"EveryAnswerLate200ms", Fault::delayEveryAnswer(200ms)},
      {"LookupAnswerLate600ms", Fault::delayAnswer(1, 600ms)},
      {"CreateJobAnswerLate600ms", Fault::delayAnswer(4, 600ms)},
      {"DocumentAnswerLate600ms", Fault::delayAnswer(5, 600ms)},
      {"DocumentAnswerLatePastTheLimit", Fault::delayAnswer(5, 1500ms)},
      {"ClosedBeforeLookup", Fault::closeBefore(1)},
      {"ClosedBeforeCreateJob", Fault::closeBefore(4)},
      {"ClosedBeforeDocument", Fault::closeBefore(5)},
      {"ClosedAfterCreateJob", Fault::closeAfter(4)},
      {"ClosedAfterDocument", Fault::closeAfter(5)},
      {"LookupNeverAnswered", Fault::neverAnswer(2)},
      {"CreateJobNeverAnswered", Fault::neverAnswer(4)},
      {"DocumentNeverAnswered", Fault::neverAnswer(5)},
      {"StalledInFirstRequest", Fault::stallAfterBytes(150)},
      {"StalledInDocument", Fault::stallAfterBytes(insideDocument)},
      {"ClosedInDocument", Fault::closeAfterBytes(insideDocument)},
      {"EscAtMessageClosedBeforeDocument", Fault::closeBefore(5), Keys::escAtMessage},
      {"EscAtMessageCreateJobNeverAnswered", Fault::neverAnswer(4), Keys::escAtMessage},
      {"EscAtMessageDocumentNeverAnswered", Fault::neverAnswer(5), Keys::escAtMessage},
      {"EscAtMessageClosedAfterCreateJob", Fault::closeAfter(4), Keys::escAtMessage},
      {"EscWhileCreateJobAnswerLate", Fault::delayAnswer(4, 800ms), Keys::escDuringWait, 4},
      {"EscWhileDocumentAnswerLate", Fault::delayAnswer(5, 800ms), Keys::escDuringWait, 5},
      {"EscWhileDocumentNeverAnswered", Fault::neverAnswer(5), Keys::escDuringWait, 5},
      {"EscWhileEveryAnswerLate", Fault::delayEveryAnswer(200ms), Keys::escDuringWait, 3},
  };
  // The other two pairings get the cases where the form of the job or the
  // length of the printout could matter.
  const std::vector<Case> crossed = {
      {"EveryAnswerLate200ms", Fault::delayEveryAnswer(200ms)},
      {"ClosedAfterDocument", Fault::closeAfter(5)},
      {"DocumentNeverAnswered", Fault::neverAnswer(5)},
      {"StalledInDocument", Fault::stallAfterBytes(insideDocument)},
      {"ClosedInDocument", Fault::closeAfterBytes(insideDocument)},
      {"EscWhileCreateJobAnswerLate", Fault::delayAnswer(4, 800ms), Keys::escDuringWait, 4},
  };
  std::vector<Row> all;
  auto add = [&](const std::vector<Case>& cases, Printout printout, Queue queue) {
    for (const Case& c : cases) all.push_back(Row{c.name, printout, queue, c.fault, c.keys, c.escAtRequest});
  };
  add(full, Printout::list, Queue::linePrinter);
  add(full, Printout::sheet, Queue::office);
  add(crossed, Printout::list, Queue::office);
  add(crossed, Printout::sheet, Queue::linePrinter);
  return all;
}

// The spooler device that answers the screen by itself whenever the program
// waits for a key, and times each call to the printer.
class AnsweringDevice : public SpoolerDevice {
 public:
  using SpoolerDevice::SpoolerDevice;

  std::function<void()> answer;  // called when the program waits and nothing is typed ahead
  Clock::duration longestCall{};
  const FaultProxy* proxy = nullptr;
  std::size_t requestBytesAtEnd = 0;  // what the proxy had forwarded when the last printout was handed over

  std::string pollKey(std::optional<Milliseconds> wait) override {
    if (scriptDone() && answer) answer();
    return SpoolerDevice::pollKey(wait);
  }
  int printerSend(std::string_view bytes) override { return timed([&] { return SpoolerDevice::printerSend(bytes); }); }
  int printerFinishJob() override {
    const int code = timed([&] { return SpoolerDevice::printerFinishJob(); });
    if (code == 0 && proxy) requestBytesAtEnd = proxy->requestBytes();
    return code;
  }

 private:
  template <typename Call>
  int timed(Call call) {
    const auto start = Clock::now();
    const int code = call();
    longestCall = std::max(longestCall, Clock::now() - start);
    return code;
  }
};

printer::CupsPrinter::Settings tableSettings() {
  printer::CupsPrinter::Settings settings;
  settings.answerLimit = silenceLimit;
  settings.stateInterval = std::chrono::hours(1);  // looked up at the first line and at the hand-over
  return settings;
}

class PrintThroughAFaultyServerTest : public ::testing::TestWithParam<Row> {
 protected:
  PrintThroughAFaultyServerTest() {
    useTwoEntryWorkFile(console, files);
    if (GetParam().queue == Queue::office) {
      server.addOfficeQueue();
      server.command("lpadmin -d Office");
    }
    ::setenv("CUPS_SERVER", proxy.address().c_str(), 1);
    device.proxy = &proxy;
  }

  std::string queue() const { return GetParam().queue == Queue::office ? "Office" : "Test"; }
  // The queue's jobs that printed, and those in any other state.
  int jobs(bool printed) {
    int found = 0;
    for (const auto& job : server.jobs(queue())) found += (job.state == IPP_JSTATE_COMPLETED) == printed;
    return found;
  }
  int waiting() {
    int found = 0;
    for (const auto& job : server.jobs(queue())) found += job.state <= IPP_JSTATE_STOPPED;
    return found;
  }

  // One printout, the screen answered by the row's keys. True when it ended
  // normally; the printer messages it showed are in `messages`.
  bool print() {
    const Row& row = GetParam();
    bool normalEnd = false;
    escTyped = false;
    device.answer = [&] {
      const std::string message = console.screen().text(24);
      if (message.find("Device") != std::string::npos || message.find("paper") != std::string::npos) {
        const std::size_t start = message.find_first_not_of(' ');
        messages.push_back(message.substr(start, message.find(" - ") - start));  // "Device timeout", ...
        if (row.keys == Keys::escAtMessage && !escTyped) {
          escTyped = true;
          device.key("\x1B");
        } else if (messages.size() < 6) {
          device.type(" ");
        }
      } else if (message.find("Press any key to continue") != std::string::npos) {
        normalEnd = true;
        device.type("x").type("n\r");
      }
    };
    device.duringWait = [&] {
      if (row.keys == Keys::escDuringWait && !escTyped && proxy.requests() >= row.escAtRequest) {
        escTyped = true;
        device.key("\x1B");
      }
    };
    if (row.printout == Printout::list) {
      try {
        runScreens(program, destinations::mainMenuChoice(5));
      } catch (const ScriptEnded&) {
      }
      return normalEnd;
    }
    loadWorkFile(program);
    program.currentEntry = 1;
    try {
      printEntrySheet(program);
      return true;
    } catch (const Transfer&) {
      return false;  // abandoned at a message
    } catch (const ScriptEnded&) {
      return false;  // messages without end
    }
  }

  // The request bytes of a clean printout of this row's kind, measured on
  // the way, less a few: a stall there is inside the document.
  std::size_t bytesInsideDocument() {
    proxy.set(Fault::passAll());
    EXPECT_TRUE(print());
    EXPECT_TRUE(server.waitUntilIdle());
    messages.clear();
    const std::size_t bytes = device.requestBytesAtEnd;
    EXPECT_GT(bytes, 8u);
    return bytes - 8;
  }

  TempFolder files;
  PrivatePrintServer server;
  FaultProxy proxy{FaultProxy::Upstream::unixSocket(server.socket())};
  AnsweringDevice device{tableSettings()};
  ConsoleScreen console{device};
  Program program{console};
  std::vector<std::string> messages;
  bool escTyped = false;  // the row's Esc was typed
};

TEST_P(PrintThroughAFaultyServerTest, TheScreenSaysWhatTheServerDid) {
  const Row& row = GetParam();
  Fault fault = row.fault;
  int completedBefore = 0;
  const bool cutInside = fault.kind == FaultProxy::Kind::stallAfterBytes || fault.kind == FaultProxy::Kind::closeAfterBytes;
  if (cutInside && fault.bytes == insideDocument) {
    fault.bytes = bytesInsideDocument();
    completedBefore = jobs(true);
  }
  proxy.set(fault);
  device.longestCall = {};
  const auto start = Clock::now();
  const bool normalEnd = print();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  // A request whose answer was cut off may be carried out by the server
  // after the printout has ended: a Create-Job then makes its job after the
  // printer's first look for it, and until the server has made it, it
  // cannot be told from a server with nothing waiting. The printer keeps
  // looking for such a job for a while (twice its answer limit), so the
  // check begins once the server has carried the request out.
  if (row.fault.kind == FaultProxy::Kind::closeAfter) {
    EXPECT_TRUE(proxy.waitForDroppedAnswer(10s)) << "the server never carried out the request cut off";
  }
  // Jobs abandoned are cancelled on a thread of the printer's own, within
  // the silence limit; the server then has nothing waiting.
  EXPECT_TRUE(server.waitUntilIdle()) << "a job is left waiting";
  const int completed = jobs(true) - completedBefore;
  EXPECT_EQ(completed, normalEnd ? 1 : 0);
  EXPECT_LE(completed, 1);
  EXPECT_EQ(waiting(), 0);
  // An Esc typed once the request was on its way may end the wait before a
  // held answer reached the proxy: the row's wait was struck all the same.
  const bool escWhileWaiting = row.keys == Keys::escDuringWait && escTyped;
  EXPECT_TRUE(row.fault.kind == FaultProxy::Kind::none || proxy.struck() || escWhileWaiting)
      << "the fault never struck";
  if (row.keys == Keys::escAtMessage) {
    EXPECT_FALSE(messages.empty()) << "no printer message to answer";
  }
  if (row.keys != Keys::atEachMessage) {
    EXPECT_FALSE(normalEnd);
  }

  std::string said = normalEnd ? "normal end" : "abandoned";
  for (const std::string& message : messages) said += ", after " + message;
  std::printf("| %s | %s | %s | %s | %d completed, %d cancelled | %d requests | %.1f s, longest call %.1f s |\n",
              row.name, row.printout == Printout::list ? "list" : "sheet", queue().c_str(), said.c_str(), completed,
              jobs(false), proxy.requests(), seconds, std::chrono::duration<double>(device.longestCall).count());
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintThroughAFaultyServerTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           const Row& row = info.param;
                           return std::string(row.printout == Printout::list ? "List" : "Sheet") +
                                  (row.queue == Queue::office ? "Office" : "LinePrinter") + row.name;
                         });

}  // namespace
}  // namespace piptub
