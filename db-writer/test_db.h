// Test support for the write side: a temporary folder removed at the end of
// the test, and small query helpers for the files made in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sqlite/sqlite.h"
#include "schema/testdata/fixtures.h"

namespace tillora::testing {

// A temporary folder with a helper for file names in it.
class TempDir : public testdata::TempDir {
 public:
  std::string file(const std::string& name) const { return (path() / name).string(); }
};

// Opens (creating) a database file and runs `sql` on it.
inline sqlite::Connection make_db(const std::string& path, std::string_view sql = {}) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::create);
  if (!c) throw std::runtime_error("open: " + c.error().message);
  if (!sql.empty()) {
    if (auto r = c->exec(sql); !r) throw std::runtime_error("exec: " + r.error().message);
  }
  return std::move(*c);
}

// The statement of `sql` stepped onto its first row (test queries only).
inline sqlite::Statement first_row(const sqlite::Connection& c, std::string_view sql) {
  auto st = c.prepare(sql);
  if (!st) throw std::runtime_error("prepare: " + st.error().message);
  auto row = st->step();
  if (!row || !*row) throw std::runtime_error(std::string("no row for ") + std::string(sql));
  return std::move(*st);
}

// The first column of the first row of `sql`, as an integer or as its text.
inline std::int64_t scalar(const sqlite::Connection& c, std::string_view sql) { return first_row(c, sql).raw_int64(0); }
inline std::string text(const sqlite::Connection& c, std::string_view sql) { return first_row(c, sql).raw_text(0); }

}  // namespace tillora::testing
