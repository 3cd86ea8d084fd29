#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace piptub {

// A server on 127.0.0.1 that takes connections and never answers: the
// kernel completes each into the listening queue.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int fd() const { return fd_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/c/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A server on 127.0.0.1 that answers one connection with an answer head
// and then a body from `next`, piece by piece, until the client goes; once
// `next` gives nothing more, the connection stays open and still.
class TalkingServer {
 public:
  TalkingServer(std::string head, std::function<std::string()> next) : listener_() {
    thread_ = std::thread([this, head = std::move(head), next = std::move(next)] {
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      [[maybe_unused]] auto got = ::recv(client, request, sizeof request, 0);
      bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      while (open && !stop_) {
        const std::string piece = next();
        if (piece.empty()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        open = ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) > 0;
      }
      ::close(client);
    });
  }
  ~TalkingServer() {
    stop_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  std::string url() const { return listener_.url(); }

 private:
  SilentListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace piptub
