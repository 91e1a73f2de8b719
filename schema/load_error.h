// LoadError: the one error type of the read side (openings for reading, the
// version gate, the readers, loaders and list queries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"
#include "schema/schema.h"
#include "sqlite/sqlite.h"

namespace tillora {

struct LoadError {
  enum class Kind { Sqlite, MonthParse, NoBaselineScenario, SchemaTooNew };

  Kind kind = Kind::Sqlite;
  sqlite::Error sqlite_error;  // Sqlite
  std::string text;            // MonthParse
  std::int64_t found = 0;      // SchemaTooNew
  std::int64_t supported = 0;  // SchemaTooNew

  static LoadError sqlite(sqlite::Error e);
  static LoadError month_parse(std::string text);
  static LoadError no_baseline_scenario();
  static LoadError schema_too_new(std::int64_t found, std::int64_t supported = SCHEMA_VERSION);

  // What went wrong, as the one error value names it.
  ErrorCode code() const;
};

// "sqlite: {}", "month parse: {}", the no-baseline text, or the newer-schema text.
std::string load_error_display(const LoadError& e);

// The error as the one error value, for the layers above: its code, and
// the message without the marker of its kind ("sqlite: ", "month parse: ").
Error to_error(const LoadError& e);

// The newer-schema text alone; the read-write opening reports it too.
std::string schema_too_new_text(std::int64_t found, std::int64_t supported);

}  // namespace tillora
