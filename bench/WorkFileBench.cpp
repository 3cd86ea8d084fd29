// Loading and saving a work file of 500 entries: its bytes read back into
// 5000 fields, and its 500 record lines built and put in place of the old
// file on the disk (flushed to it, so the figure includes the file system's
// sync).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/files/RecordReader.h"
#include "console/files/ReplacementFile.h"

namespace piptub {
namespace {

constexpr int entries = 500;
constexpr int fieldsPerEntry = 10;

// Ten fields shaped like a task entry: a title, dates, a priority, people and
// free text, some with commas and blanks in them.
std::vector<std::string> entryFields(int entry) {
  std::string n = std::to_string(entry);
  return {"Task " + n + ": check the quarterly figures, then file them",
          "03-1" + std::to_string(entry % 10) + "-1991",
          "04-0" + std::to_string(entry % 10) + "-1991",
          std::to_string(entry % 5 + 1),
          "Dept:7, Room 2",
          "A. Smith",
          "",
          "  indented note " + n,
          entry % 3 == 0 ? "Y" : "N",
          "Ref " + n};
}

const std::vector<std::vector<std::string>>& workFileEntries() {
  static const auto all = [] {
    std::vector<std::vector<std::string>> list;
    for (int entry = 0; entry < entries; ++entry) list.push_back(entryFields(entry));
    return list;
  }();
  return all;
}

const std::string& workFileBytes() {
  static const std::string bytes = [] {
    std::string text;
    for (const auto& fields : workFileEntries()) text += recordLine(fields);
    return text + '\x1a';
  }();
  return bytes;
}

void BM_LoadWorkFile(benchmark::State& state) {
  const std::string& bytes = workFileBytes();
  for (auto _ : state) {
    RecordReader reader(bytes);
    int fields = 0;
    while (!reader.atEnd())
      for (int i = 0; i < fieldsPerEntry; ++i) {
        auto field = reader.readField();
        benchmark::DoNotOptimize(field);
        ++fields;
      }
    if (fields != entries * fieldsPerEntry) state.SkipWithError("wrong number of fields");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadWorkFile)->Unit(benchmark::kMicrosecond);

// A folder of its own under the system's temporary folder, removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "piptub-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_SaveWorkFile(benchmark::State& state) {
  BenchFolder folder;
  const std::filesystem::path target = folder.path() / "TASKS.DAT";
  const auto& all = workFileEntries();
  for (auto _ : state) {
    ReplacementFile file;
    int code = file.open(target);
    for (const auto& fields : all)
      if (code == 0) code = file.write(recordLine(fields));
    if (code == 0) code = file.commit();
    if (code != 0) {
      state.SkipWithError("saving the work file failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * workFileBytes().size()));
}
BENCHMARK(BM_SaveWorkFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace piptub
