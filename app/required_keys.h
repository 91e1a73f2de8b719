// The body keys a command requires.
//
// The optional readers are those of app/json_kinds.h (`body_integer`,
// `body_number`, `body_text`, `body_bool`, `body_clearable_*`). A required key
// that is absent, of another kind or (a text) blank fails with "<key> required".
#pragma once

#include "app/api_error.h"
#include "app/command_table.h"
#include "db-writer/present_fields.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tillora {

std::expected<std::int64_t, Error> require_integer(const nlohmann::json& body, std::string_view key);
std::expected<double, Error> require_number(const nlohmann::json& body, std::string_view key);
std::expected<std::string, Error> require_text(const nlohmann::json& body, std::string_view key);
std::expected<bool, Error> require_bool(const nlohmann::json& body, std::string_view key);

// The largest size of any number a record command takes, either way: an
// amount beyond it is a slip of the keyboard, and no double keeps cents there.
inline constexpr double kAmountLimit = 1e12;

// Every number at the top level of `body` is finite and within kAmountLimit
// either way; otherwise "<key> must be between -1,000,000,000,000 and
// 1,000,000,000,000". A body that is not an object passes.
std::expected<void, Error> check_numbers(const nlohmann::json& body);

// The highest annual rate a record stores, as a fraction: 10 is 1,000 %, the
// most the page's rate fields take.
inline constexpr double kRateLimit = 10;

// The range one body key's number must lie in, in whatever command declares
// it: a rate or a count outside it is refused with the rule `out_of_range`
// and both bounds ("<key> must be between <low> and <high>"), an amount below
// 0 with the rule `negative` ("<key> must be non-negative"). The page's
// fields hold the same ranges (frontend/src/format/inputRules.ts).
struct NumberBound {
  std::string_view key;
  double low;
  double high;
};
inline constexpr NumberBound kNumberBounds[] = {
    // Rates, as annual fractions.
    {"interest_rate", 0, kRateLimit},
    {"escalation_rate", 0, kRateLimit},
    {"loan_annual_rate", 0, kRateLimit},
    // A loan runs for at least a month.
    {"loan_term_months", 1, kAmountLimit},
    // Amounts that have no direction to give them a sign: what a card may
    // owe, what a loan was, the amount an adjustment sets, the monthly
    // budget of a payoff plan. (A bill's amount, a transfer's, a card's
    // payments and the statement amounts the store refuses below 0 itself.)
    {"credit_limit", 0, kAmountLimit},
    {"loan_original_principal", 0, kAmountLimit},
    {"new_amount", 0, kAmountLimit},
    {"monthly_budget", 0, kAmountLimit},
};

// The longest text a record command takes, in characters: far beyond any
// label or note a person writes, far below what would bloat the data file.
inline constexpr std::int64_t kTextLimit = 4000;

// The values of the keys a command declares it reads (`keys`, as its
// operation lists them), checked before any of them is read: a number given
// for an integer key must be one ("<key> must be a whole number": 1.5 would
// otherwise count as not given, and the default be stored); a number for a
// number or integer key lies within kAmountLimit either way, as check_numbers
// has it, and within its key's kNumberBounds; and a text has at most
// kTextLimit characters ("<key> can be at most 4000 characters long").
// A key of another kind, absent, or not declared passes.
std::expected<void, Error> check_declared_values(const nlohmann::json& body, std::span<const BodyKey> keys);

// The patch of an update, read by the record's field declaration (only its
// updatable fields count): a key left out is not given; a value of the
// field's kind sets it (a number only within check_numbers' range); a field
// of an optional kind is emptied by null or any other value; a required
// field refuses null and a blank text with "<key> required", and ignores a
// value of another kind, as every optional reader does.
std::expected<RowPatch, Error> body_patch(const nlohmann::json& body, std::span<const KeyColumn> fields);

}  // namespace tillora
