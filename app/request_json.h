// Reading the JSON texts that arrive from outside: an HTTP request's body and
// a bridge message from the page.
//
// Two limits keep what a text costs to read a small multiple of its size,
// whatever it holds:
// - nesting: a text may nest arrays and objects at most `kMaxJsonDepth` (64)
//   levels deep ("[]" is one level, "[[]]" two). No command takes anything
//   near that deep (the deepest argument, a bridge message's `args.body`, is
//   three levels).
// - values: a text may hold at most `kMaxJsonValues` values (every number,
//   text, true, false, null, array and object counts one; a key does not).
//   A record's body holds a few dozen, the largest command call a few
//   hundred; a value costs up to a hundred bytes once built, so a body of
//   4 MiB of "[]," would cost thirty times its size.
// Either limit is found while the text is read: nothing past it is built, and
// the rest of the text is read only for its syntax, so neither the reading
// nor anything done later with the value can exhaust a thread's stack or
// the memory.
// - size: a text may be at most `kMaxJsonTextBytes` (4 MiB) long, a bridge
//   message as an HTTP request's body (the server refuses a longer body
//   before holding it). A longer text is not read past the limit: a single
//   text value of 200 MB would otherwise be built whole, and copied.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace tillora {

inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonValues = 10'000;
inline constexpr std::size_t kMaxJsonTextBytes = 4 * 1024 * 1024;

enum class JsonFault {
  none,
  not_json,  // not a JSON text
  too_deep,  // nested deeper than kMaxJsonDepth
  too_many,  // more values than kMaxJsonValues
  too_long,  // longer than kMaxJsonTextBytes
};

struct RequestJson {
  // The parsed value. With `too_deep` or `too_many` it holds only what lies
  // within the limits (the containers past them, and every value after the
  // last one counted, are left out), and with `too_long` what the text's
  // first kMaxJsonTextBytes bytes hold, so the keys a text starts with can
  // still be read; with `not_json` it is discarded.
  nlohmann::json value;
  JsonFault fault = JsonFault::none;
};

// Parses `text` under the limits; never throws.
RequestJson parse_request_json(std::string_view text);

// The refusal of a fault, naming `what` was refused ("request body").
std::string json_fault_text(JsonFault fault, std::string_view what);

}  // namespace tillora
