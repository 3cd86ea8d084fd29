#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace piptub {

// Runs a check the way an ordinary user meets it, also when the tests run as
// root: in a forked child that first sheds root for good (to the user
// nobody) and makes sure nothing of it is left, capabilities included.
class WithoutRoot {
 public:
  static constexpr int nobody = 65534;
  // The child's exit status when the rights could not be shed.
  static constexpr int skipped = 77;

  // In the child: drops root, if the process has it, and checks that it is
  // gone; false when the rights could not be shed.
  static bool dropRights() {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      return false;
    return ::getuid() != 0 && ::geteuid() != 0 && ::setuid(0) != 0 && effectiveCapabilities() == 0;
  }

  // Forks, drops the rights in the child and runs `check` there, whose
  // result is the child's exit status (0 for a pass). Returns that status,
  // or skipped.
  static int run(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(dropRights() ? check() : skipped);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // The effective capabilities of this process; all bits set when unknown.
  static unsigned long long effectiveCapabilities() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("CapEff:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return ~0ULL;
  }
};

}  // namespace piptub
