// Error: the one failure value of every layer, from the store and the
// readers up to the command answer.
//
// It holds what went wrong as data (`code`), the plain message of the layer
// where it arose, and where it happened: the command (filled in once, by the
// dispatch) or a step of it that is not the command's own work ("open db",
// "load projection"). The text a caller reads (`detail`) is built from those
// three in one place, so no layer writes a prefix of another into a message.
// A refusal also names the rule it broke, the stored key it is about and the
// bounds the rule names, so the page words it without reading the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

enum class ErrorCode : std::uint8_t {
  refused,               // the request itself: a key missing, a value out of range, a bad month
  invalid,               // a value the store refuses, or a record that is not there
  database,              // SQLite or the access layer failed
  confirm_required,      // repeat the request with its confirmation flag
  budget_below_minimum,  // the Prune budget is below the cards' minimum payments
  month_parse,           // a stored month that cannot be read
  bad_stored_row,        // a stored row the readers cannot use: an amount change of an unknown kind, or without its value
  no_baseline_scenario,  // the file has no baseline scenario
  schema_too_new,        // the file was written by a newer version
  no_data_dir,           // the application's data folder cannot be found
  unknown_command,       // no command of that name
  bad_argument,          // a named argument missing or of the wrong kind
  internal,              // a fault of ours that escaped as an exception
  data_file_busy,        // another process held the data file past the lock wait: try again
  // What the start-up found, answered to every call until it is put right:
  data_path_unknown,     // no place for the data file can be found
  data_file_newer,       // the data file is from a newer version
  data_file_damaged,     // the data file cannot be read as a database
  data_not_writable,     // the data file or its folder cannot be written
  backup_not_writable,   // the backup before a migration cannot be written
  data_file_missing,     // the data file's name is a link to nothing, or only its journal is there
  data_file_foreign,     // a folder, or a file that is not Tillora's, where the data file belongs
};

// Whether `code` is one of what the start-up found (data_path_unknown to
// data_file_foreign): a problem that lasts until the person acts, answered
// under its own name and in its own plain words, with no prefix.
bool is_startup_problem(ErrorCode code);

// Which rule a refusal broke, so the page can word it from data: the field
// it is about and the bounds it names travel beside it in the error.
enum class ErrorRule : std::uint8_t {
  none,
  required,           // the field is missing, null or blank
  not_found,          // the record (field = its stored name) is not there
  not_one_of,         // the field holds a value outside its fixed set
  out_of_range,       // the field lies outside [low, high]
  not_whole_number,   // the field must be an integer
  not_whole_year,     // the field must be a whole year
  negative,           // the field cannot be below zero
  not_number,         // the field must be a number
  bad_month,          // a month that cannot be read (field when known)
  too_early,          // the field lies before what is allowed (the end year in the past)
  too_late,           // the field lies past `high`
  missing_reference,  // SQLite refused a FOREIGN KEY
  busy,               // SQLite was busy or the table locked
  not_allowed,        // SQLite refused a CHECK (field when the column is known)
  too_long,           // a text longer than `high` characters
  month_taken,        // the record holds an entry for that month already (field: the month's key)
};

// The rule's own name as the page reads it ("required", "not_found", ...).
std::string_view error_rule_name(ErrorRule rule);

// The code's own name ("refused", "invalid", "database", ...).
std::string_view error_code_name(ErrorCode code);

// The code a caller acts on, as answered since the first version: a refusal
// it can act on and a start-up problem keep their name, every other failure
// is "error".
std::string_view answered_code(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::internal;
  std::string message;
  std::string command = {};  // set by the dispatch
  std::string step = {};     // a step that is not the command's own work, or empty
  std::string field = {};    // the stored key (or, for not_found, the record) the rule is about
  ErrorRule rule = ErrorRule::none;
  std::optional<std::int64_t> low = {};  // the bounds the rule names
  std::optional<std::int64_t> high = {};

  bool operator==(const Error&) const = default;
};

// A value the store refuses (code `invalid`) without a rule of its own.
Error invalid_error(std::string message);
// A failure of the database or its access layer with no SQLite code.
Error database_error(std::string message);
// A refusal with its rule and field; `code` is `refused` for the request
// itself and `invalid` for a value the store refuses.
Error rule_error(ErrorCode code, ErrorRule rule, std::string field, std::string message);
// A refusal of a value outside [low, high].
Error out_of_range_error(ErrorCode code, std::string field, std::int64_t low, std::int64_t high, std::string message);
// "<record> <id> not found", with the record's stored name as its field.
Error not_found_error(std::string_view record, std::int64_t id);

// The text a caller reads: "<where>: <marker><message>", where <where> is
// the step or else the command, and the marker names the failing layer for
// the log ("invalid: ", "sqlite: ", "month parse: "). A refusal of the request
// itself, a data folder that cannot be found and a start-up problem read as
// their message (after the step, when one is named).
std::string error_detail(const Error& e);

}  // namespace tillora
