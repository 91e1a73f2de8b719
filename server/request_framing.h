// The one reading of a request's bytes: where its head, its body and each
// chunk end. The connection (server/connection.h) reads every request with
// this reader alone; the HTTP library is handed only what it has read, as a
// head in a form with nothing left to frame, and the body through the
// request's state (server/request_state.h), so no byte is ever read one way
// here and another way there.
//
// The grammar is HTTP/1.1's, with no leniency:
// - every line ends in CR LF; a bare LF or a CR anywhere else is refused;
// - the request line is a method (a token), one space, a target of visible
//   ASCII, one space and "HTTP/" digit "." digit; versions other than 1.0
//   and 1.1 are refused 505. Empty lines before it are skipped;
// - a field line is a token, a colon, and a value of visible bytes, spaces
//   and tabs (bytes past ASCII allowed); no blank before the colon, no
//   folded line, no line without a colon;
// - a body's length is one Content-Length of digits only, or one
//   Transfer-Encoding that is exactly "chunked" (any case); two of either,
//   both at once, or another coding (501) is refused before any byte of the
//   body is read;
// - a chunk is its size in hex digits, extensions of tokens or quoted texts
//   with no blanks, CR LF, its data and CR LF; the last chunk's trailer is a
//   head's fields (read and dropped, but for a Connection "close", which
//   ends the connection after the answer as one in the head does), and
//   holds no Content-Length or Transfer-Encoding (a reader that took them
//   would frame the body anew);
// - one Host at most; an Expect other than "100-continue" is refused 417.
// Bounds: the head at most kMaxRequestHead bytes and kMaxHeaderFields field
// lines, each at most kMaxFieldLine bytes as "name: value" (431), a chunk's size line at most kMaxChunkLine bytes, the trailer
// as a head, a chunked body at most its limit (413, as soon as a chunk's
// size says so). A Content-Length over the limit is not read at all: the
// request goes on unread and is answered 413 (server/http.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora::server {

inline constexpr std::size_t kMaxRequestHead = 64 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;
inline constexpr std::size_t kMaxChunkLine = 1024;
// One field line, "name: value" and its CR LF (the HTTP library reads no
// longer one).
inline constexpr std::size_t kMaxFieldLine = 8192;
// The time a request has, from its first byte, to arrive whole (line,
// headers and body).
inline constexpr std::chrono::seconds kRequestDeadline{5};

struct HeaderField {
  std::string name;
  std::string value;  // without the blanks around it
};

class RequestFraming {
 public:
  // Why a request is refused while it is read; each has its status and
  // words (server/replies.h).
  enum class Refusal {
    none,
    head_too_large,       // 431
    too_many_fields,      // 431
    field_too_long,       // 431: a field line over kMaxFieldLine
    trailer_too_large,    // 431
    chunk_line_too_long,  // 400
    line_end,             // a bare LF, or a CR inside a line
    request_line,         // not METHOD SP target SP HTTP/d.d
    version,              // 505: HTTP/ other than 1.0 and 1.1
    folded_line,          // a field line that starts with a blank
    no_colon,             // a field line without a colon
    field_name,           // a field name that is no token (a blank before the colon included)
    field_value,          // a control byte in a field's value
    bad_length,           // a Content-Length that is not digits only
    two_lengths,          // more than one Content-Length
    length_and_coding,    // a Content-Length beside a Transfer-Encoding
    unknown_coding,       // 501: a Transfer-Encoding other than one "chunked"
    two_hosts,            // more than one Host
    expectation,          // 417: an Expect other than 100-continue
    chunk,                // a chunk's size line or data end out of the grammar
    trailer_framing,      // Content-Length or Transfer-Encoding in a trailer
    body_too_large,       // 413: a chunked body past the limit
  };
  enum class Phase { head, body, done, refused };

  // `max_body`: the largest body read (larger chunked ones are refused).
  explicit RequestFraming(std::size_t max_body) : max_body_(max_body) {}

  // Reads from `bytes` what belongs to this request and returns how many it
  // took: up to the head's end (the phase is then `body`, or `done` when no
  // body is to be read), up to the body's end, or up to a refusal. What is
  // left belongs to the next request.
  std::size_t take(std::string_view bytes);

  Phase phase() const { return phase_; }
  Refusal refusal() const { return refusal_; }
  // Whether any byte of the request has come (empty lines before it too).
  bool started() const { return started_; }

  // Known once the request line has been read.
  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }
  // Known once the head has been read.
  const std::vector<HeaderField>& fields() const { return fields_; }
  bool declares_body() const { return chunked_ || length_.has_value(); }
  // The declared length is past the body's limit: the body is left unread.
  bool body_left_unread() const { return length_ && *length_ > max_body_; }
  // The request asks for "100 Continue" before it sends its body.
  bool expects_continue() const { return expects_continue_; }
  // The connection may serve another request after this one (HTTP/1.1
  // without "close", HTTP/1.0 with "keep-alive" in Connection). A chunked
  // body's trailer may still say "close" once the body is read.
  bool keep_alive() const { return keep_alive_; }
  std::string& body() { return body_; }
  const std::string& body() const { return body_; }

 private:
  // Which section of the request's text the next byte belongs to.
  enum class Section { head, size_line, data, data_end, trailer };

  std::size_t refuse(Refusal why);
  // A byte of a head or trailer line; false on a refusal.
  bool head_byte(char c);
  // A line of the head or trailer has ended (without its CR LF).
  bool head_line(std::string_view line);
  bool request_line(std::string_view line);
  bool field_line(std::string_view line);
  // The head is over: what it says of the body.
  bool head_ended();
  bool size_line(std::string_view line);

  std::size_t max_body_;
  Phase phase_ = Phase::head;
  Section section_ = Section::head;
  Refusal refusal_ = Refusal::none;
  bool started_ = false;
  std::size_t head_bytes_ = 0;
  std::size_t head_lines_ = 0;  // field lines of the head or trailer
  std::string line_;
  std::size_t data_end_seen_ = 0;  // bytes of the CR LF after a chunk's data

  std::string method_;
  std::string target_;
  std::vector<HeaderField> fields_;
  std::optional<std::uint64_t> length_;
  bool chunked_ = false;
  bool expects_continue_ = false;
  bool keep_alive_ = true;
  bool http10_ = false;
  std::uint64_t left_ = 0;  // of the Content-Length body or the current chunk
  std::string body_;
};

}  // namespace tillora::server
