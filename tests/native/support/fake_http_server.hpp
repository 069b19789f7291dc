/*
 * Serves loopback HTTP for tests on a port the kernel chooses. An acceptor thread polls the
 * listening socket and starts one worker thread for each connection. Each worker reads one request
 * with read_request, records it, picks the handler whose prefix best matches the path, and lets
 * that handler write the answer through an HttpConn. The stopping_ flag is shared by the acceptor,
 * every worker and every HttpConn, so destruction ends their loops, pauses and sends promptly;
 * handlers_ and requests_ are shared under mutex_.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request
// (method, path, ordered headers, raw body) and answers each with a scripted
// handler that writes raw bytes, so chunking and stalls are exact. Every
// connection is closed after its answer. All waits are bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pv::test {

struct HttpRequest {
  std::string method, path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::vector<std::string> header_names() const {
    std::vector<std::string> n;
    for (auto& h : headers) n.push_back(h.first);
    return n;
  }
  std::string header(const std::string& name) const {
    for (auto& h : headers)
      if (h.first == name) return h.second;
    return {};
  }
  // Compares names case-insensitively; each header is copied, so lowering its name leaves the
  // recorded request as it was received.
  bool has_header_ci(std::string name) const {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto h : headers) {
      for (auto& c : h.first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (h.first == name) return true;
    }
    return false;
  }
};

class HttpConn {
 public:
  // Holds a reference to the server's stop flag, so a connection must not outlive its server.
  explicit HttpConn(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // False once the peer has gone (or the server stops).
  bool send(const std::string& bytes) {
    if (stopping_) return false;
    std::size_t off = 0;
    while (off < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error result instead of SIGPIPE; short
      // writes loop until every byte is out.
      ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool chunk(const std::string& data) {
    char size[32];
    // The chunk header is the size in hex, so 26 bytes give "1a\r\n"; empty data would produce the
    // same bytes as end_chunks.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return send(size + data + "\r\n");
  }
  bool end_chunks() { return send("0\r\n\r\n"); }
  bool head(int status, const std::string& extra = "") {
    // The reason phrase is a fixed placeholder, and each header passed in extra must end with
    // CRLF.
    return send("HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra + "Connection: close\r\n\r\n");
  }
  bool head_chunked(int status, const std::string& content_type = "text/event-stream") {
    return head(status, "Content-Type: " + content_type + "\r\nTransfer-Encoding: chunked\r\n");
  }
  bool respond(int status, const std::string& body, const std::string& extra = "") {
    return head(status, extra + "Content-Length: " + std::to_string(body.size()) + "\r\n") && send(body);
  }
  // Sleeps in small steps; false when the server is stopping.
  bool pause(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // True when the client closed its side (nothing more to read).
  bool peer_closed(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout reports not closed; a readable socket counts as closed only when a peeked read
    // returns zero, so pending data also reports false.
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConn&)>;

class FakeHttpServer {
 public:
  FakeHttpServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 from the zeroed address lets the kernel choose a free port, which getsockname reads
    // back below.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~FakeHttpServer() {
    stopping_ = true;
    // With the acceptor joined no new workers appear, so the list can be taken under the lock and
    // joined outside it; joining while holding mutex_ would block workers that still lock it in
    // serve.
    acceptor_.join();
    ::close(listen_);
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> g(mutex_);
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }

  int port() const { return port_; }
  // Handlers are chosen by the longest matching path prefix.
  void on(const std::string& prefix, HttpHandler h) {
    std::lock_guard<std::mutex> g(mutex_);
    handlers_[prefix] = std::move(h);
  }
  std::vector<HttpRequest> requests() const {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
  }
  std::size_t request_count() const { return requests().size(); }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listen_, POLLIN, 0};
      // The 20 ms poll timeout bounds how long the loop takes to notice stopping_.
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> g(mutex_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  bool read_request(int fd, HttpRequest& req) {
    std::string data;
    char buf[8192];
    // One 10 s deadline covers both the head and the body.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t head_end;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      if (stopping_ || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
    }
    std::string head = data.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    // The path is the text between the first and last space of the request line, so "GET /a b
    // HTTP/1.1" yields "/a b".
    std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t content_length = 0;
    for (std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2; pos < head.size();) {
      std::size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      std::size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // Leading spaces are trimmed from values, while names keep their case and their order.
      req.headers.emplace_back(name, value);
      std::string lower = name;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Content-Length is matched case-insensitively and sets how many body bytes to wait for.
      if (lower == "content-length") content_length = std::stoul(value);
      pos = e + 2;
    }
    // Bytes already read past the blank line are the start of the body.
    req.body = data.substr(head_end + 4);
    while (req.body.size() < content_length) {
      if (stopping_ || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      req.body.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  void serve(int fd) {
    HttpRequest req;
    if (read_request(fd, req)) {
      HttpHandler handler;
      {
        std::lock_guard<std::mutex> g(mutex_);
        // The request is recorded before the handler runs, so requests() sees it even while a
        // handler stalls.
        requests_.push_back(req);
        std::size_t best = 0;
        // The longest prefix wins: with "/v1" and "/v1/chat" registered, "/v1/chat/x" gets the
        // second; an empty prefix matches every path.
        for (auto& [prefix, h] : handlers_)
          if (req.path.rfind(prefix, 0) == 0 && prefix.size() >= best) {
            best = prefix.size();
            handler = h;
          }
      }
      HttpConn conn(fd, stopping_);
      // The handler is copied out and called without the lock, so handlers run concurrently and
      // on() and requests() stay usable meanwhile.
      if (handler) handler(req, conn);
      else conn.respond(404, "no handler");
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  // Keyed by path prefix; registering the same prefix again replaces its handler.
  std::map<std::string, HttpHandler> handlers_;
  std::vector<HttpRequest> requests_;
  std::vector<std::thread> workers_;
};

}  // namespace pv::test
