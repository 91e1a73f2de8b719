// A command call checked against its declaration (app/command_table.h), in
// one pass before the command runs, and every refusal that check makes,
// worded here:
//   a name that is not registered      "Command <name> not found"
//   a missing or ill-typed argument    "invalid args `<key>` for command `<name>`: <reason>"
//   a declared body key                "<key> required",
//                                      "<key> must be a whole number",
//                                      "<key> must be between <low> and <high>",
//                                      "<key> must be non-negative",
//                                      "<key> must be 0 or 1" (a flag),
//                                      "<key> can be at most 4000 characters long"
// The arguments are checked in their declared order and the first bad one is
// refused; the body's values only once every argument passed. Each refusal
// names the command. The bounds are those of app/value_bounds.h.
#pragma once

#include "app/api_error.h"
#include "app/command_table.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <span>
#include <string_view>

namespace tillora {

// A call that passed: its command, and its arguments read by their declared kinds.
struct CheckedCall {
  const Command* command = nullptr;
  Args args;
};

// A call that did not, and which check refused it: the caller answers the
// first two with their text alone, as callers have always received them, and
// a body value's refusal as the command's error object.
struct CallRefusal {
  enum class Kind { not_found, invalid_args, body_value };
  Kind kind;
  Error error;
};

// Finds `name` in `table` and checks `call_args` against its declaration:
// every named argument, then the values of the body keys its HTTP form
// declares. `call_args` is normally a JSON object; any other value has no
// keys. Text and JSON arguments borrow from `call_args`.
std::expected<CheckedCall, CallRefusal> check_call(const CommandTable& table, std::string_view name,
                                                   const nlohmann::json& call_args);

// A body held to the keys `command` declares it reads (`keys`, as its
// operation lists them), before any of them is read, in two passes. First
// the values: a number given for an integer key must be one ("<key> must be
// a whole number": 1.5 would otherwise count as not given, and the default
// be stored); a number for a number or integer key lies within kAmountLimit
// either way ("<key> must be between -1,000,000,000,000 and
// 1,000,000,000,000") and within its key's kNumberBounds; a text has at most
// kTextLimit characters ("<key> can be at most 4000 characters long"). Then,
// in the declared order, what must be there: a required key absent or of
// another kind, null for a key that takes none, or a blank text
// (`is_blank_text`) for one that takes no null, is refused with "<key>
// required" (a few keys keep words of their own: "mode is required" under
// cc_set_mode's name, a bill schedule step's amount). A list's elements are
// held to its item keys the same way. A body that is not an object has no
// keys; a key of another kind that is not required, or not declared, passes.
std::expected<void, Error> check_declared_values(std::string_view command, const nlohmann::json& body,
                                                 std::span<const BodyKey> keys);

}  // namespace tillora
