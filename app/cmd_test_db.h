// Test support for the record command tests: a fresh current database in a
// temporary folder, named by TILLORA_DB for the test's lifetime, and a call
// through the dispatch as the shell makes it.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/command_test_support.h"
#include "app/dispatch.h"
#include "db-writer/bills_test_db.h"

namespace tillora::testing {

class CommandDbTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("tillora.db");
  sqlite::Connection db = fresh_db(path);  // the test's own connection, for setup and checks
  ScopedDbEnv env{path};

  static Answer call(std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
    return dispatch(command, args);
  }

  // A successful answer's value; a failure fails the test with its text.
  static nlohmann::json ok(std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
    Answer a = dispatch(command, args);
    EXPECT_TRUE(a.ok()) << command << ": " << a.message();
    return a.json();
  }

  // A failed answer's `detail` (or refusal text); a success fails the test.
  static std::string error(std::string_view command, const nlohmann::json& args = nlohmann::json::object()) {
    Answer a = dispatch(command, args);
    EXPECT_FALSE(a.ok()) << command << " answered " << a.value.dump();
    return a.message();
  }

  std::int64_t count(std::string_view table, std::string_view where = "1") {
    return scalar(db, fmt::format("SELECT COUNT(*) FROM {} WHERE {}", table, where));
  }
};

}  // namespace tillora::testing
