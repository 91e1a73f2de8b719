#include "schema/load_error.h"

#include <fmt/format.h>

#include <utility>

namespace tillora {

LoadError LoadError::sqlite(sqlite::Error e) {
  LoadError out;
  out.kind = Kind::Sqlite;
  out.sqlite_error = std::move(e);
  return out;
}

LoadError LoadError::month_parse(std::string text) {
  LoadError out;
  out.kind = Kind::MonthParse;
  out.text = std::move(text);
  return out;
}

LoadError LoadError::no_baseline_scenario() {
  LoadError out;
  out.kind = Kind::NoBaselineScenario;
  return out;
}

LoadError LoadError::schema_too_new(std::int64_t found, std::int64_t supported) {
  LoadError out;
  out.kind = Kind::SchemaTooNew;
  out.found = found;
  out.supported = supported;
  return out;
}

ErrorCode LoadError::code() const {
  switch (kind) {
    case Kind::Sqlite: return ErrorCode::database;
    case Kind::MonthParse: return ErrorCode::month_parse;
    case Kind::NoBaselineScenario: return ErrorCode::no_baseline_scenario;
    case Kind::SchemaTooNew: return ErrorCode::schema_too_new;
  }
  return ErrorCode::database;
}

std::string schema_too_new_text(std::int64_t found, std::int64_t supported) {
  return fmt::format(
      "this database (schema v{}) is newer than this version of Tillora supports (schema v{}) — update the app "
      "before opening it",
      found, supported);
}

// The message of each kind, without the marker the detail adds.
Error to_error(const LoadError& e) {
  switch (e.kind) {
    case LoadError::Kind::Sqlite: return Error{e.code(), e.sqlite_error.message};
    case LoadError::Kind::MonthParse: return Error{e.code(), e.text};
    case LoadError::Kind::NoBaselineScenario:
      return Error{e.code(), "no baseline scenario found (set is_baseline = 1 on one scenario)"};
    case LoadError::Kind::SchemaTooNew: return Error{e.code(), schema_too_new_text(e.found, e.supported)};
  }
  return Error{e.code(), {}};
}

std::string load_error_display(const LoadError& e) { return error_detail(to_error(e)); }

}  // namespace tillora
