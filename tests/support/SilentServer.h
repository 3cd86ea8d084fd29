#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "support/TempFolder.h"

namespace piptub {

// A print server that takes every connection and never answers: a socket in
// a folder of the test's own that listens and is never read. The kernel
// completes each connection into the listening queue, so a client connects
// at once and then waits for an answer that does not come. Point CUPS_SERVER
// at socket().
class SilentServer {
 public:
  SilentServer() {
    const std::string path = socket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0)
      throw std::runtime_error("the silent server cannot listen");
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string socket() const { return (folder_ / "silent.sock").string(); }

 private:
  TempFolder folder_;
  int fd_ = -1;
};

}  // namespace piptub
