// WriteError: the one error of the record store, also returned by the
// read-write opening, the migrations and the first-run creation.
//
// Two kinds, each with a fixed text form:
//   Sqlite  -- a failure of SQLite or of the access layer   -> "sqlite: <message>"
//   Invalid -- a refused request value or a missing row     -> "invalid: <message>"
// Errors are values: build them with the named factories, never throw them.
//
// A refusal the caller can act on carries its code from where it arises
// (`confirm_required`, `budget_below_minimum`); every other error has the
// code `error`. Nothing reads a code back out of a message, so a message
// that merely quotes those words (a user's own text) keeps the code `error`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "sqlite/sqlite.h"

namespace tillora {

// What a caller may do about an error.
enum class ErrorCode {
  error,                 // nothing but show it
  confirm_required,      // repeat the request with its confirmation flag
  budget_below_minimum,  // the Prune budget is below the cards' minimum payments
};

// "error", "confirm_required" or "budget_below_minimum".
std::string_view error_code_text(ErrorCode code);

struct WriteError {
  enum class Kind { Sqlite, Invalid };

  Kind kind = Kind::Sqlite;
  std::string message;
  ErrorCode code = ErrorCode::error;

  static WriteError sqlite(std::string message) { return {Kind::Sqlite, std::move(message)}; }
  // A database error keeps SQLite's own message (or the access layer's).
  static WriteError sqlite(const sqlite::Error& e) { return {Kind::Sqlite, e.message}; }
  static WriteError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }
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

// The text form of an error; the command layer and the start-up bootstrap print through it.
std::string write_error_display(const WriteError& e);

}  // namespace tillora
