#include "db-writer/write_error.h"

namespace tillora {

std::string_view error_code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::confirm_required: return "confirm_required";
    case ErrorCode::budget_below_minimum: return "budget_below_minimum";
    case ErrorCode::error: break;
  }
  return "error";
}

std::string WriteError::display() const {
  return (kind == Kind::Sqlite ? "sqlite: " : "invalid: ") + message;
}

std::string write_error_display(const WriteError& e) { return e.display(); }

}  // namespace tillora
