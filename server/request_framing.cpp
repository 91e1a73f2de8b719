#include "server/request_framing.h"

#include <algorithm>
#include <cctype>

namespace tillora::server {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Enough of a line for "Transfer-Encoding:" and a value; a longer value of
// either field is no valid one.
constexpr std::size_t kFieldKept = 128;

bool blank(char c) { return c == ' ' || c == '\t'; }

bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  return v;
}

}  // namespace

void RequestFraming::begin_request() {
  *this = RequestFraming{};
}

void RequestFraming::body(bool chunked) {
  phase_ = chunked ? Phase::chunk_size : Phase::plain;
  bytes_ = lines_ = line_bytes_ = 0;
  ended_ = blank_so_far_ = size_ended_ = false;
  size_digits_ = 0;
  chunk_left_ = 0;
}

std::size_t RequestFraming::refuse(Refusal why) {
  refusal_ = why;
  return 0;
}

void RequestFraming::field_ended() {
  std::string_view line = field_;
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  if (!name.empty() && blank(name.back())) blank_before_colon_ = true;
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (same_name(name, "Content-Length")) {
    std::uint64_t n = 0;
    const bool digits = !field_cut_ && !value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
    // Past any body's limit a length need not be exact; it must not wrap.
    for (char c : value) n = std::min<std::uint64_t>(n * 10 + std::uint64_t(c - '0'), std::uint64_t(1) << 48);
    if (!digits) bad_length_ = true;
    else if (lengths_ > 0 && n != length_) two_lengths_ = true;
    length_ = n;
    ++lengths_;
  } else if (same_name(name, "Transfer-Encoding")) {
    ++codings_;
    chunked_ = !field_cut_ && same_name(value, "chunked");
  }
}

RequestFraming::BodyFault RequestFraming::body_fault() const {
  if (blank_before_colon_) return BodyFault::blank_before_colon;
  if (bad_length_) return BodyFault::bad_length;
  if (two_lengths_) return BodyFault::two_lengths;
  if (codings_ > 0 && !chunked()) return BodyFault::unknown_coding;
  if (codings_ > 0 && lengths_ > 0) return BodyFault::length_and_coding;
  return BodyFault::none;
}

bool RequestFraming::head_byte(char c, Refusal too_large) {
  if (++bytes_ > kMaxRequestHead) return refuse(too_large), false;
  if (c != '\n') {
    blank_so_far_ = line_bytes_++ == 0 && c == '\r';
    if (phase_ == Phase::head) {
      if (field_.size() < kFieldKept) field_ += c;
      else field_cut_ = true;
    }
    return true;
  }
  // A line holding nothing (or a lone CR) ends the head once the request
  // line has come (blank lines before it are lines of the head); a trailer
  // has no request line.
  const bool blank = line_bytes_ == 0 || blank_so_far_;
  line_bytes_ = 0;
  if (blank && (phase_ == Phase::trailer || request_line_seen_)) {
    ended_ = true;
    return true;
  }
  // The request line is no field; blank lines before it end nothing.
  if (phase_ == Phase::head) {
    if (request_line_seen_) field_ended();
    else request_line_seen_ = !blank;
  }
  field_.clear();
  field_cut_ = false;
  ++lines_;
  const std::size_t fields = phase_ == Phase::head ? lines_ - 1 : lines_;
  if (fields > kMaxHeaderFields) return refuse(Refusal::too_many_fields), false;
  return true;
}

bool RequestFraming::chunk_line_byte(char c) {
  if (++line_bytes_ > kMaxChunkLine) return refuse(Refusal::chunk_line_too_long), false;
  if (c == '\n') {
    line_bytes_ = 0;
    if (phase_ == Phase::chunk_end) {
      phase_ = Phase::chunk_size;
    } else if (chunk_left_ == 0) {
      phase_ = Phase::trailer;
    } else {
      phase_ = Phase::chunk_data;
    }
    size_digits_ = 0;
    size_ended_ = false;
    return true;
  }
  if (phase_ == Phase::chunk_size && !size_ended_) {
    // The size's hex digits, after any blanks; an extension or the line's
    // end follows them.
    const int digit = hex_digit(c);
    if (digit >= 0) {
      ++size_digits_;
      // Past any body's limit a size need not be exact; it must not wrap.
      chunk_left_ = std::min<std::uint64_t>(chunk_left_ * 16 + std::uint64_t(digit), std::uint64_t(1) << 48);
    } else if (size_digits_ > 0 || (c != ' ' && c != '\t')) {
      size_ended_ = true;
    }
  }
  return true;
}

std::size_t RequestFraming::take(std::string_view bytes) {
  if (refusal_ != Refusal::none) return 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    switch (phase_) {
      case Phase::plain: return bytes.size();
      case Phase::head:
      case Phase::trailer: {
        const Refusal too_large = phase_ == Phase::head ? Refusal::head_too_large : Refusal::trailer_too_large;
        if (!head_byte(bytes[i++], too_large)) return 0;
        if (ended_) {
          if (phase_ == Phase::head) return i;
          phase_ = Phase::plain;
        }
        break;
      }
      case Phase::chunk_data: {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(chunk_left_, bytes.size() - i));
        i += n;
        chunk_left_ -= n;
        if (chunk_left_ == 0) phase_ = Phase::chunk_end;
        break;
      }
      case Phase::chunk_size:
      case Phase::chunk_end:
        if (!chunk_line_byte(bytes[i++])) return 0;
        break;
    }
  }
  return i;
}

}  // namespace tillora::server
