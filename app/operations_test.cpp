#include "app/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tillora {
namespace {

// The page's copy of the operation table must be the table the commands
// declare: the same entries in the same order (keys in any order).
TEST(Operations, ThePagesCopyIsTheRegisteredTable) {
  const char* root = std::getenv("TILLORA_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "TILLORA_SOURCE_DIR is set by CTest";
  const std::filesystem::path file = std::filesystem::path(root) / "frontend" / "src" / "operations.json";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json page = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(page.is_discarded()) << file << " is not JSON";

  const nlohmann::json table = http_operations_json(command_table());
  EXPECT_EQ(table.size(), 91u);
  EXPECT_EQ(page, table) << "the registered table, to compare with " << file << ":\n" << table.dump(2);
}

TEST(Operations, EntriesCarryTheirBodyAndQueryForms) {
  const nlohmann::json table = http_operations_json(command_table());
  auto entry = [&](std::string_view command) {
    for (const auto& e : table)
      if (e["command"] == command) return e;
    return nlohmann::json();
  };
  EXPECT_EQ(entry("project"), nlohmann::json::parse(R"({"command": "project", "method": "POST",
      "path": "/projection", "body": "req", "query": []})"));
  EXPECT_EQ(entry("list_one_time_expenses"), nlohmann::json::parse(R"({"command": "list_one_time_expenses",
      "method": "GET", "path": "/one_time_expenses", "body": null,
      "query": [{"name": "sandbox_id", "key": "sandboxId", "integer": true}]})"));
  EXPECT_EQ(entry("delete_sandbox_bill_stop")["path"], "/sandboxes/{sandboxId}/bill_stops/{billId}");
  // Commands without an HTTP form are not operations.
  EXPECT_TRUE(entry("ccpif_setup").is_null());
}

}  // namespace
}  // namespace tillora
