#include "server/replies.h"

#include "app/api_error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tillora::server {

namespace {

std::string dump(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

HttpReply failure(int status, const Error& e) { return HttpReply{status, dump(error_to_value(e))}; }

// The server's own refusal of a request, before any command.
HttpReply failure(int status, std::string text) { return failure(status, to_api_error(std::move(text))); }

HttpReply to_http(Answer answer) {
  switch (answer.kind) {
    case Answer::Kind::ok:
      if (!answer.text && answer.value.is_null()) return HttpReply{204, {}};
      return HttpReply{200, std::move(answer).json_text()};
    case Answer::Kind::api_error:
      return HttpReply{400, std::move(answer).json_text()};
    case Answer::Kind::command_not_found:
      return failure(404, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
    case Answer::Kind::invalid_args:
      return failure(422, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
  }
  return failure(500, "unknown answer");
}

HttpReply framing_refusal_reply(RequestFraming::Refusal refusal) {
  using Refusal = RequestFraming::Refusal;
  switch (refusal) {
    case Refusal::head_too_large:
      return failure(431, fmt::format("the request line and headers are larger than {} bytes", kMaxRequestHead));
    case Refusal::too_many_fields:
      return failure(431, fmt::format("the request has more than {} header fields", kMaxHeaderFields));
    case Refusal::trailer_too_large:
      return failure(431, fmt::format("the request's trailer is larger than {} bytes", kMaxRequestHead));
    case Refusal::chunk_line_too_long:
      return failure(400, fmt::format("a chunk's size line is longer than {} bytes", kMaxChunkLine));
    case Refusal::none: break;
  }
  return failure(400, "Bad Request");
}

HttpReply request_timeout_reply() {
  return failure(408, fmt::format("the request did not arrive whole within {} s", kRequestDeadline.count()));
}

// A head that leaves its body's end in doubt: the library would read
// "x105" as no body at all and "12abc" as 12 bytes, and the rest as the next
// request.
std::optional<HttpReply> body_framing_refusal(RequestFraming::BodyFault fault) {
  using Fault = RequestFraming::BodyFault;
  switch (fault) {
    case Fault::none: return std::nullopt;
    case Fault::bad_length: return failure(400, "Content-Length must be a number of bytes in digits only");
    case Fault::two_lengths: return failure(400, "the request declares two different Content-Length values");
    case Fault::length_and_coding: return failure(400, "the request declares both Content-Length and Transfer-Encoding");
    case Fault::unknown_coding: return failure(501, "the only transfer coding served is chunked");
    case Fault::blank_before_colon: return failure(400, "a header field's name ends in a blank");
  }
  return failure(400, "Bad Request");
}

}  // namespace tillora::server
