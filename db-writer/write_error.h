// WriteError: the one error of the record store, also returned by the
// read-write opening, the migrations and the first-run creation.
//
// Two kinds, each with a fixed text form:
//   Sqlite  -- a failure of SQLite or of the access layer   -> "sqlite: <message>"
//   Invalid -- a refused request value or a missing row     -> "invalid: <message>"
// Errors are values: build them with the named factories, never throw them.
//
// Each carries its code (errors/error.h) from where it arises: `database`
// for Sqlite, `invalid` for Invalid, or a refusal the caller can act on
// (`confirm_required`, `budget_below_minimum`). Nothing reads a code back out
// of a message, so a message that merely quotes those words keeps `invalid`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "errors/error.h"
#include "sqlite/sqlite.h"

namespace tillora {

struct WriteError {
  enum class Kind { Sqlite, Invalid };

  Kind kind = Kind::Sqlite;
  std::string message;
  ErrorCode code = ErrorCode::database;

  static WriteError sqlite(std::string message) { return {Kind::Sqlite, std::move(message), ErrorCode::database}; }
  // A database error keeps SQLite's own message (or the access layer's).
  static WriteError sqlite(const sqlite::Error& e) { return {Kind::Sqlite, e.message, ErrorCode::database}; }
  static WriteError invalid(std::string message) { return {Kind::Invalid, std::move(message), ErrorCode::invalid}; }
  // An Invalid refusal that the caller can act on, with its code.
  static WriteError refusal(ErrorCode code, std::string message) {
    return {Kind::Invalid, std::move(message), code};
  }

  bool is_sqlite() const { return kind == Kind::Sqlite; }
  bool is_invalid() const { return kind == Kind::Invalid; }

  // The text form shown to the user ("sqlite: ..." or "invalid: ...").
  std::string display() const;

  bool operator==(const WriteError&) const = default;
};

// The text form of an error; the start-up bootstrap prints through it.
std::string write_error_display(const WriteError& e);

// The error as the one error value, for the layers above.
Error to_error(const WriteError& e);

}  // namespace tillora
