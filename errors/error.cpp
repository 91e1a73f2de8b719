/*
 * Turns the error value into the names and text callers read: the code and rule names, the code a
 * caller is answered under, and the detail line. error_detail builds the text in one of two
 * shapes. A code that stands alone keeps its own words, with only the step before it. Every other
 * code reads "<where>: <marker><message>". The constructors at the end set the rule, field and
 * bounds beside the message and never touch its text, so the detail reads the same whether or not
 * a rule is set.
 */
#include "errors/error.h"

#include <fmt/format.h>

namespace tillora {

std::string_view error_code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::refused: return "refused";
    case ErrorCode::invalid: return "invalid";
    case ErrorCode::database: return "database";
    case ErrorCode::confirm_required: return "confirm_required";
    case ErrorCode::budget_below_minimum: return "budget_below_minimum";
    case ErrorCode::month_parse: return "month_parse";
    case ErrorCode::bad_stored_row: return "bad_stored_row";
    case ErrorCode::no_baseline_scenario: return "no_baseline_scenario";
    case ErrorCode::schema_too_new: return "schema_too_new";
    case ErrorCode::no_data_dir: return "no_data_dir";
    case ErrorCode::unknown_command: return "unknown_command";
    case ErrorCode::bad_argument: return "bad_argument";
    case ErrorCode::internal: return "internal";
    case ErrorCode::data_file_busy: return "data_file_busy";
    case ErrorCode::data_path_unknown: return "data_path_unknown";
    case ErrorCode::data_file_newer: return "data_file_newer";
    case ErrorCode::data_file_damaged: return "data_file_damaged";
    case ErrorCode::data_not_writable: return "data_not_writable";
    case ErrorCode::backup_not_writable: return "backup_not_writable";
    case ErrorCode::data_file_missing: return "data_file_missing";
    case ErrorCode::data_file_foreign: return "data_file_foreign";
  }
  // Every enumerator returns inside the switch, so this is reached only for a value cast from an
  // integer outside the enum; such a code reads as "internal".
  return "internal";
}

std::string_view error_rule_name(ErrorRule rule) {
  switch (rule) {
    case ErrorRule::none:
      return "none";
    case ErrorRule::required:
      return "required";
    case ErrorRule::not_found:
      return "not_found";
    case ErrorRule::not_one_of:
      return "not_one_of";
    case ErrorRule::out_of_range:
      return "out_of_range";
    case ErrorRule::not_whole_number:
      return "not_whole_number";
    case ErrorRule::not_whole_year:
      return "not_whole_year";
    case ErrorRule::negative:
      return "negative";
    case ErrorRule::not_number:
      return "not_number";
    case ErrorRule::bad_month:
      return "bad_month";
    case ErrorRule::too_early:
      return "too_early";
    case ErrorRule::too_late:
      return "too_late";
    case ErrorRule::missing_reference:
      return "missing_reference";
    case ErrorRule::busy:
      return "busy";
    case ErrorRule::not_allowed:
      return "not_allowed";
    case ErrorRule::too_long:
      return "too_long";
    case ErrorRule::month_taken:
      return "month_taken";
  }
  // Reached only for a value outside the enum, which reads as "none".
  return "none";
}

// This list must match the start-up block of ErrorCode; the test walks every code up to
// data_file_foreign and checks that only these answer true.
bool is_startup_problem(ErrorCode code) {
  switch (code) {
    case ErrorCode::data_path_unknown:
    case ErrorCode::data_file_newer:
    case ErrorCode::data_file_damaged:
    case ErrorCode::data_not_writable:
    case ErrorCode::backup_not_writable:
    case ErrorCode::data_file_missing:
    case ErrorCode::data_file_foreign: return true;
    default: return false;
  }
}

// Any code not named here answers "error", including refused and database. A new code that a
// caller must tell apart has to be added to this condition.
std::string_view answered_code(ErrorCode code) {
  if (code == ErrorCode::confirm_required || code == ErrorCode::budget_below_minimum ||
      code == ErrorCode::data_file_busy || is_startup_problem(code))
    return error_code_name(code);
  return "error";
}

namespace {
// Names the failing layer. confirm_required and budget_below_minimum share "invalid: " with
// invalid. Codes such as internal get no marker, so internal "boom" from list_bills reads
// "list_bills: boom".
std::string_view marker(ErrorCode code) {
  switch (code) {
    case ErrorCode::invalid:
    case ErrorCode::confirm_required:
    case ErrorCode::budget_below_minimum: return "invalid: ";
    case ErrorCode::database: return "sqlite: ";
    case ErrorCode::month_parse: return "month parse: ";
    case ErrorCode::bad_stored_row: return "stored row: ";
    default: return "";
  }
}

// These codes carry a message that is complete for the person, so error_detail adds neither the
// command nor a marker.
bool stands_alone(ErrorCode code) {
  switch (code) {
    case ErrorCode::refused:
    case ErrorCode::no_data_dir:
    case ErrorCode::unknown_command:
    case ErrorCode::bad_argument: return true;
    default: return is_startup_problem(code);
  }
}
}  // namespace

std::string error_detail(const Error& e) {
  // The command is never shown here, even when the dispatch set it, but a step still prefixes. For
  // example, refused with step "cc_set_mode" reads "cc_set_mode: mode is required".
  if (stands_alone(e.code)) return e.step.empty() ? e.message : e.step + ": " + e.message;
  // The step takes the place of the command. With both empty the text is just marker and message,
  // e.g. "invalid: bill 7 not found".
  const std::string& where = e.step.empty() ? e.command : e.step;
  std::string out;
  if (!where.empty()) out.append(where).append(": ");
  out.append(marker(e.code)).append(e.message);
  return out;
}

Error invalid_error(std::string message) { return Error{ErrorCode::invalid, std::move(message)}; }

Error database_error(std::string message) { return Error{ErrorCode::database, std::move(message)}; }

// low and high stay unset; only out_of_range_error fills them.
Error rule_error(ErrorCode code, ErrorRule rule, std::string field, std::string message) {
  Error e{code, std::move(message)};
  e.field = std::move(field);
  e.rule = rule;
  return e;
}

Error out_of_range_error(ErrorCode code, std::string field, std::int64_t low, std::int64_t high, std::string message) {
  Error e = rule_error(code, ErrorRule::out_of_range, std::move(field), std::move(message));
  e.low = low;
  e.high = high;
  return e;
}

// The code is always invalid, never refused, whoever calls it.
Error not_found_error(std::string_view record, std::int64_t id) {
  // A record named in words in its message ("bill schedule entry") is named
  // by its stored form in the field.
  std::string field(record);
  // Only spaces change; case and every other character are kept, so "bill schedule entry" becomes
  // "bill_schedule_entry".
  for (char& c : field)
    if (c == ' ') c = '_';
  return rule_error(ErrorCode::invalid, ErrorRule::not_found, std::move(field),
                    fmt::format("{} {} not found", record, id));
}

}  // namespace tillora
