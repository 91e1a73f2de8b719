// Test support for the write side: a temporary folder removed at the end of
// the test, and a database file in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "db-loader/sqlite.h"

namespace tillora::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tillora-dbw-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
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

// The first column of the first row of `sql` as an integer (test queries only).
inline std::int64_t scalar(const sqlite::Connection& c, std::string_view sql) {
  auto st = c.prepare(sql);
  if (!st) throw std::runtime_error("prepare: " + st.error().message);
  auto row = st->step();
  if (!row || !*row) throw std::runtime_error(std::string("no row for ") + std::string(sql));
  return st->raw_int64(0);
}

inline std::string text(const sqlite::Connection& c, std::string_view sql) {
  auto st = c.prepare(sql);
  if (!st) throw std::runtime_error("prepare: " + st.error().message);
  auto row = st->step();
  if (!row || !*row) throw std::runtime_error(std::string("no row for ") + std::string(sql));
  return st->raw_text(0);
}

}  // namespace tillora::testing
