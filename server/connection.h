// The loopback server's connections: a loop of our own reads each request
// with the one reader of server/request_framing.h and hands the HTTP library
// only what that reader has read.
//
// A connection keeps one read buffer for its whole life, so requests sent
// back to back (pipelined) are each read and answered in order: nothing read
// past the end of one request is lost to the next, and no count of requests
// ends a connection (only an idle one ends, or one whose request says
// "close", or an HTTP/1.0 one that does not ask to be kept). Each request
// must arrive whole, headers and body, within kRequestDeadline of its first
// byte; one that has not is answered 408 with the error object and its
// connection ends. A request the reader refuses is answered with the error
// object (no body for a HEAD) and its connection ends. A request that sends
// "Expect: 100-continue" is told "100 Continue" before its body is read. A
// connection that ends while the peer may still be sending (a body left
// unread, a refusal) stops writing first and reads what is still coming, up
// to the request's deadline, so the answer is not lost to a reset.
//
// The library is handed the request's head as the reader read it, rewritten
// with nothing left to frame: CR LF lines, HTTP/1.1, the fields as read but
// Content-Length, Transfer-Encoding, Connection and Expect, then a
// Content-Length of the body read (or the one declared, when it is over the
// limit and left unread) and "Connection: close" when the connection ends
// after it. The body itself goes through the request's state, never through
// the library's readers.
//
// What the library's public interface does not give, and why this file is
// tied to cpp-httplib 0.11 (Debian libcpp-httplib-dev 0.11.4; the build
// stops on another version, in connection.cpp):
// - reading requests ourselves needs the connection's own stream and loop:
//   the loop replaces the library's private virtual process_and_close_socket
//   and calls its protected process_request on a stream of the rewritten
//   head, reading the protected timeouts and listening socket;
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
//   sent.
#pragma once

#include "app/request_json.h"
#include "server/request_framing.h"
#include "server/request_state.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tillora::server {

// The largest request body read; a larger one is answered 413 without being
// held. The same bound as a bridge message's (app/request_json.h).
inline constexpr std::size_t kMaxRequestBody = kMaxJsonTextBytes;

class LoopbackServer : public httplib::Server {
 public:
  // Runs on each request once its headers are read, before it is routed,
  // with the request's own state.
  using RequestSetup = std::function<void(httplib::Request&, RequestState&)>;
  void set_request_setup(RequestSetup setup) { setup_ = std::move(setup); }

  // The state of a request being answered, from its setup until its answer
  // is sent; none for a request the library refused before its setup (the
  // connection then ends after the answer).
  RequestState* request_state(const httplib::Request& req) const;

  // Once bound: lets `backlog` connections wait to be taken up. The library
  // listens with a queue of 5, and a burst of new connections past it (a
  // page opening its views at once, on a busy machine) is reset.
  bool widen_listen_queue(int backlog);

 private:
  bool process_and_close_socket(socket_t sock) override;
  void keep_state(const httplib::Request* req, RequestState* state);

  RequestSetup setup_;
  mutable std::mutex states_mutex_;
  std::unordered_map<const httplib::Request*, RequestState*> states_;
};

}  // namespace tillora::server
