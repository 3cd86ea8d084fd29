#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace piptub::e2e {

// Whether the process has ended: gone, or a zombie, which has closed its
// files already. kill() only sends the signal; locks go with the exit.
inline bool hasEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls for up to 10 seconds until the process has ended.
inline bool waitUntilEnded(int pid) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (hasEnded(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace piptub::e2e
