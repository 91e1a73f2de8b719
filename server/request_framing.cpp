/*
 * Reads one HTTP/1.x request from raw bytes as they arrive, holding to a strict grammar and to
 * size bounds, so a request is either framed exactly or refused with one Refusal. take drives a
 * state machine: phase_ tells whether the head, the body, completion or a refusal is current, and
 * section_ tells which part is being read. Head, chunk-size and trailer bytes pass one at a time
 * through head_byte into line_. Each whole CR LF line goes on to request_line, field_line or
 * size_line, and the empty line after the fields goes to head_ended, which settles the body's
 * framing from the fields collected. refuse records why a request failed and stops take from
 * consuming anything more.
 */
#include "server/request_framing.h"

#include <algorithm>
#include <cctype>

namespace tillora::server {
namespace {

// HTTP token characters are letters, digits and the punctuation listed.
bool tchar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool token(std::string_view s) {
  // A token must hold at least one tchar, so an empty method or field name is refused here.
  return !s.empty() && std::ranges::all_of(s, [](char c) { return tchar(static_cast<unsigned char>(c)); });
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A field value's bytes: visible ASCII, bytes past ASCII, spaces and tabs.
bool value_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Accepts tab, space, 0x21 to 0x7e and every byte from 0x80 up. Every other control byte is
  // refused, CR, LF and DEL (0x7f) among them.
  return blank(c) || (u >= 0x21 && u != 0x7f);
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  return v;
}

bool same_name(std::string_view a, std::string_view b) {
  // The comparison ignores ASCII case, and ranges::equal also needs equal lengths, so a prefix
  // never matches.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a byte that is not a hex digit, which ends a chunk size's digits.
  return -1;
}

// The elements of a comma-separated field value, without their blanks.
std::vector<std::string_view> elements(std::string_view value) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view e = trimmed(value.substr(0, comma));
    // Empty elements are dropped: " close , ,keep-alive" yields only "close" and "keep-alive".
    if (!e.empty()) out.push_back(e);
    if (comma == std::string_view::npos) return out;
    value.remove_prefix(comma + 1);
  }
}

// quoted-string at the start of `s`: its length, or 0 when there is none.
std::size_t quoted_string(std::string_view s) {
  if (s.empty() || s[0] != '"') return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') return i + 1;
    // A backslash escapes the next byte, which must itself be a value byte. An unterminated
    // string, or one holding a control byte, counts as absent (0), and the caller then tries a
    // token.
    if (c == '\\') {
      if (++i >= s.size() || !value_byte(s[i])) return 0;
    } else if (!value_byte(char(c))) {
      return 0;
    }
  }
  return 0;
}

// The chunk extensions after a size: *( ";" token [ "=" ( token / quoted-string ) ] ).
bool chunk_extensions(std::string_view s) {
  // An empty remainder means no extensions and is accepted. ";a=\"v\";flag" passes. A bare ";", a
  // blank before ";" or an "=" with nothing after it fails.
  while (!s.empty()) {
    if (s[0] != ';') return false;
    s.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.size() && tchar(static_cast<unsigned char>(s[n]))) ++n;
    if (n == 0) return false;
    s.remove_prefix(n);
    // A name without "=" is a whole extension, and the loop moves on to the next ";".
    if (s.empty() || s[0] != '=') continue;
    s.remove_prefix(1);
    n = quoted_string(s);
    if (n == 0)
      while (n < s.size() && tchar(static_cast<unsigned char>(s[n]))) ++n;
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

}  // namespace

std::size_t RequestFraming::refuse(Refusal why) {
  // This returns 0 for take's sake. Boolean callers use the comma operator to return false
  // instead. Once phase_ is refused, take's loop consumes nothing more.
  refusal_ = why;
  phase_ = Phase::refused;
  return 0;
}

bool RequestFraming::request_line(std::string_view line) {
  // "GET /x HTTP/1.1" splits at its first two spaces. A doubled space makes the target empty, and
  // a trailing space lengthens the version past 8 bytes; both are refused.
  const std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return refuse(Refusal::request_line), false;
  const std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return refuse(Refusal::request_line), false;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  const bool target_ok = !target.empty() && std::ranges::all_of(target, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x21 && u <= 0x7e;
  });
  const bool version_ok = version.size() == 8 && version.starts_with("HTTP/") && std::isdigit(static_cast<unsigned char>(version[5])) &&
                          version[6] == '.' && std::isdigit(static_cast<unsigned char>(version[7]));
  if (!token(method) || !target_ok || !version_ok) return refuse(Refusal::request_line), false;
  // The method and target are kept before the version test, and a non-empty method_ is what
  // head_line takes to mean that the request line has been read.
  method_ = method;
  target_ = target;
  // A well-formed version other than 1.1 or 1.0, such as HTTP/2.0, is refused with version (505)
  // rather than as a grammar fault.
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(Refusal::version), false;
  // HTTP/1.0 keeps a connection only when it asks to.
  keep_alive_ = version == "HTTP/1.1";
  http10_ = version == "HTTP/1.0";
  return true;
}

bool RequestFraming::field_line(std::string_view line) {
  // line is never empty here, because head_byte handles empty lines itself, so line[0] is in
  // range.
  if (blank(line[0])) return refuse(Refusal::folded_line), false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return refuse(Refusal::no_colon), false;
  const std::string_view name = line.substr(0, colon);
  if (!token(name)) return refuse(Refusal::field_name), false;
  const std::string_view value = line.substr(colon + 1);
  if (!std::ranges::all_of(value, value_byte)) return refuse(Refusal::field_value), false;
  // Trailer fields are checked but never stored in fields_, so they cannot change a framing that
  // head_ended has already settled.
  if (section_ == Section::trailer) {
    if (same_name(name, "Content-Length") || same_name(name, "Transfer-Encoding"))
      return refuse(Refusal::trailer_framing), false;
    // A strict reader ends the connection at a trailer's "close": what
    // follows on it must not be run here as a request of its own.
    if (same_name(name, "Connection"))
      for (std::string_view e : elements(trimmed(value))) keep_alive_ = keep_alive_ && !same_name(e, "close");
    return true;
  }
  std::string_view kept = trimmed(value);
  // A tab after a framing field's value is taken as part of it, which then
  // is no length and no coding: strict readers refuse it, and a request
  // must not be read as framed here where one of them would refuse it.
  if (same_name(name, "Content-Length") || same_name(name, "Transfer-Encoding")) {
    // For the value " 5\t", tail is "\t", so kept runs from "5" to the value's end as "5\t".
    // head_ended then finds a non-digit and refuses the length.
    const std::string_view tail = value.substr(value.find_last_not_of(" \t") + 1);
    if (tail.find('\t') != std::string_view::npos) kept = std::string_view(kept.data(), value.data() + value.size() - kept.data());
  }
  // The 4 bytes added to name and value are those of ": " and CR LF.
  if (name.size() + kept.size() + 4 > kMaxFieldLine) return refuse(Refusal::field_too_long), false;
  fields_.push_back(HeaderField{std::string(name), std::string(kept)});
  return true;
}

bool RequestFraming::head_line(std::string_view line) {
  if (section_ == Section::head && method_.empty()) return request_line(line);
  // head_lines_ restarts at 0 in head_ended, so the trailer gets its own kMaxHeaderFields budget.
  if (++head_lines_ > kMaxHeaderFields) return refuse(Refusal::too_many_fields), false;
  return field_line(line);
}

bool RequestFraming::head_ended() {
  std::size_t hosts = 0;
  std::size_t codings = 0;
  bool chunked = false;
  bool bad_length = false;
  std::size_t lengths = 0;
  bool close = false;
  bool keep = false;
  for (const HeaderField& f : fields_) {
    if (same_name(f.name, "Content-Length")) {
      ++lengths;
      if (f.value.empty() || !std::ranges::all_of(f.value, [](char c) { return c >= '0' && c <= '9'; })) {
        bad_length = true;
        continue;
      }
      // Past any body's limit a length need not be exact; it must not wrap.
      std::uint64_t n = 0;
      // n is capped at 2^48 after each digit, so a twenty-digit length settles there instead of
      // wrapping to a small number.
      for (char c : f.value) n = std::min<std::uint64_t>(n * 10 + std::uint64_t(c - '0'), std::uint64_t(1) << 48);
      length_ = n;
    } else if (same_name(f.name, "Transfer-Encoding")) {
      ++codings;
      // Each Transfer-Encoding field overwrites chunked. Together with the codings check below,
      // only a single field whose whole value is chunked passes, so "gzip, chunked" is an unknown
      // coding.
      chunked = same_name(f.value, "chunked");
    } else if (same_name(f.name, "Host")) {
      ++hosts;
    } else if (same_name(f.name, "Connection")) {
      for (std::string_view e : elements(f.value)) {
        close = close || same_name(e, "close");
        keep = keep || same_name(e, "keep-alive");
      }
    } else if (same_name(f.name, "Expect")) {
      // This refusal comes at once, ahead of the length and coding checks below.
      if (!same_name(f.value, "100-continue")) return refuse(Refusal::expectation), false;
      expects_continue_ = true;
    }
  }
  // Because the checks run in this order, two malformed Content-Length fields report bad_length,
  // not two_lengths.
  if (bad_length) return refuse(Refusal::bad_length), false;
  if (lengths > 1) return refuse(Refusal::two_lengths), false;
  if (codings > 0 && !(codings == 1 && chunked)) return refuse(Refusal::unknown_coding), false;
  if (codings > 0 && lengths > 0) return refuse(Refusal::length_and_coding), false;
  if (hosts > 1) return refuse(Refusal::two_hosts), false;
  chunked_ = codings == 1;
  // HTTP/1.0 keeps the connection only with keep-alive, and for either version a close element
  // wins.
  if (http10_) keep_alive_ = keep;
  if (close) keep_alive_ = false;
  if (chunked_) {
    section_ = Section::size_line;
    phase_ = Phase::body;
  } else if (length_ && *length_ > 0 && *length_ <= max_body_) {
    left_ = *length_;
    section_ = Section::data;
    phase_ = Phase::body;
    body_.reserve(std::size_t(left_));
  } else {
    // This branch covers no length, a zero length, or a length above max_body_. None of them reads
    // any body bytes, and length_ keeps the declared size.
    phase_ = Phase::done;
  }
  // Nothing more is expected of a request that sends nothing now.
  if (phase_ == Phase::done) expects_continue_ = false;
  // The reset gives the trailer its own byte and line budget.
  head_bytes_ = head_lines_ = 0;
  return true;
}

bool RequestFraming::size_line(std::string_view line) {
  std::size_t digits = 0;
  std::uint64_t size = 0;
  // "1a;x=y" yields two digits and size 26, and ";x=y" is then checked as extensions.
  while (digits < line.size() && hex_digit(line[digits]) >= 0) {
    // Past any body's limit a size need not be exact; it must not wrap.
    size = std::min<std::uint64_t>(size * 16 + std::uint64_t(hex_digit(line[digits])), std::uint64_t(1) << 48);
    ++digits;
  }
  if (digits == 0 || !chunk_extensions(line.substr(digits))) return refuse(Refusal::chunk), false;
  // This cannot underflow, because each earlier chunk passed the same test, which keeps the total
  // of all chunks within max_body_.
  if (size > max_body_ - body_.size()) return refuse(Refusal::body_too_large), false;
  if (size == 0) {
    // The zero-size chunk is the last one. Its trailer is read line by line like the head and ends
    // at an empty line.
    section_ = Section::trailer;
  } else {
    left_ = size;
    section_ = Section::data;
  }
  return true;
}

bool RequestFraming::head_byte(char c) {
  started_ = true;
  const bool in_head = section_ == Section::head;
  const std::size_t bound = section_ == Section::size_line ? kMaxChunkLine : kMaxRequestHead;
  // A size line is bounded on its own by line_'s length. The head and the trailer are bounded by
  // head_bytes_, a running count that includes each CR and LF.
  const std::size_t used = section_ == Section::size_line ? line_.size() + 1 : ++head_bytes_;
  if (used > bound) {
    if (section_ == Section::size_line) return refuse(Refusal::chunk_line_too_long), false;
    return refuse(in_head ? Refusal::head_too_large : Refusal::trailer_too_large), false;
  }
  if (c != '\n') {
    // A CR only ever ends a line.
    if (!line_.empty() && line_.back() == '\r') return refuse(Refusal::line_end), false;
    line_ += c;
    return true;
  }
  // A bare LF is refused, since only CR LF ends a line.
  if (line_.empty() || line_.back() != '\r') return refuse(Refusal::line_end), false;
  line_.pop_back();
  const std::string line = std::move(line_);
  // A moved-from string is valid but unspecified, so it is cleared before the next line starts.
  line_.clear();
  if (section_ == Section::size_line) return size_line(line);
  if (!line.empty()) return head_line(line);
  // An empty line: before the request line it is skipped; after the fields
  // it ends the head or the trailer.
  if (in_head && method_.empty()) return true;
  if (in_head) return head_ended();
  // An empty line outside the head ends the trailer and completes a chunked request.
  phase_ = Phase::done;
  return true;
}

// Returns how many bytes were consumed. Bytes that follow a complete request are left unconsumed.
// After a refusal the count includes the offending byte.
std::size_t RequestFraming::take(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (phase_ == Phase::head || phase_ == Phase::body)) {
    switch (section_) {
      case Section::data: {
        // At most left_ bytes are taken, so a body never reads into what follows it, and the min
        // keeps the uint64_t count within size_t.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left_, bytes.size() - i));
        body_.append(bytes.substr(i, n));
        i += n;
        left_ -= n;
        if (left_ > 0) break;
        if (chunked_) {
          section_ = Section::data_end;
          data_end_seen_ = 0;
        } else {
          phase_ = Phase::done;
        }
        break;
      }
      case Section::data_end:
        // Each chunk's data must be followed by exactly CR then LF. data_end_seen_ remembers which
        // of the two comes next, so they may arrive in separate calls.
        if (bytes[i++] != "\r\n"[data_end_seen_]) return refuse(Refusal::chunk), i;
        if (++data_end_seen_ == 2) section_ = Section::size_line;
        break;
      case Section::head:
      case Section::size_line:
      case Section::trailer:
        if (!head_byte(bytes[i++])) return i;
        break;
    }
  }
  return i;
}

}  // namespace tillora::server
