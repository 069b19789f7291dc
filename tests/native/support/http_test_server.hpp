/*
 * Serves loopback HTTP for tests on a port the kernel chooses, from a single thread that handles
 * connections one after another, so a slow answer delays the next client. For each connection the
 * request head is read, stored raw in requests_, and its path passed to the handler. The returned
 * text is sent as it is, optionally split at kPause. The destructor sets stop_ and joins the
 * thread, which notices the flag between connections.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: one thread, one request per
// connection, answers from a handler that returns the whole raw response.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pv::test {

class HttpTestServer {
 public:
  using Handler = std::function<std::string(const std::string& path)>;
  // A response sent in two parts with a pause between them.
  static constexpr const char* kPause = "\x01PAUSE\x01";

  explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
      throw std::runtime_error("test server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  static std::string response(const std::string& status, const std::vector<std::string>& headers,
                              const std::string& body, bool with_length = true) {
    std::string r = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
    for (const auto& h : headers) r += h + "\r\n";
    if (with_length) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
  }

 private:
  static void send_all(int c, const std::string& out) {
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::send(c, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms poll lets stop_ be seen between connections.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      // Bounded: a request head of at most 64 KiB, 2 s of silence ends it.
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      std::string path;
      auto sp = head.find(' ');
      // The path is the text between the first two spaces; a head without a space gives an empty
      // path.
      if (sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      {
        std::lock_guard lock(mutex_);
        // Stores the raw text read, not a parsed request; the loop above stops at the blank line,
        // so a request body is never waited for.
        requests_.push_back(head);
      }
      std::string out = handler_(path);
      std::string rest;
      // Splits at the first marker: the part before it is sent, then the rest after 800 ms; a
      // marker at the very end sends no second part and skips the wait.
      if (auto at = out.find(kPause); at != std::string::npos) {
        rest = out.substr(at + std::string(kPause).size());
        out.resize(at);
      }
      send_all(c, out);
      if (!rest.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        send_all(c, rest);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace pv::test
