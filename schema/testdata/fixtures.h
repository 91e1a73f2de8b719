// Test fixtures: database files of any schema version from 0 to one above
// SCHEMA_VERSION, made at test time from the current schema texts and the SQL
// scripts beside this header.
//
//   testdata::TempDir dir;
//   auto path = testdata::make_fixture(dir.path(), SCHEMA_VERSION);        // sample rows
//   auto bare = testdata::make_fixture(dir.path(), 2, testdata::Rows::seed_only, "bare.db");
//
// A file of version k is made by creating a current file (the fresh schema,
// plus sample_data.sql for Rows::sample) and then running
// to_v{SCHEMA_VERSION - 1}.sql, ... down to to_v{k}.sql, each of which
// removes what the next version added. Version SCHEMA_VERSION + 1 (a file
// from a newer program) is a current file whose user_version reads that.
// A new version adds its to_v{old}.sql and moves sample_data.sql to its shapes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "schema/schema.h"
#include "sqlite/testdata/temp_dir.h"
#include "engine/months.h"
#include "sqlite/sqlite.h"

namespace tillora::testdata {

// A fresh folder under the system's temporary folder, removed with its content.
enum class Rows { seed_only, sample };

// The "today" the tests open files on: a fixed day long past, so that a
// migration reading the clock instead would write another month.
inline constexpr Date kToday{std::chrono::year{2021}, std::chrono::month{6}, std::chrono::day{15}};

inline std::filesystem::path testdata_dir() { return std::filesystem::path(__FILE__).parent_path(); }

inline std::string read_testdata(const std::string& name) {
  std::ifstream in(testdata_dir() / name, std::ios::binary);
  if (!in) throw std::runtime_error("missing test script " + (testdata_dir() / name).string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A file an earlier release made itself, through its own server, of schema
// version 6, 7 or 8 (releases/README names what each holds). Tests copy it
// before opening it for writing.
inline std::string release_file(std::int64_t version) {
  const auto path = testdata_dir() / "releases" / ("v" + std::to_string(version) + ".db");
  if (!std::filesystem::exists(path)) throw std::runtime_error("missing release file " + path.string());
  return path.string();
}

// Runs a batch on a connection, throwing on failure (fixtures must not half-build).
inline void exec_or_throw(const sqlite::Connection& conn, std::string_view sql, const std::string& what) {
  if (auto r = conn.exec(sql); !r) throw std::runtime_error(what + ": " + r.error().message);
}

// Creates `dir / name` (default "v{version}.db") at `version` and returns its path.
inline std::filesystem::path make_fixture(const std::filesystem::path& dir, std::int64_t version,
                                          Rows rows = Rows::sample, std::string name = {}) {
  if (version < 0 || version > SCHEMA_VERSION + 1)
    throw std::invalid_argument("fixture versions are 0 to " + std::to_string(SCHEMA_VERSION + 1));
  if (name.empty()) name = "v" + std::to_string(version) + ".db";
  auto path = dir / name;
  std::filesystem::remove(path);
  auto conn = sqlite::Connection::open(path.string(), sqlite::OpenMode::create);
  if (!conn) throw std::runtime_error("fixture open: " + conn.error().message);
  // Table rebuilds below must not cascade into the rows that reference them.
  exec_or_throw(*conn, "PRAGMA foreign_keys = OFF; BEGIN;", "begin");
  exec_or_throw(*conn, FRESH_SCHEMA_SQL, "fresh schema");
  exec_or_throw(*conn, AMOUNT_CHANGES_SQL, "amount changes");
  exec_or_throw(*conn, AMOUNT_CHANGES_TRIGGERS_SQL, "amount change triggers");
  exec_or_throw(*conn, MONTH_INDEXES_SQL, "month indexes");
  const auto set_version = [&](std::int64_t v) {
    exec_or_throw(*conn, "PRAGMA user_version = " + std::to_string(v) + ";", "version");
  };
  set_version(SCHEMA_VERSION);
  if (rows == Rows::sample) exec_or_throw(*conn, read_testdata("sample_data.sql"), "sample_data.sql");
  for (std::int64_t v = SCHEMA_VERSION - 1; v >= version; --v) {
    std::string script = "to_v" + std::to_string(v) + ".sql";
    exec_or_throw(*conn, read_testdata(script), script);
  }
  if (version > SCHEMA_VERSION) set_version(version);
  exec_or_throw(*conn, "COMMIT;", "commit");
  return path;
}

// What a person reads about a file of SCHEMA_VERSION + 1 (a newer program's).
inline std::string too_new_text() {
  return "this database (schema v" + std::to_string(SCHEMA_VERSION + 1) +
         ") is newer than this version of Tillora supports (schema v" + std::to_string(SCHEMA_VERSION) +
         ") — update the app before opening it";
}

// The user_version stored in the file at `path`.
inline std::int64_t stored_version(const std::string& path) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error(c.error().message);
  auto st = c->prepare("PRAGMA user_version");
  if (!st || !st->step().value_or(false)) throw std::runtime_error("no user_version in " + path);
  return st->column_int64(0).value();
}

}  // namespace tillora::testdata
