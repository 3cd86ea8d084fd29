/*
 * Turns what a sync remembers into checksummed text and back, and keeps that text in two files so
 * that either can stand in for the other. Writing goes from writeState through stateText, which
 * closes the text with its length and checksum; reading goes from readState through parseState,
 * which tests both, under the current heading, before readLines takes the values. A number raised
 * by each write tells which of two whole copies is newer, and a copy found unfit or behind is
 * rewritten from the one used.
 */
#include "sync/SyncState.h"

#include <cstdlib>
#include <sstream>

#include "sync/EntryDigest.h"

namespace piptub::sync {
namespace {

constexpr const char* heading = "piptub sync state 2";
// Written before the checksum was kept: read as before, never written.
constexpr const char* firstHeading = "piptub sync state 1";
constexpr std::string_view trailerStart = "end\t";

// Tabs, line ends and "%" inside a value are written as %XX.
std::string escaped(const std::string& value) {
  std::string text;
  for (char c : value) {
    // "%" has to be escaped too, or a value that already holds "%09" would come back as a tab: it
    // is written "%2509", and unescaped turns only the "%25" back.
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
    // A "%" with fewer than two characters after it is no code and stays as it stands.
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
    // Split first, unescaped after: a tab that belongs to a value is still "%09" while the line is
    // cut. An empty value counts as a field, so "ctag" and a tab give two, and even an empty line
    // gives one, which lets readLines look at fields[0].
    fields.push_back(unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The checksum of a state file's text before its last line.
std::string checksumOf(std::string_view body) { return digestOf({body}); }

// Reads the lines after the heading; false when one is not of a state file.
bool readLines(std::istringstream& lines, SyncState& read, bool untilEnd) {
  // With `untilEnd` the lines have to reach an "end" line, the old format's only sign of being
  // complete. Without it the caller has cut the trailer off already, so an "end" line is refused
  // like any unknown one.
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = fieldsOfLine(line);
    if (fields[0] == "collection" && fields.size() == 2) read.collection = fields[1];
    else if (fields[0] == "token" && fields.size() == 2) read.syncToken = fields[1];
    else if (fields[0] == "ctag" && fields.size() == 2) read.ctag = fields[1];
    else if (fields[0] == "written" && fields.size() == 2) read.generation = std::strtoull(fields[1].c_str(), nullptr, 10);
    else if (fields[0] == "pair" && fields.size() == 6)
      read.pairs.push_back(PairRecord{fields[1], fields[2], fields[3], fields[4], fields[5]});
    else if (untilEnd && fields[0] == "end")
      return true;
    else
      return false;
  }
  return !untilEnd;
}

}  // namespace

std::filesystem::path stateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::filesystem::path(state) / "piptub";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "state" / "piptub";
  return {};
}

std::string stateNameFor(const std::filesystem::path& workFile, const std::string& url) {
  std::string collection = url;
  // The same collection given with and without its last slash must lead to one state file, not
  // two.
  if (collection.empty() || collection.back() != '/') collection += '/';
  return workFile.filename().string() + "-" + digestOf({workFile.string(), collection}) + ".state";
}

std::string copyNameOf(const std::string& stateName) { return stateName + ".copy"; }

std::string stateText(const SyncState& state) {
  std::string text = std::string(heading) + "\n";
  text += "collection\t" + escaped(state.collection) + "\n";
  text += "token\t" + escaped(state.syncToken) + "\n";
  text += "ctag\t" + escaped(state.ctag) + "\n";
  text += "written\t" + std::to_string(state.generation) + "\n";
  for (const PairRecord& pair : state.pairs)
    text += "pair\t" + escaped(pair.href) + "\t" + escaped(pair.etag) + "\t" + escaped(pair.entryHash) + "\t" +
            escaped(pair.entryKey) + "\t" + escaped(pair.todoHash) + "\n";
  // The length is that of the text before this line, so it is also the offset where this line
  // starts. A state with nothing in it makes 55 bytes, and its last line begins "end", tab, "55".
  return text + std::string(trailerStart) + std::to_string(text.size()) + "\t" + checksumOf(text) + "\n";
}

std::string parseState(const std::string& text, SyncState& state) {
  state = SyncState{};
  if (text.empty()) return "empty";
  const std::size_t firstEnd = text.find('\n');
  const std::string first = text.substr(0, firstEnd);
  // Filled apart from `state`, which therefore stays blank whenever a problem is returned.
  SyncState read;
  if (first == firstHeading) {
    std::istringstream lines(text.substr(firstEnd + 1));
    if (!readLines(lines, read, true)) return "cut short";
    state = std::move(read);
    return {};
  }
  // A beginning of the heading alone, such as "piptub sync", is a file cut short; another first
  // line of full length is garbled.
  if (first != heading) return text.size() < std::string_view(heading).size() && std::string_view(heading).rfind(text, 0) == 0
                                    ? "cut short"
                                    : "garbled";
  // The last line: "end", the length of all before it and its checksum.
  if (text.back() != '\n') return "cut short";
  // The search starts before the closing line end, to find the one that ends the line before. If
  // the heading is all there is, rfind finds none and npos + 1 wraps to 0: the heading is then
  // taken as the last line and fails the test for "end".
  const std::size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
  const std::string last = text.substr(lastStart, text.size() - 1 - lastStart);
  if (last.rfind(trailerStart, 0) != 0) return "cut short";
  const std::vector<std::string> trailer = fieldsOfLine(last);
  if (trailer.size() != 3 || trailer[1] != std::to_string(lastStart)) return "garbled";
  const std::string body = text.substr(0, lastStart);
  if (trailer[2] != checksumOf(body)) return "garbled";
  std::istringstream lines(body.substr(firstEnd + 1));
  if (!readLines(lines, read, false)) return "garbled";
  state = std::move(read);
  return {};
}

StateReading readState(const PrivateFolder& folder, const std::string& name) {
  struct Copy {
    std::string name;
    PrivateFolder::Read read;
    std::string data, problem, damage;
    SyncState state;
    bool whole() const { return read == PrivateFolder::Read::read && damage.empty(); }
  };
  Copy copies[2] = {{name, {}, {}, {}, {}, {}}, {copyNameOf(name), {}, {}, {}, {}, {}}};
  StateReading reading;
  for (Copy& copy : copies) {
    copy.read = folder.read(copy.name, copy.data, copy.problem);
    // Returns before anything is written, even if the other copy is whole.
    if (copy.read == PrivateFolder::Read::refused) {
      reading.kind = StateReading::Kind::refused;
      reading.damage = copy.problem;
      return reading;
    }
    if (copy.read == PrivateFolder::Read::read) copy.damage = parseState(copy.data, copy.state);
    else if (copy.read == PrivateFolder::Read::missing) copy.damage = "missing";
    else copy.damage = copy.problem;
  }
  const bool whole0 = copies[0].whole(), whole1 = copies[1].whole();
  if (!whole0 && !whole1) {
    const bool anyThere = copies[0].read != PrivateFolder::Read::missing || copies[1].read != PrivateFolder::Read::missing;
    reading.kind = anyThere ? StateReading::Kind::lost : StateReading::Kind::none;
    reading.damage = copies[0].name + ": " + copies[0].damage + "; " + copies[1].name + ": " + copies[1].damage;
    return reading;
  }
  // On equal numbers the first copy is used; the second needs a higher one, or the first to be
  // unfit.
  const int used = !whole0 || (whole1 && copies[1].state.generation > copies[0].state.generation) ? 1 : 0;
  Copy& good = copies[used];
  Copy& other = copies[1 - used];
  reading.kind = StateReading::Kind::found;
  reading.state = good.state;
  if (!other.whole() || other.state.generation != good.state.generation) {
    // One copy stopped short by a sync cut off between the two writes is
    // only older: made the same again without a word. So is the copy a state
    // from before copies were kept (written 0 times) never had.
    const bool firstCopy = good.state.generation == 0 && other.read == PrivateFolder::Read::missing;
    const bool damaged = !other.whole() && !firstCopy;
    if (int code = folder.write(other.name, good.data))
      reading.repaired.push_back(other.name + " is " + other.damage + " and cannot be written again from " +
                                 good.name + " (error " + std::to_string(code) + "); " + good.name + " is used");
    else if (damaged)
      reading.repaired.push_back(other.name + " was " + other.damage + "; it is written again from " + good.name +
                                 ", which is whole: nothing of the last sync's state is lost");
  }
  return reading;
}

int writeState(const PrivateFolder& folder, const std::string& name, SyncState state) {
  // Raised in this function's own copy of the state; both files get the same number, so readState
  // finds them level.
  ++state.generation;
  const std::string text = stateText(state);
  // A failed first write leaves the second file untouched, still holding the earlier state.
  if (int code = folder.write(name, text)) return code;
  return folder.write(copyNameOf(name), text);
}

}  // namespace piptub::sync
