/*
 * Turns dispatch answers and the server's own early refusals into an HttpReply of status and JSON
 * body. Every refusal goes through failure, which builds the error object and serializes it with
 * dump. to_http maps each answer kind to a status. framing_refusal_reply gives each reading
 * refusal a status and a sentence naming the bound that was passed. reason_phrase supplies the
 * words for the statuses listed and falls back to a generic one.
 */
#include "server/replies.h"

#include "app/api_error.h"
#include "app/request_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tillora::server {

namespace {

// The output is compact (indent -1) with ensure_ascii off. Invalid UTF-8 in any string is replaced
// rather than thrown on, so an error message that carries stray bytes still yields a body.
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
      // An ok answer that has neither text nor a value becomes 204 with an empty body. Any value,
      // even false or an empty object, gives 200.
      if (!answer.text && answer.value.is_null()) return HttpReply{204, {}};
      return HttpReply{200, std::move(answer).json_text()};
    case Answer::Kind::api_error:
      return HttpReply{400, std::move(answer).json_text()};
    case Answer::Kind::command_not_found:
      // When the answer carries no error object of its own, one is built from its message, so a
      // 404 body still has the error shape.
      return failure(404, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
    case Answer::Kind::invalid_args:
      return failure(422, answer.error.message.empty() ? to_api_error(answer.message()) : answer.error);
  }
  // Reached only when answer.kind holds a value outside the four cases above.
  return failure(500, "unknown answer");
}

// Size bounds on the head and its fields answer 431 and grammar faults answer 400. An unknown
// version answers 505, an unknown coding 501 and an unknown expectation 417. The trailer's bound
// is kMaxRequestHead because the trailer shares the head's byte budget.
HttpReply framing_refusal_reply(RequestFraming::Refusal refusal) {
  using Refusal = RequestFraming::Refusal;
  switch (refusal) {
    case Refusal::head_too_large:
      return failure(431, fmt::format("the request line and headers are larger than {} bytes", kMaxRequestHead));
    case Refusal::too_many_fields:
      return failure(431, fmt::format("the request has more than {} header fields", kMaxHeaderFields));
    case Refusal::field_too_long:
      return failure(431, fmt::format("a header field's line is longer than {} bytes", kMaxFieldLine));
    case Refusal::trailer_too_large:
      return failure(431, fmt::format("the request's trailer is larger than {} bytes", kMaxRequestHead));
    case Refusal::chunk_line_too_long:
      return failure(400, fmt::format("a chunk's size line is longer than {} bytes", kMaxChunkLine));
    case Refusal::line_end: return failure(400, "a line of the request's head does not end in CR LF");
    case Refusal::request_line:
      return failure(400, "the request line is not a method, a target and HTTP/1.1, one space apart");
    case Refusal::version: return failure(505, "the HTTP versions served are 1.1 and 1.0");
    case Refusal::folded_line: return failure(400, "a header field is folded over two lines");
    case Refusal::no_colon: return failure(400, "a header line holds no colon");
    case Refusal::field_name: return failure(400, "a header field's name is not a token");
    case Refusal::field_value: return failure(400, "a header field's value holds a control byte");
    case Refusal::bad_length: return failure(400, "Content-Length must be a number of bytes in digits only");
    case Refusal::two_lengths: return failure(400, "the request declares Content-Length more than once");
    case Refusal::length_and_coding:
      return failure(400, "the request declares both Content-Length and Transfer-Encoding");
    case Refusal::unknown_coding: return failure(501, "the only transfer coding served is chunked");
    case Refusal::two_hosts: return failure(400, "the request declares Host more than once");
    case Refusal::expectation: return failure(417, "the only expectation served is 100-continue");
    case Refusal::chunk: return failure(400, "the chunked body breaks its framing");
    case Refusal::trailer_framing:
      return failure(400, "the chunked body's trailer holds Content-Length or Transfer-Encoding");
    // The limit quoted is kMaxJsonTextBytes, whatever maximum the framing was given.
    case Refusal::body_too_large: return body_too_large(kMaxJsonTextBytes);
    // none is not a refusal, so it and any unlisted value fall through to a plain 400.
    case Refusal::none: break;
  }
  return failure(400, "Bad Request");
}

HttpReply request_timeout_reply() {
  return failure(408, fmt::format("the request did not arrive whole within {} s", kRequestDeadline.count()));
}

HttpReply body_too_large(std::size_t limit) {
  return failure(413, fmt::format("request body is larger than {} bytes", limit));
}

// Only the statuses listed get their own words. Any other, 200 and 204 among them, gets "Error".
std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

}  // namespace tillora::server
