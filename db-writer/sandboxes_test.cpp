/*
 * Tests of the sandbox getters and item writers on the SandboxStore fixture. They cover the
 * not-found texts, months stored as first days, the baseline scenario a new stream is filed under,
 * refusals by validation, sandbox check and foreign key, and patch updates that change only the
 * given fields of only the named sandbox's items.
 */
#include "db-writer/sandboxes.h"

#include <gtest/gtest.h>

#include "db-writer/sandboxes_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::exec;
using testing::SandboxStore;
using testing::scalar;
using testing::text;

// No row has id 77, so each getter answers its own entity word.
TEST_F(SandboxStore, GettersAnswerTheirNotFoundText) {
  EXPECT_EQ(error_detail(sandboxes::get_sandbox(db, 77).error()), "invalid: sandbox_session 77 not found");
  EXPECT_EQ(error_detail(sandboxes::get_bill(db, 77).error()), "invalid: bill 77 not found");
  EXPECT_EQ(error_detail(sandboxes::get_stream(db, 77).error()), "invalid: income_stream 77 not found");

  json sandbox = sandboxes::get_sandbox(db, box).value();
  EXPECT_EQ(sandbox["label"], "Move");
  EXPECT_EQ(sandbox["is_archived"], 0);
  EXPECT_TRUE(sandbox["notes"].is_null());
  // Seven keys, one per entry of kSandboxFields.
  EXPECT_EQ(sandbox.size(), 7u);
  // The item getters read any layer.
  EXPECT_TRUE(sandboxes::get_bill(db, live_bill).value()["sandbox_session_id"].is_null());
  // A live stream reads through get_stream too, with the nine keys of kSandboxStreamFields.
  EXPECT_EQ(sandboxes::get_stream(db, live_stream).value().size(), 9u);
}

TEST_F(SandboxStore, InsertStreamFilesItUnderTheBaselineWithStoredMonths) {
  auto in = stream_input("2026-07");
  // A mid-month day is kept as the month's first day: "2027-02-15" is stored as "2027-02-01".
  in.end_month = "2027-02-15";
  in.escalation_rate = 0.03;
  json row = sandboxes::insert_stream(db, box, in).value();
  EXPECT_EQ(row["start_month"], "2026-07-01");
  EXPECT_EQ(row["end_month"], "2027-02-01");
  EXPECT_EQ(row["sandbox_session_id"], box);
  EXPECT_EQ(row["escalation_rate"], 0.03);
  EXPECT_TRUE(row["deposit_account_id"].is_null());
  EXPECT_EQ(scalar(db, fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", row["id"].get<int>())),
            1);

  // The lowest-id baseline wins; with none marked, scenario 1.
  exec(db, "INSERT INTO scenarios (id, name, is_baseline) VALUES (5, 'B5', 1), (3, 'B3', 1)");
  // With scenario 1 unmarked, 3 is the lowest marked baseline.
  exec(db, "UPDATE scenarios SET is_baseline = 0 WHERE id = 1");
  json under3 = sandboxes::insert_stream(db, box, stream_input()).value();
  EXPECT_EQ(scalar(db, fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", under3["id"].get<int>())),
            3);
  // No scenario is marked, so insert_stream falls back to scenario 1.
  exec(db, "UPDATE scenarios SET is_baseline = 0");
  json under1 = sandboxes::insert_stream(db, box, stream_input()).value();
  EXPECT_EQ(scalar(db, fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", under1["id"].get<int>())),
            1);
}

TEST_F(SandboxStore, InsertRefusalsLeaveNothingBehind) {
  // Sandbox 99 is refused by in_sandbox's check of the sandbox. "2026-7" and "later" fail in
  // normalize_span, and "weekly" fails in check_bill before any month is read. Account 42 names no
  // row, so the schema's foreign key refuses the insert inside the transaction.
  expect_refused({
      {[&] { return sandboxes::insert_stream(db, 99, stream_input()); }, "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::insert_bill(db, 99, bill_input()); }, "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::insert_stream(db, box, stream_input("2026-7")); }, "invalid: bad month: 2026-7"},
      {[&] {
         auto in = bill_input();
         in.end_month = "later";
         return sandboxes::insert_bill(db, box, in);
       },
       "invalid: bad month: later"},
      {[&] {
         auto in = bill_input();
         in.frequency = "weekly";  // not a bill frequency
         return sandboxes::insert_bill(db, box, in);
       },
       R"(invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {[&] {
         auto in = stream_input();
         in.deposit_account_id = 42;
         return sandboxes::insert_stream(db, box, in);
       },
       "sqlite: FOREIGN KEY constraint failed"},
  });
  // No baseline and no scenario 1: the foreign key refuses the stream.
  exec(db, "DELETE FROM scenarios");
  EXPECT_EQ(error_detail(sandboxes::insert_stream(db, box, stream_input()).error()),
            "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(count("income_streams"), 0);
}

TEST_F(SandboxStore, UpdateSetsTheGivenFieldsAndKeepsEveryOther) {
  auto in = stream_input();
  in.end_month = "2030-01-01";
  in.escalation_rate = 0.02;
  const json stream = sandboxes::insert_stream(db, box, in).value();
  RowPatch p;
  p.put("label", std::string("Lodger"));
  // "2026-09" is stored as "2026-09-01"; every field outside the patch keeps its inserted value.
  p.put("start_month", std::string("2026-09"));
  json want = stream;
  want["label"] = "Lodger";
  want["start_month"] = "2026-09-01";
  EXPECT_EQ(sandboxes::update_stream(db, box, stream["id"], p).value(), want);

  auto bin = bill_input();
  bin.category = "Insurance";
  bin.frequency = "annual";
  bin.end_month = "2030-12";
  const json bill = sandboxes::insert_bill(db, box, bin).value();
  RowPatch b;
  b.put("default_amount", 650.0);
  // A null in the patch clears an optional field to NULL.
  b.put("category", nullptr);
  want = bill;
  want["default_amount"] = 650.0;
  want["category"] = nullptr;
  EXPECT_EQ(sandboxes::update_bill(db, box, bill["id"], b).value(), want);
  // An end month before the kept start month is refused, the row kept.
  RowPatch early;
  // check_stored_span reads the stored row after the update, so this end month is weighed against
  // the kept start month. The refusal rolls the update back, and the bill reads as the last
  // successful update left it.
  early.put("end_month", std::string("2026-01"));
  EXPECT_EQ(error_detail(sandboxes::update_bill(db, box, bill["id"], early).error()),
            "invalid: end month cannot be before the start month");
  EXPECT_EQ(sandboxes::get_bill(db, bill["id"]).value(), want);
}

TEST_F(SandboxStore, UpdateOfAnItemOutsideTheSandboxIsNotFoundAndChangesNothing) {
  RowPatch label, bad_month;
  label.put("label", std::string("Changed"));
  // "03/2026" is not a month that check_recurring_patch accepts.
  bad_month.put("start_month", std::string("03/2026"));
  const std::int64_t theirs_stream = add_stream(other_box);
  const std::int64_t theirs_bill = add_bill(other_box);
  // Unlike a stop, an update needs sandbox_session_id to equal the sandbox, so live items fail as
  // not found. Sandbox 99 is checked before ownership. In the last case other_box owns the bill,
  // so only the month fails, before the transaction begins.
  expect_refused({
      {[&] { return sandboxes::update_stream(db, box, live_stream, label); },
       fmt::format("invalid: income_stream {} not found", live_stream)},
      {[&] { return sandboxes::update_stream(db, box, theirs_stream, label); },
       fmt::format("invalid: income_stream {} not found", theirs_stream)},
      {[&] { return sandboxes::update_stream(db, box, 500, label); }, "invalid: income_stream 500 not found"},
      {[&] { return sandboxes::update_stream(db, 99, theirs_stream, label); },
       "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::update_bill(db, box, live_bill, label); },
       fmt::format("invalid: bill {} not found", live_bill)},
      {[&] { return sandboxes::update_bill(db, box, theirs_bill, label); },
       fmt::format("invalid: bill {} not found", theirs_bill)},
      {[&] { return sandboxes::update_bill(db, 99, theirs_bill, label); },
       "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::update_bill(db, other_box, theirs_bill, bad_month); },
       "invalid: bad month: 03/2026"},
  });
}

}  // namespace
}  // namespace tillora
