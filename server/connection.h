// The loopback server's connections, read by a loop of our own around the
// HTTP library's request parser.
//
// A connection keeps one read buffer for its whole life, so requests sent
// back to back (pipelined) are each read and answered in order: nothing read
// past the end of one request is lost to the next. Each request must arrive
// whole, headers and body, within kRequestDeadline of its first byte; a
// request that has not is answered 408 with the error object where the
// request line was read, and its connection ends either way. A connection
// that ends while the peer may still be sending (a body left unread, a
// refusal of the library) stops writing first and reads what is still
// coming, up to the request's deadline, so the answer is not lost to a reset.
#pragma once

#include "server/request_framing.h"

#include <httplib.h>

namespace tillora::server {

class LoopbackServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override;
};

// About the request being answered on the calling thread (no-ops outside a
// LoopbackServer connection).
// The connection ends once this request's answer is sent: its body, or a
// part of it, is left unread.
void close_after_answer();
// Whether the connection ends after this request's answer.
bool closes_after_answer();
// Whether a read of this request passed its deadline.
bool request_timed_out();
// The bound of its framing this request passed, if any; it is then answered
// with framing_refusal_reply and its connection ends.
RequestFraming::Refusal request_refused();

}  // namespace tillora::server
