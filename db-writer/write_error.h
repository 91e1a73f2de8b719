// WriteError: the one error of the record store, also returned by the
// read-write opening, the migrations and the first-run creation.
//
// Two kinds, each with a fixed text form:
//   Sqlite  -- a failure of SQLite or of the access layer   -> "sqlite: <message>"
//   Invalid -- a refused request value or a missing row     -> "invalid: <message>"
// Errors are values: build them with the named factories, never throw them.
#pragma once

#include <string>
#include <utility>

#include "db-loader/sqlite.h"

namespace tillora {

struct WriteError {
  enum class Kind { Sqlite, Invalid };

  Kind kind = Kind::Sqlite;
  std::string message;

  static WriteError sqlite(std::string message) { return {Kind::Sqlite, std::move(message)}; }
  // A database error keeps SQLite's own message (or the access layer's).
  static WriteError sqlite(const sqlite::Error& e) { return {Kind::Sqlite, e.message}; }
  static WriteError invalid(std::string message) { return {Kind::Invalid, std::move(message)}; }

  bool is_sqlite() const { return kind == Kind::Sqlite; }
  bool is_invalid() const { return kind == Kind::Invalid; }

  // The text form shown to the user ("sqlite: ..." or "invalid: ...").
  std::string display() const;

  bool operator==(const WriteError&) const = default;
};

// The text form of an error; the command layer and the start-up bootstrap print through it.
std::string write_error_display(const WriteError& e);

}  // namespace tillora
