#include "server/request_framing.h"

#include <algorithm>

namespace tillora::server {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

bool RequestFraming::head_byte(char c, Refusal too_large) {
  if (++bytes_ > kMaxRequestHead) return refuse(too_large), false;
  if (c != '\n') {
    blank_so_far_ = line_bytes_++ == 0 && c == '\r';
    return true;
  }
  // A line holding nothing (or a lone CR) ends the head, once the request
  // line has come; a trailer has no such line.
  const bool blank = line_bytes_ == 0 || blank_so_far_;
  line_bytes_ = 0;
  if (blank && (phase_ == Phase::trailer || lines_ > 0)) {
    ended_ = true;
    return true;
  }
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
