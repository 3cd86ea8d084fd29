// Arrow keys typed ahead in the monthly calendar, applied one by one and drawn
// once the keyboard has caught up. On the headless twin: the time to apply
// them and how often the display was brought up to date. Through the terminal
// backend into a pseudo-terminal, with the arrows typed into it as fast as the
// line takes them: the time, the presents and the bytes drawn. The argument is
// the number of arrows; 1 gives the cost of the opening and one redraw.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "PtyTerminal.h"
#include "calendar/MonthCalendar.h"
#include "console/Failure.h"
#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "frame/Program.h"

namespace piptub {
namespace {

void BM_CalendarArrowsTypedAheadHeadless(benchmark::State& state) {
  const auto arrows = static_cast<int>(state.range(0));
  std::int64_t presents = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto twin = std::make_unique<HeadlessConsole>();
    Program program(twin->console);
    for (int i = 0; i < arrows; ++i) twin->device.key(keys::down);
    // The user stops, the calendar draws, then Enter leaves it.
    twin->device.wait(ConsoleScreen::idleWait).type("\r");
    state.ResumeTiming();

    benchmark::DoNotOptimize(monthCalendar(program));

    state.PauseTiming();
    presents += twin->device.presents();
    twin.reset();
    state.ResumeTiming();
  }
  state.counters["presents_per_run"] =
      benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalendarArrowsTypedAheadHeadless)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond);

// Between the calendar and the terminal: counts the presents and the arrows
// that arrive. Once all of them have arrived and the calendar polls with
// nothing waiting, it has drawn what it will draw, and Enter ends the run.
class ArrowRun : public ConsoleDevice {
 public:
  ArrowRun(ConsoleDevice& terminal, int arrows) : terminal_(terminal), arrows_(arrows) {}

  int presents() const { return presents_; }

  void present(const ScreenBuffer& screen) override {
    ++presents_;
    terminal_.present(screen);
  }
  std::string pollKey(std::optional<std::chrono::milliseconds> wait) override {
    return arrived_ == arrows_ ? std::string(1, keys::enter) : counted(terminal_.pollKey(wait));
  }
  std::string waitingKey() override { return arrived_ == arrows_ ? std::string() : counted(terminal_.waitingKey()); }
  void pause(std::chrono::milliseconds duration) override { terminal_.pause(duration); }
  void beep() override { terminal_.beep(); }
  int playTune(std::string_view music) override { return terminal_.playTune(music); }
  std::tm localTime() override { return terminal_.localTime(); }
  std::chrono::milliseconds untilChange(const std::tm& shown, ClockUnit unit) override {
    return terminal_.untilChange(shown, unit);
  }
  // A benchmark runs as whoever starts it, root included: it never reaches
  // the machine's clock.
  int setLocalTime(const std::tm&) override { return errors::permissionDenied; }
  void printerBeginJob(std::string_view title) override { terminal_.printerBeginJob(title); }
  int printerSend(std::string_view bytes) override { return terminal_.printerSend(bytes); }
  int printerFinishJob() override { return terminal_.printerFinishJob(); }
  void printerCancelJob() override { terminal_.printerCancelJob(); }

 private:
  std::string counted(std::string key) {
    if (key == keys::down) ++arrived_;
    return key;
  }

  ConsoleDevice& terminal_;
  int arrows_;
  int arrived_ = 0;
  int presents_ = 0;
};

void BM_CalendarArrowsTypedOnTerminal(benchmark::State& state) {
  const auto arrows = static_cast<int>(state.range(0));
  auto& pty = sharedPty();
  std::string typing;
  for (int i = 0; i < arrows; ++i) typing += "\x1b[B";
  std::uint64_t bytes = 0;
  std::int64_t presents = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ArrowRun run(pty.device(), arrows);
    ConsoleScreen console(run);
    Program program(console);
    const std::uint64_t before = pty.settledBytes();
    state.ResumeTiming();

    std::thread typist([&] { pty.type(typing); });
    benchmark::DoNotOptimize(monthCalendar(program));
    typist.join();

    state.PauseTiming();
    bytes += pty.settledBytes() - before;
    presents += run.presents();
    state.ResumeTiming();
  }
  state.counters["bytes_per_run"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["presents_per_run"] =
      benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalendarArrowsTypedOnTerminal)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace piptub
