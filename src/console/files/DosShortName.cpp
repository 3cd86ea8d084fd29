// How a DOS listing shows host names.

#include "console/files/DosShortName.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace piptub {

namespace {

constexpr std::size_t rootWidth = 8;
constexpr std::size_t extensionWidth = 3;
constexpr std::size_t stemWidth = 6;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Letters, digits and the punctuation a DOS name may hold. Everything else,
// including bytes outside printable ASCII, is refused.
bool dosNameCharacter(char c) {
  c = upper(c);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its list, so a NUL byte must be ruled out first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::string shown(std::string_view part) {
  std::string text;
  for (char c : part) text += dosNameCharacter(c) ? upper(c) : '_';
  return text;
}

std::string columns(const std::string& root, const std::string& extension) {
  std::string text = root;
  text.resize(rootWidth, ' ');
  text += extension.empty() ? std::string(4, ' ') : "." + extension;
  text.resize(rootWidth + 1 + extensionWidth, ' ');
  return text;
}

// The views point into the caller's strings, which must outlive them.
struct Parts {
  std::string_view root;
  std::string_view extension;
  bool fits = false;  // a valid 8.3 name
};

Parts split(std::string_view name) {
  Parts parts{name, {}};
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) parts = {name.substr(0, dot), name.substr(dot + 1)};
  // An empty root does not fit, so .profile gets a short form. In a.b.c the root is a.b, whose dot
  // is refused as a character.
  parts.fits = !parts.root.empty() && parts.root.size() <= rootWidth &&
               parts.extension.size() <= extensionWidth &&
               std::all_of(parts.root.begin(), parts.root.end(), dosNameCharacter) &&
               std::all_of(parts.extension.begin(), parts.extension.end(), dosNameCharacter);
  return parts;
}

}  // namespace

std::vector<std::string> dosDisplayNames(const std::vector<std::string>& names) {
  std::vector<Parts> parts;
  std::set<std::string> taken;
  // All fitting names are reserved before any short form is made. Otherwise longname1.txt could
  // take LONGNA~1.TXT although a real file of that name comes later in the list; now it becomes
  // LONGNA~2.TXT.
  for (const std::string& name : names) {
    parts.push_back(split(name));
    if (parts.back().fits) taken.insert(columns(shown(parts.back().root), shown(parts.back().extension)));
  }

  std::map<std::string, int> lastNumber;  // per stem
  std::vector<std::string> display;
  for (const Parts& name : parts) {
    if (name.fits) {
      display.push_back(columns(shown(name.root), shown(name.extension)));
      continue;
    }
    std::string stem = shown(name.root.substr(0, stemWidth));
    // .profile has nothing before its dot, so it is shown with root _~1 and extension .PRO.
    if (stem.empty()) stem = "_";
    std::string extension = shown(name.extension.substr(0, extensionWidth));
    // A reference, so the count carries over to later names. Extensions do not matter to it:
    // longname1.txt and longname1.doc get ~1 and ~2.
    int& number = lastNumber[stem];
    std::string text;
    do {
      std::string tail = "~" + std::to_string(++number);
      // The stem gives way as the number grows, keeping the root within 8 columns: ~9 leaves 6
      // characters, ~10 leaves 5, as in LONGN~10.
      std::size_t kept = tail.size() < rootWidth ? rootWidth - tail.size() : 1;
      text = columns(stem.substr(0, kept) + tail, extension);
    } while (taken.count(text));
    taken.insert(text);
    display.push_back(text);
  }
  return display;
}

}  // namespace piptub
