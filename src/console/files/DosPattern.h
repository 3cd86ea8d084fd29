#pragma once

#include <string_view>

namespace piptub {

// True when a name holds "*" or "?".
bool hasDosWildcards(std::string_view name);

// Whether a host name matches a DOS wildcard pattern. The root (before the
// last dot) and the extension (after it) are matched separately, ignoring
// ASCII case: "*" matches the rest of its part, "?" one character, or nothing
// once the part has ended. So "*.*" matches every name, "*" only names without
// an extension, and "JOB?.DAT" both JOB.DAT and JOB1.DAT.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace piptub
