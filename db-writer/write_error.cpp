/*
 * Gives WriteError its user-facing text, prefixed by kind, and converts it to the shared Error
 * value.
 */
#include "db-writer/write_error.h"

namespace tillora {

std::string WriteError::display() const {
  return (kind == Kind::Sqlite ? "sqlite: " : "invalid: ") + message;
}

std::string write_error_display(const WriteError& e) { return e.display(); }

Error to_error(const WriteError& e) { return Error{e.code, e.message}; }

}  // namespace tillora
