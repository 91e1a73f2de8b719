// Reading request values by JSON kind.
//
// A request value counts only in its expected JSON kind, and everything else
// counts as "not given":
//   integer -- a JSON number written without fraction or exponent that fits a
//              signed 64-bit value (5.0, 1e3, true and 2^63 are not integers);
//   number  -- any JSON number, as a double;
//   text    -- a JSON string, untrimmed;
//   boolean -- a JSON boolean.
// A body that is not a JSON object behaves as an object with no keys.
// The command layer's argument and body readers and the settings patch all go
// through these functions, so the rule exists once.
#pragma once

#include "db-writer/clearable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tillora {

// The value as a signed 64-bit integer when it is a JSON integer that fits.
std::optional<std::int64_t> json_int64(const nlohmann::json& v);

// The value of `key` in `body`, or nullptr when `body` is not an object or lacks the key.
const nlohmann::json* body_value(const nlohmann::json& body, std::string_view key);

std::optional<std::int64_t> body_integer(const nlohmann::json& body, std::string_view key);
std::optional<double> body_number(const nlohmann::json& body, std::string_view key);
std::optional<std::string> body_text(const nlohmann::json& body, std::string_view key);
std::optional<bool> body_bool(const nlohmann::json& body, std::string_view key);

// A key its operation declares required (app/command_table.h): the call's
// check refused any body without a value of its kind (or, for a text, with a
// blank one), so here it is there. Reading one the operation does not
// declare required is a programming error: std::logic_error, which the
// dispatch answers as the command's error.
std::int64_t required_integer(const nlohmann::json& body, std::string_view key);
double required_number(const nlohmann::json& body, std::string_view key);
std::string required_text(const nlohmann::json& body, std::string_view key);
const nlohmann::json& required_list(const nlohmann::json& body, std::string_view key);

// Key absent leaves the column, a value of the column's kind sets it, null
// empties it, and a value of another kind leaves it as absent does.
Clearable<std::int64_t> body_clearable_integer(const nlohmann::json& body, std::string_view key);
Clearable<std::string> body_clearable_text(const nlohmann::json& body, std::string_view key);

// Notes, while it lives on this thread, every key read from one body object
// (by `body_value` and so by every reader here): the operation table's test
// compares them with the keys the table declares for the command.
class BodyKeysRead {
 public:
  explicit BodyKeysRead(const nlohmann::json& body);
  ~BodyKeysRead();
  BodyKeysRead(const BodyKeysRead&) = delete;
  BodyKeysRead& operator=(const BodyKeysRead&) = delete;

  const std::set<std::string, std::less<>>& keys() const { return keys_; }

 private:
  friend const nlohmann::json* body_value(const nlohmann::json& body, std::string_view key);
  const nlohmann::json* body_;
  BodyKeysRead* outer_;
  std::set<std::string, std::less<>> keys_;
};

}  // namespace tillora
