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
#include <initializer_list>
#include <string_view>

namespace tillora::server {

// See connection.h for what ties this file to the library's version.
static_assert(std::string_view(CPPHTTPLIB_VERSION).starts_with("0.11."),
              "the connection loop is written against cpp-httplib 0.11");

namespace {

using Clock = std::chrono::steady_clock;

// One connection's socket: bytes read ahead of the request being read are
// kept for the next.
class Connection {
 public:
  Connection(int fd, std::chrono::microseconds write_timeout) : fd_(fd), write_timeout_(write_timeout) {}

  // Waits up to `idle` for the next request's first byte (or the peer's
  // close); true when there is something to read.
  bool wait_for_request(std::chrono::seconds idle) const {
    return begin_ < end_ || wait(POLLIN, std::chrono::duration_cast<std::chrono::milliseconds>(idle)) > 0;
  }

  void begin_request() {
    deadline_ = Clock::now() + kRequestDeadline;
    timed_out_ = false;
  }
  bool timed_out() const { return timed_out_; }

  // Feeds what has come to `reader` until it has read what it asked for
  // (`until` says when); false when the peer ended the connection, or the
  // deadline passed (timed_out), first.
  template <typename Until>
  bool read_into(RequestFraming& reader, Until until) {
    while (!until()) {
      if (begin_ == end_) {
        if (!wait_before_deadline()) return false;
        ssize_t n;
        do n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        begin_ = 0;
        end_ = std::size_t(n);
      }
      begin_ += reader.take({buffer_.data() + begin_, end_ - begin_});
    }
    return true;
  }

  bool is_writable() const {
    pollfd p{fd_, POLLOUT, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(write_timeout_);
    return poll_once(p, int(ms.count())) > 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
  }

  ssize_t send_bytes(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void send_all(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = send_bytes(text.data(), text.size());
      if (n <= 0) return;
      text.remove_prefix(std::size_t(n));
    }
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
  int fd() const { return fd_; }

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
  bool wait_before_deadline() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() > 0 && wait(POLLIN, left) > 0) return true;
    if (Clock::now() >= deadline_) timed_out_ = true;
    return false;
  }

  int fd_;
  std::chrono::microseconds write_timeout_;
  std::array<char, 16 * 1024> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Clock::time_point deadline_{};
  bool timed_out_ = false;
};

// The library's view of one request: the head as the reader read it, with
// nothing left to frame, read from memory; what it writes goes to the
// connection.
class ReadRequestStream final : public httplib::Stream {
 public:
  ReadRequestStream(Connection& conn, std::string head) : conn_(conn), head_(std::move(head)) {}
  // From now on what the library writes is dropped: the connection answers
  // the request itself.
  void hold_writes() { held_ = true; }

  bool is_readable() const override { return at_ < head_.size(); }
  bool is_writable() const override { return conn_.is_writable(); }
  ssize_t read(char* ptr, std::size_t size) override {
    const std::size_t n = std::min(size, head_.size() - at_);
    std::memcpy(ptr, head_.data() + at_, n);
    at_ += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, std::size_t size) override {
    if (held_) return -1;
    return conn_.send_bytes(ptr, size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { conn_.address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { conn_.address(::getsockname, ip, port); }
  socket_t socket() const override { return conn_.fd(); }

 private:
  Connection& conn_;
  std::string head_;
  std::size_t at_ = 0;
  bool held_ = false;
};

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name.size() == n.size() &&
        std::ranges::equal(name, n, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
      return true;
  return false;
}

// The head the library is handed (see connection.h).
std::string rewritten_head(const RequestFraming& reader, bool closes) {
  std::string head = fmt::format("{} {} HTTP/1.1\r\n", reader.method(), reader.target());
  for (const HeaderField& f : reader.fields()) {
    if (one_of(f.name, {"Content-Length", "Transfer-Encoding", "Connection", "Expect"})) continue;
    head += fmt::format("{}: {}\r\n", f.name, f.value);
  }
  if (closes) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

// The answer to a request refused while it was read, or one that passed its
// deadline; a HEAD's carries no body.
void send_refusal(Connection& conn, const RequestFraming& reader, const HttpReply& reply) {
  const std::string text =
      fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\nContent-Type: application/json\r\n"
                  "Content-Length: {}\r\n\r\n{}",
                  reply.status, reason_phrase(reply.status), reply.body.size(),
                  reader.method() == "HEAD" ? std::string() : reply.body);
  conn.send_all(text);
}

}  // namespace

RequestState* LoopbackServer::request_state(const httplib::Request& req) const {
  std::lock_guard lock(states_mutex_);
  auto found = states_.find(&req);
  return found == states_.end() ? nullptr : found->second;
}

bool LoopbackServer::widen_listen_queue(int backlog) {
  // listen() again on a listening socket sets its queue anew.
  return svr_sock_ != INVALID_SOCKET && ::listen(svr_sock_, backlog) == 0;
}

void LoopbackServer::keep_state(const httplib::Request* req, RequestState* state) {
  std::lock_guard lock(states_mutex_);
  if (state != nullptr) states_[req] = state;
  else states_.erase(req);
}

bool LoopbackServer::process_and_close_socket(socket_t sock) {
  Connection conn(sock, std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_));
  bool peer_may_send = false;
  // No count of requests ends a connection (a pipeline's rest would be
  // dropped unanswered); an idle one ends after the keep-alive timeout.
  while (svr_sock_ != INVALID_SOCKET) {
    if (!conn.wait_for_request(std::chrono::seconds(keep_alive_timeout_sec_))) break;
    conn.begin_request();
    RequestFraming reader(kMaxRequestBody);
    if (!conn.read_into(reader, [&reader] { return reader.phase() != RequestFraming::Phase::head; })) {
      // The peer ended the connection mid-request (nothing to answer), or
      // the request's deadline passed.
      if (conn.timed_out() && reader.started()) send_refusal(conn, reader, request_timeout_reply());
      break;
    }
    if (reader.phase() == RequestFraming::Phase::refused) {
      send_refusal(conn, reader, framing_refusal_reply(reader.refusal()));
      peer_may_send = true;
      break;
    }
    const bool closes = !reader.keep_alive() || reader.body_left_unread();
    ReadRequestStream stream(conn, rewritten_head(reader, closes));
    RequestState state;
    state.declares_body = reader.declares_body();
    state.body_over_limit = reader.body_left_unread();
    for (const HeaderField& f : reader.fields()) {
      if (one_of(f.name, {"Host"})) state.host = f.value;
      // A request naming two types names none the commands read.
      if (one_of(f.name, {"Content-Type"})) state.content_type = state.content_type ? std::string() : f.value;
    }
    // Set when the body could not be read whole: the connection answers.
    bool body_cut = false;
    std::optional<HttpReply> body_refusal;
    state.read_body = [&]() -> std::optional<std::string> {
      if (reader.phase() == RequestFraming::Phase::body) {
        // Told to go on only once the request has passed every check.
        if (reader.expects_continue()) conn.send_all("HTTP/1.1 100 Continue\r\n\r\n");
        const bool whole = conn.read_into(reader, [&reader] { return reader.phase() != RequestFraming::Phase::body; });
        if (!whole && conn.timed_out()) body_refusal = request_timeout_reply();
        if (reader.phase() == RequestFraming::Phase::refused) body_refusal = framing_refusal_reply(reader.refusal());
        if (!whole || body_refusal) {
          body_cut = true;
          stream.hold_writes();
          return std::nullopt;
        }
        // A chunked body's trailer may end the connection too.
        if (!reader.keep_alive()) state.close_after_answer = true;
      }
      return std::move(reader.body());
    };
    const httplib::Request* set_up = nullptr;
    const auto setup = [this, &state, &set_up](httplib::Request& req) {
      set_up = &req;
      keep_state(&req, &state);
      if (setup_) setup_(req, state);
    };
    bool closed = false;
    const bool ok = process_request(stream, closes, closed, setup);
    if (set_up != nullptr) keep_state(set_up, nullptr);
    if (body_cut) {
      if (body_refusal) send_refusal(conn, reader, *body_refusal);
      peer_may_send = !conn.timed_out() && body_refusal.has_value();
      break;
    }
    // A body left unread, or a request refused before its setup, ends the
    // connection; so does a request that says so.
    const bool body_unread = reader.phase() == RequestFraming::Phase::body || reader.body_left_unread();
    if (!ok || closed || closes || body_unread || set_up == nullptr || state.close_after_answer) {
      // What the peer sent after it (a body left unread, a pipeline) may
      // still be coming.
      peer_may_send = true;
      break;
    }
  }
  if (peer_may_send) {
    ::shutdown(sock, SHUT_WR);
    conn.drain();
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace tillora::server
