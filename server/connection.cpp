#include "server/connection.h"

#include "server/replies.h"
#include "server/request_framing.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace tillora::server {

// See connection.h for what ties this file to the library's version.
static_assert(std::string_view(CPPHTTPLIB_VERSION).starts_with("0.11."),
              "the connection loop is written against cpp-httplib 0.11");

namespace {

using Clock = std::chrono::steady_clock;

// One connection's socket, as the library's parser reads and writes it.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::chrono::microseconds write_timeout) : fd_(fd), write_timeout_(write_timeout) {}

  // Waits up to `idle` for the next request's first byte (or the peer's
  // close); true when there is something to read.
  bool wait_for_request(std::chrono::seconds idle) const {
    return begin_ < end_ || wait(POLLIN, std::chrono::duration_cast<std::chrono::milliseconds>(idle)) > 0;
  }

  void begin_request() {
    framing_.begin_request();
    deadline_ = Clock::now() + kRequestDeadline;
    timed_out_ = false;
    written_ = false;
  }

  // The headers are read; the body (if any) follows in the framing they declare.
  void body_follows() { framing_.body(framing_.chunked()); }
  RequestFraming::Refusal refusal() const { return framing_.refusal(); }
  RequestFraming::BodyFault body_fault() const { return framing_.body_fault(); }

  bool timed_out() const { return timed_out_; }
  bool written() const { return written_; }
  // A request that passed its deadline or a bound of its framing is
  // answered by the connection, not by what its handlers made of it.
  bool answered_by_connection() const { return timed_out_ || framing_.refusal() != RequestFraming::Refusal::none; }

  bool is_readable() const override { return begin_ < end_ || wait_before_deadline(); }

  bool is_writable() const override {
    pollfd p{fd_, POLLOUT, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(write_timeout_);
    return poll_once(p, int(ms.count())) > 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
  }

  ssize_t read(char* ptr, std::size_t size) override {
    if (begin_ == end_) {
      if (!wait_before_deadline()) return -1;
      ssize_t n;
      do n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = std::size_t(n);
    }
    // Never a byte past a bound of the request's framing.
    const std::size_t n = framing_.take({buffer_.data() + begin_, std::min(size, end_ - begin_)});
    if (n == 0) return -1;
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return ssize_t(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (answered_by_connection()) return -1;
    return send_bytes(ptr, size);
  }

  // Writes past the request's own answer (the connection's answer to it).
  ssize_t send_bytes(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n > 0) written_ = true;
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

  // Reads and drops what the peer still sends, until it closes or the
  // request's deadline passes; memory stays one buffer.
  void drain() {
    begin_ = end_ = 0;
    while (wait_before_deadline()) {
      ssize_t n;
      do n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return;
    }
  }

 private:
  static int poll_once(pollfd& p, int ms) {
    int rc;
    do rc = ::poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    return rc;
  }

  int wait(short events, std::chrono::milliseconds ms) const {
    pollfd p{fd_, events, 0};
    return poll_once(p, int(std::max<std::chrono::milliseconds::rep>(ms.count(), 0)));
  }

  // Readable before this request's deadline; marks the request timed out
  // when the deadline comes first.
  bool wait_before_deadline() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() > 0 && wait(POLLIN, left) > 0) return true;
    if (Clock::now() >= deadline_) timed_out_ = true;
    return false;
  }

  template <typename Name>
  void address(Name name, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (name(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (addr.ss_family == AF_INET) {
      const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
      if (inet_ntop(AF_INET, &a.sin_addr, text.data(), text.size()) == nullptr) return;
      port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
      if (inet_ntop(AF_INET6, &a.sin6_addr, text.data(), text.size()) == nullptr) return;
      port = ntohs(a.sin6_port);
    } else {
      return;
    }
    ip = text.data();
  }

  int fd_;
  std::chrono::microseconds write_timeout_;
  std::array<char, 16 * 1024> buffer_{};
  RequestFraming framing_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Clock::time_point deadline_{};
  mutable bool timed_out_ = false;
  bool written_ = false;
};

// The answer to a request that passed its deadline or a bound of its
// framing: the library's parser gives up on it, or its answer is held back.
void send_unanswered(ConnectionStream& conn, const HttpReply& reply, std::string_view reason) {
  const std::string text =
      fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\nContent-Type: application/json\r\n"
                  "Content-Length: {}\r\n\r\n{}",
                  reply.status, reason, reply.body.size(), reply.body);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = conn.send_bytes(text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += std::size_t(n);
  }
}

}  // namespace

RequestState* LoopbackServer::request_state(const httplib::Request& req) const {
  std::lock_guard lock(states_mutex_);
  auto found = states_.find(&req);
  return found == states_.end() ? nullptr : found->second;
}

void LoopbackServer::keep_state(const httplib::Request* req, RequestState* state) {
  std::lock_guard lock(states_mutex_);
  if (state != nullptr) states_[req] = state;
  else states_.erase(req);
}

bool LoopbackServer::process_and_close_socket(socket_t sock) {
  ConnectionStream conn(sock, std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
  bool ok = true;
  bool peer_may_send = false;
  // No count of requests ends a connection (a pipeline's rest would be
  // dropped unanswered); an idle one ends after the keep-alive timeout.
  while (svr_sock_ != INVALID_SOCKET) {
    if (!conn.wait_for_request(std::chrono::seconds(keep_alive_timeout_sec_))) break;
    conn.begin_request();
    RequestState state;
    const httplib::Request* set_up = nullptr;
    const auto setup = [this, &conn, &state, &set_up](httplib::Request& req) {
      state.body_fault = conn.body_fault();
      conn.body_follows();
      set_up = &req;
      keep_state(&req, &state);
      if (setup_) setup_(req, state);
    };
    bool closed = false;
    ok = process_request(conn, /*close_connection=*/false, closed, setup);
    if (set_up != nullptr) keep_state(set_up, nullptr);
    if (!ok && !conn.written()) {
      if (conn.timed_out()) send_unanswered(conn, request_timeout_reply(), "Request Timeout");
      else if (conn.refusal() != RequestFraming::Refusal::none) {
        const HttpReply reply = framing_refusal_reply(conn.refusal());
        send_unanswered(conn, reply, reply.status == 431 ? "Request Header Fields Too Large" : "Bad Request");
      }
    }
    // A request refused before its setup may not have been read to its end.
    const bool closes = set_up == nullptr || state.close_after_answer || conn.answered_by_connection();
    // A request cut short or refused unread may still be coming.
    peer_may_send = !conn.timed_out() && (!ok || closes);
    if (!ok || closed || closes) break;
  }
  if (peer_may_send) {
    ::shutdown(sock, SHUT_WR);
    conn.drain();
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace tillora::server
