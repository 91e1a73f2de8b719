// A body the command refuses is refused before any database is opened: the
// read-write opening would bring an older file up to date, or create one.
#include "app/command_test_support.h"
#include "app/dispatch.h"
#include "database/open_readonly.h"
#include "schema/testdata/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace tillora {
namespace {

using json = nlohmann::json;

// One refused call: the command name, the arguments given to dispatch, and the exact message the
// refusal must answer.
struct Refused {
  const char* command;
  json args;
  const char* detail;
};

// One refused body per family of commands, each with the text it has always
// answered.
const Refused kRefused[] = {
    {"create_account", {{"body", {{"name", ""}}}}, "name required"},
    {"update_account", {{"accountId", 1}, {"body", {{"name", nullptr}}}}, "name required"},
    {"update_balance", {{"accountId", 1}, {"body", json::object()}}, "current_balance required"},
    {"create_bill", {{"body", {{"label", "Rent"}, {"default_amount", 1e13}}}},
     "default_amount must be between 0 and 1,000,000,000,000"},
    {"update_bill", {{"billId", 1}, {"body", {{"loan_term_months", 12.5}}}}, "loan_term_months must be a whole number"},
    {"create_income_stream", {{"body", {{"label", "Pay"}}}}, "scenario_id required"},
    {"create_income_adjustment", {{"body", json::object()}}, "income_stream_id required"},
    {"create_milestone", {{"body", {{"label", "Trip"}}}}, "planned_month required"},
    {"create_one_time_expense", {{"body", {{"amount", 5}}}}, "label required"},
    {"create_scenario", {{"body", json::object()}}, "name required"},
    {"create_sandbox", {{"body", json::object()}}, "label required"},
    {"create_sandbox_cutoff", {{"sandboxId", 1}, {"body", json::object()}}, "income_stream_id required"},
    {"create_chart", {{"body", {{"label", "x"}, {"series", {json::object()}}}}}, "series_type required"},
    {"cc_set_mode", {{"accountId", 1}, {"body", json::object()}}, "cc_set_mode: mode is required"},
    {"set_month_override", {{"body", json::object()}}, "bill_id required"},
    {"create_spending", {{"billId", 1}, {"body", json::object()}}, "month required"},
    {"update_settings", {{"body", {{"projection_end_year", nullptr}}}}, "projection_end_year required"},
    {"strategy_preview", {{"body", json::object()}}, "attack_order required"},
};

TEST(ArgumentsFirst, ARefusedBodyLeavesAnOlderFileUnmigrated) {
  testdata::TempDir dir;
  // make_fixture writes a file at schema version 5, which is older than the current one, so any
  // read-write opening of it would migrate it.
  const std::string path = testdata::make_fixture(dir.path(), 5).string();
  const CommandContext ctx = context_at(path);
  // The version is read again after every refusal, so a failure names the first command that
  // migrated the file rather than only reporting it at the end.
  for (const Refused& r : kRefused) {
    Answer a = dispatch(ctx, r.command, r.args);
    ASSERT_FALSE(a.ok()) << r.command;
    EXPECT_EQ(a.message(), r.detail) << r.command;
    // The check opens the file read-only, so reading the version cannot itself migrate the file.
    auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    ASSERT_TRUE(conn);
    // A missing or unreadable version yields -1 and fails here, like a migrated one would.
    EXPECT_EQ(read_schema_version(*conn).value_or(-1), 5) << r.command << " migrated the file";
  }
}

TEST(ArgumentsFirst, ARefusedBodyCreatesNoFile) {
  testdata::TempDir dir;
  // Nothing is ever made at this path, so the file existing after any dispatch means that command
  // opened the database before checking its body.
  const std::filesystem::path path = dir.path() / "tillora.db";
  const CommandContext ctx = context_at(path.string());
  for (const Refused& r : kRefused) {
    Answer a = dispatch(ctx, r.command, r.args);
    // The message is compared without asserting failure first, so a command that wrongly succeeds
    // still reports its name through both checks.
    EXPECT_EQ(a.message(), r.detail) << r.command;
    EXPECT_FALSE(std::filesystem::exists(path)) << r.command << " created the file";
  }
}

}  // namespace
}  // namespace tillora
