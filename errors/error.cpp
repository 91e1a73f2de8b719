#include "errors/error.h"

namespace tillora {

std::string_view error_code_name(ErrorCode code) {
  switch (code) {
    case ErrorCode::refused: return "refused";
    case ErrorCode::invalid: return "invalid";
    case ErrorCode::database: return "database";
    case ErrorCode::confirm_required: return "confirm_required";
    case ErrorCode::budget_below_minimum: return "budget_below_minimum";
    case ErrorCode::month_parse: return "month_parse";
    case ErrorCode::no_baseline_scenario: return "no_baseline_scenario";
    case ErrorCode::schema_too_new: return "schema_too_new";
    case ErrorCode::no_data_dir: return "no_data_dir";
    case ErrorCode::unknown_command: return "unknown_command";
    case ErrorCode::bad_argument: return "bad_argument";
    case ErrorCode::internal: return "internal";
    case ErrorCode::data_path_unknown: return "data_path_unknown";
    case ErrorCode::data_file_newer: return "data_file_newer";
    case ErrorCode::data_file_damaged: return "data_file_damaged";
    case ErrorCode::data_not_writable: return "data_not_writable";
    case ErrorCode::backup_not_writable: return "backup_not_writable";
  }
  return "internal";
}

std::string_view answered_code(ErrorCode code) {
  switch (code) {
    case ErrorCode::confirm_required:
    case ErrorCode::budget_below_minimum:
    case ErrorCode::data_path_unknown:
    case ErrorCode::data_file_newer:
    case ErrorCode::data_file_damaged:
    case ErrorCode::data_not_writable:
    case ErrorCode::backup_not_writable: return error_code_name(code);
    default: return "error";
  }
}

namespace {
std::string_view marker(ErrorCode code) {
  switch (code) {
    case ErrorCode::invalid:
    case ErrorCode::confirm_required:
    case ErrorCode::budget_below_minimum: return "invalid: ";
    case ErrorCode::database: return "sqlite: ";
    case ErrorCode::month_parse: return "month parse: ";
    default: return "";
  }
}

bool stands_alone(ErrorCode code) {
  switch (code) {
    case ErrorCode::refused:
    case ErrorCode::no_data_dir:
    case ErrorCode::unknown_command:
    case ErrorCode::bad_argument:
    case ErrorCode::data_path_unknown:
    case ErrorCode::data_file_newer:
    case ErrorCode::data_file_damaged:
    case ErrorCode::data_not_writable:
    case ErrorCode::backup_not_writable: return true;
    default: return false;
  }
}
}  // namespace

std::string error_detail(const Error& e) {
  if (stands_alone(e.code)) return e.step.empty() ? e.message : e.step + ": " + e.message;
  const std::string& where = e.step.empty() ? e.command : e.step;
  std::string out;
  if (!where.empty()) out.append(where).append(": ");
  out.append(marker(e.code)).append(e.message);
  return out;
}

}  // namespace tillora
