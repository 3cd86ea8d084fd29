#include "sync/SyncState.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/files/ReplacementFile.h"
#include "console/files/WholeFile.h"
#include "sync/EntryDigest.h"

namespace piptub::sync {
namespace {

constexpr const char* heading = "piptub sync state 1";

// Tabs, line ends and "%" inside a value are written as %XX.
std::string escaped(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\t' || c == '\n' || c == '\r' || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

std::string unescaped(const std::string& text) {
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      value += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      value += text[i];
    }
  }
  return value;
}

std::vector<std::string> fieldsOfLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::filesystem::path stateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::filesystem::path(state) / "piptub";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "state" / "piptub";
  return {};
}

std::filesystem::path stateFileFor(const std::filesystem::path& folder, const std::filesystem::path& workFile,
                                   const std::string& url) {
  std::string collection = url;
  if (collection.empty() || collection.back() != '/') collection += '/';
  return folder / (workFile.filename().string() + "-" + digestOf({workFile.string(), collection}) + ".state");
}

bool readState(const std::filesystem::path& file, SyncState& state) {
  state = SyncState{};
  std::string data;
  const int code = readWholeFile(file, data);
  if (code == 53) return true;  // no state yet
  if (code) return false;
  std::istringstream lines(data);
  std::string line;
  if (!std::getline(lines, line) || line != heading) return true;
  SyncState read;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = fieldsOfLine(line);
    if (fields[0] == "collection" && fields.size() == 2) read.collection = fields[1];
    else if (fields[0] == "token" && fields.size() == 2) read.syncToken = fields[1];
    else if (fields[0] == "ctag" && fields.size() == 2) read.ctag = fields[1];
    else if (fields[0] == "pair" && fields.size() == 6)
      read.pairs.push_back(PairRecord{fields[1], fields[2], fields[3], fields[4], fields[5]});
    else if (fields[0] == "end")
      return state = std::move(read), true;
  }
  return true;  // a file cut short counts as none
}

int writeState(const std::filesystem::path& file, const SyncState& state) {
  std::error_code error;
  const std::filesystem::path folder = file.parent_path();
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::path made;
    for (const auto& part : folder) {
      made /= part;
      if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return 76;
    }
  }
  std::string text = std::string(heading) + "\n";
  text += "collection\t" + escaped(state.collection) + "\n";
  text += "token\t" + escaped(state.syncToken) + "\n";
  text += "ctag\t" + escaped(state.ctag) + "\n";
  for (const PairRecord& pair : state.pairs)
    text += "pair\t" + escaped(pair.href) + "\t" + escaped(pair.etag) + "\t" + escaped(pair.entryHash) + "\t" +
            escaped(pair.entryKey) + "\t" + escaped(pair.todoHash) + "\n";
  text += "end\n";
  ReplacementFile replacement;
  if (int code = replacement.open(file)) return code;
  if (int code = replacement.write(text)) return code;
  return replacement.commit();
}

}  // namespace piptub::sync
