/*
 * Finds the terminal's compiled entry on disk, marks two of its string offsets absent and points
 * TERMINFO at a temporary copy until the object is destroyed. The constructor gives up at the
 * first step that fails and leaves folder_ empty, which tells the destructor that there is nothing
 * to undo. TERMINFO is shared by the whole process, so it changes only once both copies are
 * written.
 */
#include "console/terminal/NormalScreenTerminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace piptub::terminal {
namespace {

namespace fs = std::filesystem;

// Header of a compiled entry: six little-endian 16-bit numbers.
constexpr std::uint16_t magicShortNumbers = 0432;
constexpr std::uint16_t magicLongNumbers = 01036;
constexpr int headerSize = 12;
// Positions of enter_ca_mode and exit_ca_mode in the standard string order.
constexpr int smcupIndex = 28;
constexpr int rmcupIndex = 40;

// The caller makes sure that at + 1 is inside bytes. The unsigned casts stop a byte above 127 from
// sign-extending: 0x1A 0x01 reads as 0x011A, which is 0432.
std::uint16_t read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The folders curses searches for compiled entries, in its order.
std::vector<fs::path> searchFolders() {
  std::vector<fs::path> folders;
  const std::vector<fs::path> defaults = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};
  if (const char* terminfo = std::getenv("TERMINFO"); terminfo && *terminfo) folders.emplace_back(terminfo);
  if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(fs::path(home) / ".terminfo");
  if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && *dirs) {
    std::string list = dirs;
    std::size_t start = 0;
    for (;;) {
      std::size_t colon = list.find(':', start);
      std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      // An empty entry stands for the default folders: ":/opt/ti" gives the defaults, /opt/ti,
      // then the defaults again from below. Repeats only cost another lookup.
      if (entry.empty())
        folders.insert(folders.end(), defaults.begin(), defaults.end());
      else
        folders.emplace_back(entry);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  folders.insert(folders.end(), defaults.begin(), defaults.end());
  return folders;
}

// 'x' gives "78". The cast keeps a negative char from printing more than the two digits that fit
// in name.
std::string hexFolder(char first) {
  char name[3];
  std::snprintf(name, sizeof name, "%02x", static_cast<unsigned char>(first));
  return name;
}

// Needs a non-empty name. The first file that opens wins, even if dropAlternateScreen later
// rejects its contents.
std::optional<std::string> findEntry(const std::string& name) {
  for (const fs::path& folder : searchFolders()) {
    for (const fs::path& path : {folder / std::string(1, name[0]) / name, folder / hexFolder(name[0]) / name}) {
      if (auto bytes = readFile(path)) return bytes;
    }
  }
  return std::nullopt;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  // The error is not checked here, because without the folder the file does not open and the
  // result is false.
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool dropAlternateScreen(std::string& entry) {
  if (entry.size() < headerSize) return false;
  std::uint16_t magic = read16(entry, 0);
  if (magic != magicShortNumbers && magic != magicLongNumbers) return false;
  std::size_t namesSize = read16(entry, 2);
  std::size_t booleanCount = read16(entry, 4);
  std::size_t numberCount = read16(entry, 6);
  std::size_t stringCount = read16(entry, 8);
  std::size_t numberSize = magic == magicLongNumbers ? 4 : 2;

  // With 41 bytes of names and 38 booleans this is 91, padded to 92; 15 two-byte numbers then put
  // the string offsets at 122, and smcup's at 122 + 28 * 2 = 178.
  std::size_t offsets = headerSize + namesSize + booleanCount;
  if (offsets % 2 != 0) ++offsets;  // numbers start on an even byte
  offsets += numberCount * numberSize;
  if (offsets + stringCount * 2 > entry.size()) return false;

  for (std::size_t index : {smcupIndex, rmcupIndex}) {
    // A shorter offset table already lacks the capability.
    if (index >= stringCount) continue;
    // Both bytes 0xFF make -1, the mark of an absent string. The text stays in the string table,
    // so no other offset moves.
    entry[offsets + index * 2] = static_cast<char>(0xFF);
    entry[offsets + index * 2 + 1] = static_cast<char>(0xFF);
  }
  return true;
}

NormalScreenTerminfo::NormalScreenTerminfo(const std::string& terminalName) {
  // The name becomes a path component and its first character a folder, so it must not be empty or
  // lead elsewhere.
  if (terminalName.empty() || terminalName.find('/') != std::string::npos || terminalName[0] == '.') return;
  auto entry = findEntry(terminalName);
  if (!entry || !dropAlternateScreen(*entry)) return;

  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  if (error) return;
  std::string pattern = (temp / "piptub-terminfo-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) return;
  fs::path folder = pattern;

  // Both folder layouts curses may use: by first letter and by its hex code.
  bool written = writeFile(folder / std::string(1, terminalName[0]) / terminalName, *entry) &&
                 writeFile(folder / hexFolder(terminalName[0]) / terminalName, *entry);
  if (!written) {
    fs::remove_all(folder, error);
    return;
  }
  folder_ = folder.string();
  // Copied before setenv, which may invalidate the pointer. An empty value is kept apart from an
  // unset one.
  if (const char* previous = std::getenv("TERMINFO")) previousTerminfo_ = previous;
  setenv("TERMINFO", folder_.c_str(), 1);
}

NormalScreenTerminfo::~NormalScreenTerminfo() {
  if (folder_.empty()) return;
  if (previousTerminfo_)
    setenv("TERMINFO", previousTerminfo_->c_str(), 1);
  else
    unsetenv("TERMINFO");
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code error;
  fs::remove_all(folder_, error);
}

}  // namespace piptub::terminal
