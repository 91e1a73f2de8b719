// The loopback server's connections, read by a loop of our own around the
// HTTP library's request parser.
//
// A connection keeps one read buffer for its whole life, so requests sent
// back to back (pipelined) are each read and answered in order: nothing read
// past the end of one request is lost to the next, and no count of requests
// ends a connection (only an idle one ends). Each request must arrive whole,
// headers and body, within kRequestDeadline of its first byte; a request
// that has not is answered 408 with the error object where the request line
// was read, and its connection ends either way. The bytes of a request's
// head, chunk size lines and trailer are handed to the parser only within
// their bounds (server/request_framing.h); past one, the request is answered
// with the error object and its connection ends. A connection that ends
// while the peer may still be sending (a body left unread, a refusal) stops
// writing first and reads what is still coming, up to the request's
// deadline, so the answer is not lost to a reset.
//
// What the library's public interface does not give, and why this file is
// tied to cpp-httplib 0.11 (Debian libcpp-httplib-dev 0.11.4; the build
// stops on another version, in connection.cpp):
// - a deadline for a whole request, bounds on its head and lines, and a
//   lingering close need the connection's own stream and loop: the loop
//   replaces the library's private virtual process_and_close_socket and
//   calls its protected process_request, reading the protected timeouts
//   and listening socket;
// - process_request's setup callback is the only place where a request can
//   be changed once its headers are read and before it is routed
//   (`set_request_setup`); every other hook sees it const;
// - the library answers its own refusals (a request line it cannot read, a
//   Range it cannot parse) through the error handler before that callback,
//   and applies a request's ranges and encoding to an error answer only when
//   the handler says Handled; an answer the handler completes itself
//   (server/http.cpp) is sent as it is;
// - a file it serves is answered 206 whenever the request has a Range
//   header, and its file handler runs only for GET.
// - its handlers are handed the request and the response only: a request's
//   own state (server/request_state.h) is kept by its connection and found
//   by the request (`request_state`) from its setup until its answer is
//   sent; a request that passed its deadline or a bound of its framing is
//   answered by the connection itself, whatever its handlers made of it
//   (their answer is held back).
#pragma once

#include "server/request_framing.h"
#include "server/request_state.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tillora::server {

class LoopbackServer : public httplib::Server {
 public:
  // Runs on each request once its headers are read, before it is routed,
  // with the request's own state.
  using RequestSetup = std::function<void(httplib::Request&, RequestState&)>;
  void set_request_setup(RequestSetup setup) { setup_ = std::move(setup); }

  // The state of a request being answered, from its setup until its answer
  // is sent; none for a request the library refused before its setup (the
  // connection then ends after the answer). A request that passed its
  // deadline or a bound of its framing is answered by its connection
  // (request_timeout_reply, framing_refusal_reply), whatever its handlers
  // made of it.
  RequestState* request_state(const httplib::Request& req) const;

 private:
  bool process_and_close_socket(socket_t sock) override;
  void keep_state(const httplib::Request* req, RequestState* state);

  RequestSetup setup_;
  mutable std::mutex states_mutex_;
  std::unordered_map<const httplib::Request*, RequestState*> states_;
};

}  // namespace tillora::server
