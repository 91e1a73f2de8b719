// The bounds of what a request holds around its body, checked on the bytes
// as the HTTP library's parser is about to read them.
//
// The parser keeps a line it reads, and every header, for as long as they
// come; so a request's head (request line, header lines, blank line), a
// chunked body's size lines and its trailer are bounded here, before the
// parser sees a byte past a bound:
// - the head at most kMaxRequestHead bytes and kMaxHeaderFields header lines;
// - each chunk's size line (and the line ending its data) at most
//   kMaxChunkLine bytes;
// - the trailer as a head: kMaxRequestHead bytes, kMaxHeaderFields lines.
// A body read by its Content-Length passes as it comes: its reader holds it
// to kMaxRequestBody (server/http.h).
//
// The head is handed over up to its blank line and no further, so the bytes
// after it are checked by the body's own framing, told once the headers are
// read (`body`).
//
// Where the body ends is read here too, from the head's own bytes (the
// parser drops a field whose value is empty and decodes %-escapes in the
// rest, so its headers no longer say what was sent): a Content-Length of
// digits only, never two that differ, never beside a Transfer-Encoding; no
// transfer coding but chunked; no field name ending in a blank (the parser
// would read "Content-Length :" as another field). A request that breaks
// one of these is refused before any byte of its body is read (`body_fault`)
// and its connection ends, so no byte of it is read as the next request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tillora::server {

inline constexpr std::size_t kMaxRequestHead = 64 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 100;
inline constexpr std::size_t kMaxChunkLine = 1024;
// The time a request has, from its first byte, to arrive whole (line,
// headers and body).
inline constexpr std::chrono::seconds kRequestDeadline{5};

class RequestFraming {
 public:
  enum class Refusal { none, head_too_large, too_many_fields, chunk_line_too_long, trailer_too_large };
  // What the head says of the body's end, when it says it wrongly.
  enum class BodyFault {
    none,
    bad_length,         // a Content-Length that is not digits only (empty, signed, hex, blanks inside)
    two_lengths,        // two Content-Length values that differ
    length_and_coding,  // a Content-Length beside a Transfer-Encoding
    unknown_coding,     // a Transfer-Encoding other than one "chunked"
    blank_before_colon, // a field name that ends in a blank
  };

  // A request starts: its head comes first.
  void begin_request();
  // The head has been read; what follows is a chunked body, or bytes that
  // pass as they come.
  void body(bool chunked);

  // How many of `bytes` (not empty) the parser may read now: at least one,
  // and none past the head's blank line; 0 when they pass a bound, which
  // `refusal` then names.
  std::size_t take(std::string_view bytes);

  Refusal refusal() const { return refusal_; }
  // Once the head has been read: whether it declares a chunked body (one
  // Transfer-Encoding, "chunked" in any case), and how it frames its body
  // wrongly, if it does.
  bool chunked() const { return codings_ == 1 && chunked_; }
  BodyFault body_fault() const;

 private:
  enum class Phase { head, plain, chunk_size, chunk_data, chunk_end, trailer };

  // One byte of a head or trailer; false when it passes a bound.
  bool head_byte(char c, Refusal too_large);
  // One byte of a chunk's size line or data end (a line of at most
  // kMaxChunkLine bytes, its CRLF included); false when the line is too long.
  bool chunk_line_byte(char c);
  std::size_t refuse(Refusal why);
  // A field line of the head has ended (`field_` holds its start).
  void field_ended();

  Phase phase_ = Phase::head;
  Refusal refusal_ = Refusal::none;
  std::size_t bytes_ = 0;       // of the head or trailer so far
  std::size_t lines_ = 0;       // ended lines of the head or trailer
  std::size_t line_bytes_ = 0;  // of the current line, its CR included
  bool blank_so_far_ = false;   // the current line holds only a CR
  bool ended_ = false;          // the head or trailer's blank line has come
  bool request_line_seen_ = false;  // a line that is not blank has come in the head
  std::size_t size_digits_ = 0; // of the current chunk size
  bool size_ended_ = false;     // the chunk size's digits are over
  std::uint64_t chunk_left_ = 0;

  // The start of the head's current line, enough for the fields read here.
  std::string field_;
  bool field_cut_ = false;  // the line was longer than field_ keeps
  std::size_t lengths_ = 0;
  std::uint64_t length_ = 0;
  bool bad_length_ = false;
  bool two_lengths_ = false;
  std::size_t codings_ = 0;
  bool chunked_ = false;
  bool blank_before_colon_ = false;
};

}  // namespace tillora::server
