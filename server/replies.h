// The server's answers as status and body, and the words of the refusals it
// makes before any command runs: each a 4xx or 5xx status with the error
// object {"detail": text, "code": code} (app/api_error.h).
#pragma once

#include "app/dispatch.h"
#include "errors/error.h"
#include "server/request_framing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tillora::server {

struct HttpReply {
  int status = 200;
  std::string body;  // JSON text; empty for 204
};

// The HTTP form of a dispatch answer.
HttpReply to_http(Answer answer);

// A refusal with the error object of `e`, or of the server's own `text`.
HttpReply failure(int status, const Error& e);
HttpReply failure(int status, std::string text);

// The answer to a request that did not arrive whole within kRequestDeadline.
HttpReply request_timeout_reply();

// The answer to a request refused while it was read: out of HTTP's grammar,
// past a bound, or framing its body wrongly (server/request_framing.h).
HttpReply framing_refusal_reply(RequestFraming::Refusal refusal);

// The reason phrase of a status the server answers.
std::string_view reason_phrase(int status);

// The answer to a body over `limit` bytes.
HttpReply body_too_large(std::size_t limit);

}  // namespace tillora::server
