// Test support for the commands: the database path of a call comes from
// TILLORA_DB, set here for one test and restored afterwards.
#pragma once

#include "app/dispatch.h"
#include "rows/testdata/test_db.h"
#include "schema/testdata/fixtures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tillora::testing {

// The two keys of an error answer that callers have always read; the answer
// also carries the parts they are built from ("reason", "message").
inline nlohmann::json code_and_detail(const nlohmann::json& v) {
  if (!v.is_object() || !v.contains("code")) return v;
  return nlohmann::json{{"code", v["code"]}, {"detail", v.value("detail", nlohmann::json())}};
}

// Sets (or, with none, unsets) one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// TMPDIR on a file system in memory where there is one, for a test that
// makes thousands of calls about their answers: file syncs would only slow
// them down.
class InMemoryTmpDir : public ScopedEnv {
 public:
  InMemoryTmpDir() : ScopedEnv("TMPDIR", base().string()) {}

 private:
  static std::filesystem::path base() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                           : std::filesystem::temp_directory_path();
  }
};

class ScopedDbEnv : public ScopedEnv {
 public:
  explicit ScopedDbEnv(const std::string& path) : ScopedEnv("TILLORA_DB", path) {}
};

// A command test on a real current file of its own (the sample rows of
// db-loader/testdata), named by TILLORA_DB for the test's lifetime.
class SampleFileTest : public ::testing::Test {
 protected:
  SampleFileTest() : path_(testdata::make_fixture(dir_.path(), SCHEMA_VERSION).string()), env_(path_) {}

  testdata::TempDir dir_;
  std::string path_;
  ScopedDbEnv env_;
};

// Runs one SQL batch on a file (test setup only).
inline void run_sql(const std::string& path, std::string_view sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!c) throw std::runtime_error("open: " + c.error().message);
  testdata::exec_or_throw(*c, sql, "setup");
}

inline std::int64_t query_int(const std::string& path, std::string_view sql) {
  auto c = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!c) throw std::runtime_error("open: " + c.error().message);
  return scalar(*c, sql);
}

// "YYYY-MM-01" of the current local month.
inline std::string this_month_key() { return month_key(first_of_month(local_today())); }

}  // namespace tillora::testing
