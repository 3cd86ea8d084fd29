// The whole program under seeded random keys on the headless twin.
//
// Keys of every kind (digits and Enter for the menus, answers, printable and
// control characters, extended keys, Esc, long bursts of one key) go in with
// files, printer faults and the clock varied, and after every key:
//   - nothing was drawn or put outside the 25 x 80 cells,
//   - the stack is no deeper than it was (screens never recurse),
//   - every work file on disk loads and holds only complete records.
// The program restarts whenever it ends. A short run is part of the test
// command; scripts/monkey.sh runs it for as long as asked, seed after seed,
// through PIPTUB_MONKEY_SEED and PIPTUB_MONKEY_KEYS.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/HeadlessConsole.h"
#include "console/KeyText.h"
#include "console/files/RecordReader.h"
#include "frame/StartUp.h"
#include "support/TempFolder.h"

namespace piptub {
namespace {

namespace fs = std::filesystem;

constexpr int batchSize = 500;
// Screens run one after another, so the stack at a key poll stays within
// the depth of one screen; recursion from screen to screen would pass this
// within a few thousand keys.
constexpr std::ptrdiff_t stackAllowance = 512 * 1024;

std::string entry(std::initializer_list<std::string> fields) {
  std::vector<std::string> all(fields);
  all.resize(10);
  return recordLine(all);
}

// The work files every run starts with, and gets back when it has deleted
// them: an ordinary file with due entries, an empty one, a full one, one
// written by hand with odd but complete records, one with fields far longer
// than the screens allow, and one that ends inside a record.
std::map<std::string, std::string> seedFiles() {
  std::map<std::string, std::string> files;
  files["JOB.DAT"] = entry({"Buy paper", "12-01-2026", "120126", "Dept:7", "", "first", "second"}) +
                     entry({"Call service", "12-20-2026", "", "", "", "", "", "", "", "fifth"}) +
                     entry({"File taxes", "01-02-2027", "040127", "TAX"});
  files["EMPTY.DAT"] = "";
  std::string full;
  for (int n = 1; n <= 500; ++n) full += entry({"Entry " + std::to_string(n), "12-22-2026", n % 3 ? "" : "010126"});
  files["FULL.DAT"] = full;
  files["ODD.DAT"] = "  plain , 06-01-1995 ,0601,\"a, b\",,\"\x82\xE9 accents\",,,,\r\n\"two\r\nlines\",\"\",\"13\"\n,,,,,,,,\x1A tail";
  files["LONG.DAT"] = entry({std::string(300, 'J'), std::string(90, 'D'), std::string(70, '1'), std::string(200, 'R'),
                             "", std::string(120, 'c'), std::string(81, 'd')}) +
                      entry({"short", "12-22-2026"});
  files["BROKEN.DAT"] = "\"only\",\"three\",\"fields\"\r\n";
  return files;
}

class Monkey {
 public:
  Monkey(unsigned seed, long keys) : random_(seed), keysLeft_(keys), seeds_(seedFiles()) {
    start_ = sandbox_.path() / "start";
    fs::create_directory(start_);
    restoreFiles();
    twin_.console.useFolders(start_, start_, sandbox_.path());
  }

  void run() {
    twin_.device.check([this] { refill(); });
    bool scriptRanOut = false;
    while (!scriptRanOut && !::testing::Test::HasFatalFailure()) {
      scriptRanOut = twin_.run([this] { runPiptub(twin_.console); });
      ++runs_;
    }
  }

  long keysTyped() const { return keysTyped_; }
  const std::map<std::string, long>& keysPerScreen() const { return keysPerScreen_; }
  int runs() const { return runs_; }

 private:
  // The next batch of keys, each followed by the checks, then the next refill.
  void refill() {
    if (keysLeft_ <= 0 || ::testing::Test::HasFatalFailure()) return;
    if (++batches_ % 8 == 1) vary();
    HeadlessDevice& device = twin_.device;
    for (int n = 0; n < batchSize && keysLeft_ > 0; ++n) {
      for (const std::string& key : nextKeys()) {
        device.key(key);
        device.check([this] {
          ++keysTyped_;
          checkAfterKey();
        });
        --keysLeft_;
      }
      if (chance(2)) device.wait(std::chrono::milliseconds(pick(50, 70000)));
    }
    device.check([this] { refill(); });
  }

  // Files put back, a printer fault on a coming line, another date and time.
  void vary() {
    restoreFiles();
    HeadlessDevice& device = twin_.device;
    static constexpr int printerCodes[] = {24, 25, 27};
    device.failPrinterLine(device.printerLinesAccepted() + pick(1, 60), printerCodes[pick(0, 2)], pick(1, 3));
    device.setNow(pick(1980, 2099), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59));
    device.setMusicAvailable(chance(50));
  }

  void restoreFiles() {
    for (const auto& [name, bytes] : seeds_) {
      if (fs::exists(start_ / name)) continue;
      std::ofstream(start_ / name, std::ios::binary) << bytes;
    }
  }

  std::vector<std::string> nextKeys() {
    const int roll = pick(1, 100);
    if (roll <= 30) return {std::string(1, static_cast<char>('0' + pick(1, 9)))};
    if (roll <= 40) return {"\r"};
    if (roll <= 45) return {"\x1B"};
    if (roll <= 53) {
      static const std::string answers = "YNEADPyneadp";
      return {std::string(1, answers[static_cast<std::size_t>(pick(0, static_cast<int>(answers.size()) - 1))])};
    }
    if (roll <= 55) return {"y", "e", "s", "\r"};  // "YES" once Caps Lock is on
    if (roll <= 65) {
      static const std::string arrows[] = {keys::up, keys::down, keys::left, keys::right};
      return {arrows[pick(0, 3)]};
    }
    if (roll <= 70) {
      static const unsigned char others[] = {keys::scan::home, keys::scan::end, keys::scan::pageUp, keys::scan::pageDown,
                                             keys::scan::insert, keys::scan::del, 15, 3};
      if (chance(50)) return {keys::functionKey(pick(1, 12))};
      return {keys::extended(others[pick(0, 7)])};
    }
    if (roll <= 85) return {std::string(1, static_cast<char>(pick(32, 255)))};
    if (roll <= 89) return {std::string(1, static_cast<char>(pick(1, 31)))};
    if (roll <= 96) return {std::string(1, keys::backspace)};
    // A burst: one key held down, or a long run of typing.
    std::vector<std::string> burst = nextKeys();
    const std::string held = burst.front();
    for (int n = pick(40, 300); n > 0; --n) burst.push_back(chance(70) ? held : std::string(1, static_cast<char>(pick(32, 126))));
    return burst;
  }

  void checkAfterKey() {
    const ScreenBuffer& screen = twin_.screen();
    ASSERT_EQ(screen.strayWrites(), 0u) << "after key " << keysTyped_;
    ASSERT_GE(screen.cursorRow(), 1);
    ASSERT_LE(screen.cursorRow(), ScreenBuffer::rows);
    ASSERT_GE(screen.cursorColumn(), 1);
    ASSERT_LE(screen.cursorColumn(), ScreenBuffer::columns + 1);
    ASSERT_GE(twin_.console.windowTop(), 1);
    ASSERT_LE(twin_.console.windowBottom(), 24);

    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (!stackBase_) stackBase_ = here;
    ASSERT_LT(stackBase_ - here, stackAllowance) << "the stack grew after key " << keysTyped_;

    checkWorkFiles();
    ++keysPerScreen_[screenName()];
  }

  // Which screen the key went to, told by a text only that screen shows.
  std::string screenName() const {
    struct Mark {
      int row, column;
      const char* text;
      const char* screen;
    };
    static const Mark marks[] = {
        {10, 29, "POSSIBLE ENTRY ERROR", "error"},  {7, 31, "1 = ADD TASK", "main-menu"},
        {7, 31, "1 = Display Directory", "file-menu"}, {6, 21, "Enter new task", "add-task"},
        {13, 15, " COMMENTS: ", "comments"},         {2, 18, "JOB or TASK", "view-tasks"},
        {9, 34, "FILE= ", "delete-task"},            {3, 18, "SAT    SUN", "calendar"},
        {9, 17, "PRINTING FILE:", "print"},          {9, 21, "Do you wish to print", "print"},
        {4, 14, "SYSTEM DATE", "date-time"},         {3, 28, " PIP-TUB INFORMATION", "information"},
        {10, 20, "Enter file name to be deleted", "delete-file"}, {10, 10, "Enter the EXISTING", "rename-file"},
        {10, 20, "ENTER THE COMPLETE PATH", "change-path"}, {5, 1, "A:\\", "directory"},
        {17, 13, " = MAKE A NEW WORK FILE", "start-up"}, {20, 18, "ENTER NAME OF FILE", "file-name"},
        {20, 18, "IS THIS THE CORRECT", "file-name"},  {17, 25, "Do you wish to re-run", "re-run"},
        {12, 3, "PIP-TUB", "closing"},
    };
    for (const Mark& mark : marks)
      if (twin_.text(mark.row, mark.column, static_cast<int>(std::string(mark.text).size())) == mark.text)
        return mark.screen;
    for (int row = 2; row <= 20; row += 2)
      if (twin_.text(row, 31, 8) == "TIME :  " && twin_.attribute(row, 31).background() == 0) return "blanker";
    return "other";
  }

  // Every .DAT file in the sandbox that changed since the last key must read
  // as whole records of ten fields. A seed written broken on purpose is let
  // off while it is still the seed.
  void checkWorkFiles() {
    for (const fs::path& folder : {sandbox_.path(), start_}) {
      for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.empty() || name[0] == '.' || !item.is_regular_file()) continue;
        if (name.size() < 4 || name.substr(name.size() - 4) != ".DAT") continue;
        struct stat info {};
        if (::stat(item.path().c_str(), &info) != 0) continue;
        const std::string stamp = std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
                                  std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        std::string& known = stamps_[item.path().string()];
        if (known == stamp) continue;
        known = stamp;
        std::ifstream in(item.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (folder == start_ && seeds_.count(name) && seeds_.at(name) == bytes && name == "BROKEN.DAT") continue;
        RecordReader reader(bytes);
        long fields = 0;
        while (!reader.atEnd()) {
          ASSERT_TRUE(reader.readField().has_value());
          ++fields;
        }
        ASSERT_EQ(fields % 10, 0) << name << " holds a part of a record after key " << keysTyped_ << ":\n" << bytes;
      }
    }
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  std::mt19937 random_;
  long keysLeft_;
  long keysTyped_ = 0;  // keys the program has read
  long batches_ = 0;
  int runs_ = 0;
  const char* stackBase_ = nullptr;
  std::map<std::string, std::string> seeds_;
  std::map<std::string, std::string> stamps_;
  std::map<std::string, long> keysPerScreen_;
  TempFolder sandbox_;
  fs::path start_;
  HeadlessConsole twin_;
};

long fromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

TEST(Monkey, EveryScreenUnderRandomKeys) {
  const unsigned firstSeed = static_cast<unsigned>(fromEnvironment("PIPTUB_MONKEY_SEED", 1));
  const long keys = fromEnvironment("PIPTUB_MONKEY_KEYS", 20000);
  const int seeds = static_cast<int>(fromEnvironment("PIPTUB_MONKEY_SEEDS", 3));
  for (int n = 0; n < seeds && !HasFatalFailure(); ++n) {
    SCOPED_TRACE("seed " + std::to_string(firstSeed + static_cast<unsigned>(n)));
    Monkey monkey(firstSeed + static_cast<unsigned>(n), keys);
    monkey.run();
    EXPECT_GE(monkey.keysTyped(), keys);
    std::printf("monkey seed %u: %ld keys, %d runs of the program; keys read per screen:",
                firstSeed + static_cast<unsigned>(n), monkey.keysTyped(), monkey.runs());
    for (const auto& [screen, count] : monkey.keysPerScreen()) std::printf(" %s %ld,", screen.c_str(), count);
    std::printf("\n");
  }
}

}  // namespace
}  // namespace piptub
