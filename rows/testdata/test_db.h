// Test support for the write side: a temporary folder removed at the end of
// the test, and small query helpers for the files made in it (read through
// the row reader, as the code under test reads).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "rows/row_reader.h"
#include "sqlite/sqlite.h"
#include "sqlite/testdata/temp_dir.h"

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

// Reads the first row of `sql` with `read` (test queries only); a failed
// query, a column that does not fit or no row at all throws.
inline void read_first_row(const sqlite::Connection& c, std::string_view sql, const std::function<void(Cols&)>& read) {
  auto row = tillora::first_row(c, sql, {}, read);
  if (!row) throw std::runtime_error(row.error().message + " in " + std::string(sql));
  if (!*row) throw std::runtime_error("no row for " + std::string(sql));
}

// The first column of the first row of `sql`: an INTEGER, a number (INTEGER
// or REAL), or any value as its stored text (NULL as "").
inline std::int64_t scalar(const sqlite::Connection& c, std::string_view sql) {
  std::int64_t out = 0;
  read_first_row(c, sql, [&](Cols& k) { out = k.integer(0); });
  return out;
}
inline double number(const sqlite::Connection& c, std::string_view sql) {
  double out = 0;
  read_first_row(c, sql, [&](Cols& k) { out = k.real(0); });
  return out;
}
inline std::string text(const sqlite::Connection& c, std::string_view sql) {
  std::string out;
  read_first_row(c, sql, [&](Cols& k) { out = k.stored_bytes(0).value_or(""); });
  return out;
}

// Every row of `sql` with `params`, its first column as stored text (NULL as
// ""), one line each (test dumps only); a failed query throws.
inline std::string lines(const sqlite::Connection& c, std::string_view sql,
                         const std::vector<sqlite::Value>& params = {}) {
  std::string out;
  auto ok = each_row(c, sql, params, [&](Cols& k) { out += k.stored_bytes(0).value_or("") + "\n"; });
  if (!ok) throw std::runtime_error(ok.error().message + " in " + std::string(sql));
  return out;
}

}  // namespace tillora::testing
