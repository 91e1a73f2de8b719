// Test support for the record command families: each test runs the commands
// through the dispatch on a real current file of its own (the sample rows
// of db-loader/testdata), found through TILLORA_DB.
#pragma once

#include "app/api_error.h"
#include "app/command_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tillora::testing {

class RecordCommandTest : public SampleFileTest {
 protected:
  // The answer of a command expected to succeed.
  nlohmann::json ok(std::string_view command, const nlohmann::json& args) {
    Answer a = dispatch(command, args);
    EXPECT_TRUE(a.ok()) << command << ": " << a.message();
    return a.json();
  }
  // The detail of a command expected to answer the error object.
  std::string fails(std::string_view command, const nlohmann::json& args) {
    Answer a = dispatch(command, args);
    EXPECT_EQ(a.kind, Answer::Kind::api_error) << command << " answered " << a.value.dump();
    if (a.kind == Answer::Kind::api_error) {
      EXPECT_EQ(a.value["code"], "error");
    }
    return a.message();
  }
  std::int64_t count(std::string_view sql) { return query_int(path_, sql); }
  void sql(std::string_view batch) { run_sql(path_, batch); }
};

}  // namespace tillora::testing
