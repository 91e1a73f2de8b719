#include "db-writer/sandboxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "db-writer/bills_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::exec;
using testing::insert;
using testing::scalar;
using testing::text;

// A fresh file with two sandboxes (1 and 2), a live stream (1) and a live bill (1).
class SandboxStore : public testing::FreshDbTest {
 protected:
  const std::int64_t live_stream =
      insert(db, "income_streams", "scenario_id, label, amount, start_month", "1, 'Salary', 3000, '2026-01-01'");
  const std::int64_t live_bill = testing::add_bill(db, "Rent", 1200);
  const std::int64_t box = insert(db, "sandbox_sessions", "label", "'Move'");
  const std::int64_t other_box = insert(db, "sandbox_sessions", "label", "'Other'");

  static sandboxes::SandboxStreamInput stream_input(std::string start = "2026-03-01") {
    sandboxes::SandboxStreamInput in;
    in.label = "Rental income";
    in.amount = 900;
    in.frequency = "monthly";
    in.start_month = std::move(start);
    return in;
  }
  static sandboxes::SandboxBillInput bill_input(std::string start = "2026-03-01") {
    sandboxes::SandboxBillInput in;
    in.label = "Mortgage";
    in.amount = 1500;
    in.frequency = "monthly";
    in.start_month = std::move(start);
    return in;
  }
  std::int64_t add_stream(std::int64_t sandbox) {
    return sandboxes::insert_stream(db, sandbox, stream_input()).value()["id"].get<std::int64_t>();
  }
  std::int64_t add_bill(std::int64_t sandbox) {
    return sandboxes::insert_bill(db, sandbox, bill_input()).value()["id"].get<std::int64_t>();
  }
  std::int64_t count(std::string_view table, std::string_view where = "1") {
    return scalar(db, fmt::format("SELECT COUNT(*) FROM {} WHERE {}", table, where));
  }
  // Every stored row of the layered tables, to show a refusal changed nothing.
  std::string snapshot() {
    return text(db,
                "SELECT (SELECT group_concat(id || label || amount || start_month || ifnull(end_month, '-') || "
                "ifnull(sandbox_session_id, '-'), ';') FROM income_streams) || '|' || "
                "(SELECT group_concat(id || label || default_amount || start_month || ifnull(sandbox_session_id, "
                "'-'), ';') FROM bills) || '|' || ifnull((SELECT group_concat(item_type || item_id || "
                "effective_month || kind || ifnull(value, '-') || ifnull(sandbox_session_id, '-'), ';') FROM "
                "amount_changes), '') || '|' || (SELECT group_concat(id || label, ';') FROM sandbox_sessions)");
  }
};

TEST_F(SandboxStore, GettersAnswerTheirNotFoundText) {
  EXPECT_EQ(error_detail(sandboxes::get_sandbox(db, 77).error()), "invalid: sandbox_session 77 not found");
  EXPECT_EQ(error_detail(sandboxes::get_bill(db, 77).error()), "invalid: bill 77 not found");
  EXPECT_EQ(error_detail(sandboxes::get_stream(db, 77).error()), "invalid: income_stream 77 not found");

  json sandbox = sandboxes::get_sandbox(db, box).value();
  EXPECT_EQ(sandbox["label"], "Move");
  EXPECT_EQ(sandbox["is_archived"], 0);
  EXPECT_TRUE(sandbox["notes"].is_null());
  EXPECT_EQ(sandbox.size(), 7u);
  // The item getters read any layer.
  EXPECT_TRUE(sandboxes::get_bill(db, live_bill).value()["sandbox_session_id"].is_null());
  EXPECT_EQ(sandboxes::get_stream(db, live_stream).value().size(), 9u);
}

TEST_F(SandboxStore, InsertStreamFilesItUnderTheBaselineWithStoredMonths) {
  auto in = stream_input("2026-07");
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
  exec(db, "UPDATE scenarios SET is_baseline = 0 WHERE id = 1");
  json under3 = sandboxes::insert_stream(db, box, stream_input()).value();
  EXPECT_EQ(scalar(db, fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", under3["id"].get<int>())),
            3);
  exec(db, "UPDATE scenarios SET is_baseline = 0");
  json under1 = sandboxes::insert_stream(db, box, stream_input()).value();
  EXPECT_EQ(scalar(db, fmt::format("SELECT scenario_id FROM income_streams WHERE id = {}", under1["id"].get<int>())),
            1);
}

TEST_F(SandboxStore, InsertRefusalsLeaveNothingBehind) {
  const std::string before = snapshot();
  struct Case {
    std::function<WriteResult<json>()> call;
    std::string message;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    auto r = c.call();
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(error_detail(r.error()), c.message);
  }
  EXPECT_EQ(snapshot(), before);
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
  b.put("category", nullptr);
  want = bill;
  want["default_amount"] = 650.0;
  want["category"] = nullptr;
  EXPECT_EQ(sandboxes::update_bill(db, box, bill["id"], b).value(), want);
  // An end month before the kept start month is refused, the row kept.
  RowPatch early;
  early.put("end_month", std::string("2026-01"));
  EXPECT_EQ(error_detail(sandboxes::update_bill(db, box, bill["id"], early).error()),
            "invalid: end month cannot be before the start month");
  EXPECT_EQ(sandboxes::get_bill(db, bill["id"]).value(), want);
}

TEST_F(SandboxStore, UpdateOfAnItemOutsideTheSandboxIsNotFoundAndChangesNothing) {
  RowPatch label, bad_month;
  label.put("label", std::string("Changed"));
  bad_month.put("start_month", std::string("03/2026"));
  const std::int64_t theirs_stream = add_stream(other_box);
  const std::int64_t theirs_bill = add_bill(other_box);
  const std::string before = snapshot();
  struct Case {
    std::function<WriteResult<json>()> call;
    std::string message;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    auto r = c.call();
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(error_detail(r.error()), c.message);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SandboxStore, CutoffKeepsOneMarkerPerItemAndSandbox) {
  json first = sandboxes::set_cutoff(db, box, live_stream, "2026-05-01").value();
  json second = sandboxes::set_cutoff(db, box, live_stream, "2026-08").value();
  EXPECT_EQ(second, (json{{"cutoff_month", "2026-08-01"}, {"income_stream_id", live_stream},
                          {"sandbox_session_id", box}}));
  EXPECT_EQ(count("amount_changes", "item_type = 'income' AND kind = 'ends'"), 1);
  EXPECT_EQ(text(db, "SELECT effective_month || label || one_month || source || ifnull(value, 'null') "
                     "FROM amount_changes"),
            "2026-08-01Harvest: income ends0usernull");

  // The other sandbox's marker of the same stream is its own; the live stream stays untouched.
  sandboxes::set_cutoff(db, other_box, live_stream, "2027-01-01").value();
  EXPECT_EQ(count("amount_changes", "kind = 'ends'"), 2);
  EXPECT_EQ(count("amount_changes", "sandbox_session_id IS NULL"), 0);

  json stop = sandboxes::set_bill_stop(db, box, live_bill, "2026-06-01").value();
  EXPECT_EQ(stop, (json{{"bill_id", live_bill}, {"sandbox_session_id", box}, {"stop_month", "2026-06-01"}}));
  EXPECT_EQ(text(db, "SELECT label FROM amount_changes WHERE item_type = 'bill'"), "Harvest: expense ends");
}

TEST_F(SandboxStore, CutoffOverAnAdjustmentOfTheSameMonthTurnsItIntoTheMarker) {
  exec(db, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, "
                       "sandbox_session_id) VALUES ('income', {}, '2026-05-01', 'set', 3500, 'Raise', {})",
                       live_stream, box));
  sandboxes::set_cutoff(db, box, live_stream, "2026-05-01").value();
  EXPECT_EQ(text(db, "SELECT kind || ifnull(value, 'null') || label FROM amount_changes"),
            "endsnullHarvest: income ends");
  EXPECT_EQ(count("amount_changes"), 1);
}

TEST_F(SandboxStore, StopsNeedALiveItemOrOneOfTheSameSandbox) {
  const std::int64_t own = add_stream(box);
  const std::int64_t theirs = add_stream(other_box);
  const std::int64_t theirs_bill = add_bill(other_box);
  EXPECT_TRUE(sandboxes::set_cutoff(db, box, own, "2026-06-01"));
  const std::string before = snapshot();
  struct Case {
    std::function<WriteResult<json>()> call;
    std::string message;
  } cases[] = {
      {[&] { return sandboxes::set_cutoff(db, box, theirs, "2026-06-01"); },
       fmt::format("invalid: income_stream {} not found", theirs)},
      {[&] { return sandboxes::set_cutoff(db, box, 400, "2026-06-01"); }, "invalid: income_stream 400 not found"},
      {[&] { return sandboxes::set_bill_stop(db, box, theirs_bill, "2026-06-01"); },
       fmt::format("invalid: bill {} not found", theirs_bill)},
      {[&] { return sandboxes::set_bill_stop(db, box, 400, "2026-06-01"); }, "invalid: bill 400 not found"},
      {[&] { return sandboxes::set_bill_stop(db, 99, live_bill, "2026-06-01"); },
       "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::set_cutoff(db, box, live_stream, "June"); }, "invalid: bad month: June"},
  };
  for (const auto& c : cases) {
    auto r = c.call();
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(error_detail(r.error()), c.message);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SandboxStore, DuplicateOfAnEmptySandboxIsJustTheNewRow) {
  sandboxes::SandboxInput in{"Copy", "why not", 1, "#D97706"};
  json copy = sandboxes::duplicate_sandbox(db, box, in).value();
  EXPECT_EQ(copy["label"], "Copy");
  EXPECT_EQ(copy["notes"], "why not");
  EXPECT_EQ(copy["color"], "#D97706");
  EXPECT_EQ(copy["is_archived"], 0);
  EXPECT_EQ(count("sandbox_sessions"), 3);
  EXPECT_EQ(count("income_streams"), 1);
  EXPECT_EQ(count("bills"), 1);
  EXPECT_EQ(count("amount_changes"), 0);

  EXPECT_EQ(error_detail(sandboxes::duplicate_sandbox(db, 99, in).error()), "invalid: sandbox_session 99 not found");
  EXPECT_EQ(count("sandbox_sessions"), 3);
}

TEST_F(SandboxStore, DuplicateCarriesChangesOntoTheCopiesOfTheSourcesOwnItems) {
  exec(db, "UPDATE sandbox_sessions SET notes = 'source notes', color = '#000000' WHERE id = 1");
  const std::int64_t stream = add_stream(box);
  const std::int64_t bill = add_bill(box);
  exec(db, fmt::format("UPDATE income_streams SET raise_month = 4, escalation_rate = 0.05 WHERE id = {}", stream));
  sandboxes::set_cutoff(db, box, live_stream, "2026-06-01").value();  // a live item
  sandboxes::set_bill_stop(db, box, bill, "2027-01-01").value();       // an own item
  exec(db, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, "
                       "source, label, sandbox_session_id) VALUES ('income', {}, '2026-09-01', 'percent', 10, 1, "
                       "'system', 'bump', {})",
                       stream, box));
  // A change held by another sandbox stays with it.
  sandboxes::set_cutoff(db, other_box, live_stream, "2028-01-01").value();

  json copy = sandboxes::duplicate_sandbox(db, box, {"Copy", std::nullopt, 0, std::nullopt}).value();
  const std::int64_t id = copy["id"];
  EXPECT_TRUE(copy["notes"].is_null());
  EXPECT_TRUE(copy["color"].is_null());

  const std::int64_t stream_copy =
      scalar(db, fmt::format("SELECT id FROM income_streams WHERE sandbox_session_id = {}", id));
  const std::int64_t bill_copy = scalar(db, fmt::format("SELECT id FROM bills WHERE sandbox_session_id = {}", id));
  EXPECT_NE(stream_copy, stream);
  EXPECT_NE(bill_copy, bill);
  EXPECT_EQ(text(db, fmt::format("SELECT label || amount || start_month || raise_month || escalation_rate "
                                 "FROM income_streams WHERE id = {}",
                                 stream_copy)),
            "Rental income900.02026-03-0140.05");
  EXPECT_EQ(text(db, fmt::format("SELECT group_concat(item_type || ':' || item_id || ':' || effective_month || ':' "
                                 "|| kind || ':' || ifnull(value, '-') || ':' || one_month || ':' || source || ':' "
                                 "|| label, ' ; ') FROM (SELECT * FROM amount_changes WHERE sandbox_session_id = {} "
                                 "ORDER BY item_type, effective_month)",
                                 id)),
            fmt::format("bill:{}:2027-01-01:ends:-:0:user:Harvest: expense ends ; "
                        "income:{}:2026-06-01:ends:-:0:user:Harvest: income ends ; "
                        "income:{}:2026-09-01:percent:10.0:1:system:bump",
                        bill_copy, live_stream, stream_copy));
  // The source keeps its rows.
  EXPECT_EQ(count("amount_changes", "sandbox_session_id = 1"), 3);
  EXPECT_EQ(count("income_streams", "sandbox_session_id = 1"), 1);

  // Deleting the source's items no longer takes the copy's changes along.
  exec(db, fmt::format("DELETE FROM income_streams WHERE id = {}; DELETE FROM bills WHERE id = {}", stream, bill));
  EXPECT_EQ(count("amount_changes", fmt::format("sandbox_session_id = {}", id)), 3);
}

}  // namespace
}  // namespace tillora
