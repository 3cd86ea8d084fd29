#pragma once

#include <string>

namespace piptub::sync {

// A count with its noun: "1 to-do", "3 to-dos".
inline std::string countText(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace piptub::sync
