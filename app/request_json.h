// Reading the JSON texts that arrive from outside: an HTTP request's body and
// a bridge message from the page.
//
// Nesting limit: a text may nest arrays and objects at most `kMaxJsonDepth`
// (64) levels deep ("[]" is one level, "[[]]" two). No command takes anything
// near that deep (the deepest argument, a bridge message's `args.body`, is
// three levels); a deeper text is refused while it is parsed, before any of
// it is built, so neither the reading nor anything done later with the value
// can exhaust a thread's stack.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tillora {

inline constexpr int kMaxJsonDepth = 64;

enum class JsonFault {
  none,
  not_json,  // not a JSON text
  too_deep,  // nested deeper than kMaxJsonDepth
};

struct RequestJson {
  // The parsed value. With `too_deep` it holds only what lies within the limit
  // (the deeper containers are left out); with `not_json` it is discarded.
  nlohmann::json value;
  JsonFault fault = JsonFault::none;
};

// Parses `text` under the nesting limit; never throws.
RequestJson parse_request_json(std::string_view text);

// The refusal of a fault, naming `what` was refused ("request body").
std::string json_fault_text(JsonFault fault, std::string_view what);

}  // namespace tillora
