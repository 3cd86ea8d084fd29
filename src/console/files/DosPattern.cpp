// DOS wildcard matching.

#include "console/files/DosPattern.h"

namespace piptub {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct Parts {
  std::string_view root;
  std::string_view extension;
};

// The extension starts after the last dot.
Parts split(std::string_view name) {
  // A name without a dot gets an empty extension, so README and README. split alike and both match
  // README.*.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Walks both strings together. A pattern that runs out first is a mismatch, so JOB does not match
// JOB1.
bool matchesPart(std::string_view pattern, std::string_view part) {
  std::size_t at = 0;
  for (char wanted : pattern) {
    // Whatever follows the star in the same part is ignored: *X matches just as * does.
    if (wanted == '*') return true;
    if (at == part.size()) {
      // DOS padded each part with blanks, which only "?" matches.
      if (wanted != '?') return false;
      // The position stays put: for JOB?.DAT against JOB.DAT it is still 3 after the "?", so the
      // final test passes.
      continue;
    }
    if (wanted != '?' && upper(wanted) != upper(part[at])) return false;
    ++at;
  }
  return at == part.size();
}

}  // namespace

bool hasDosWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
  Parts wanted = split(pattern);
  Parts parts = split(name);
  return matchesPart(wanted.root, parts.root) && matchesPart(wanted.extension, parts.extension);
}

}  // namespace piptub
