/*
 * Tests of the stop writers on the SandboxStore fixture, which gives a database, two sandboxes
 * (box and other_box), a live stream and a live bill. They check that a second stop of the same
 * item in the same sandbox replaces the first marker, that each sandbox keeps its own marker, that
 * a same-month adjustment becomes the marker, and which items, sandboxes and months a stop
 * refuses.
 */
#include "db-writer/sandbox_stops.h"

#include <gtest/gtest.h>

#include "db-writer/sandboxes_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::exec;
using testing::SandboxStore;
using testing::scalar;
using testing::text;

TEST_F(SandboxStore, CutoffKeepsOneMarkerPerItemAndSandbox) {
  json first = sandboxes::set_cutoff(db, box, live_stream, "2026-05-01").value();
  // "2026-08" is stored as "2026-08-01"; set_stop deletes the earlier 'ends' row before inserting,
  // so one marker remains.
  json second = sandboxes::set_cutoff(db, box, live_stream, "2026-08").value();
  EXPECT_EQ(second, (json{{"cutoff_month", "2026-08-01"}, {"income_stream_id", live_stream},
                          {"sandbox_session_id", box}}));
  EXPECT_EQ(count("amount_changes", "item_type = 'income' AND kind = 'ends'"), 1);
  // One string checks the stored row: month, label, the one_month and source columns that set_stop
  // never names, and the NULL value read as 'null'.
  EXPECT_EQ(text(db, "SELECT effective_month || label || one_month || source || ifnull(value, 'null') "
                     "FROM amount_changes"),
            "2026-08-01Harvest: income ends0usernull");

  // The other sandbox's marker of the same stream is its own; the live stream stays untouched.
  sandboxes::set_cutoff(db, other_box, live_stream, "2027-01-01").value();
  EXPECT_EQ(count("amount_changes", "kind = 'ends'"), 2);
  // Every marker lands in a sandbox's layer; none in the live one.
  EXPECT_EQ(count("amount_changes", "sandbox_session_id IS NULL"), 0);

  json stop = sandboxes::set_bill_stop(db, box, live_bill, "2026-06-01").value();
  EXPECT_EQ(stop, (json{{"bill_id", live_bill}, {"sandbox_session_id", box}, {"stop_month", "2026-06-01"}}));
  EXPECT_EQ(text(db, "SELECT label FROM amount_changes WHERE item_type = 'bill'"), "Harvest: expense ends");
}

TEST_F(SandboxStore, CutoffOverAnAdjustmentOfTheSameMonthTurnsItIntoTheMarker) {
  // This 'set' row shares item, month and layer with the marker to come, so the insert's ON
  // CONFLICT clause rewrites it.
  exec(db, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, label, "
                       "sandbox_session_id) VALUES ('income', {}, '2026-05-01', 'set', 3500, 'Raise', {})",
                       live_stream, box));
  sandboxes::set_cutoff(db, box, live_stream, "2026-05-01").value();
  EXPECT_EQ(text(db, "SELECT kind || ifnull(value, 'null') || label FROM amount_changes"),
            "endsnullHarvest: income ends");
  // Rewritten, not added beside it.
  EXPECT_EQ(count("amount_changes"), 1);
}

TEST_F(SandboxStore, StopsNeedALiveItemOrOneOfTheSameSandbox) {
  const std::int64_t own = add_stream(box);
  const std::int64_t theirs = add_stream(other_box);
  const std::int64_t theirs_bill = add_bill(other_box);
  EXPECT_TRUE(sandboxes::set_cutoff(db, box, own, "2026-06-01"));
  // Only live items and the sandbox's own pass; 400 names no item. For sandbox 99, in_sandbox
  // checks the sandbox before the item, so the sandbox text comes first even though live_bill
  // exists. "June" fails in normalize_month, before any transaction.
  expect_refused({
      {[&] { return sandboxes::set_cutoff(db, box, theirs, "2026-06-01"); },
       fmt::format("invalid: income_stream {} not found", theirs)},
      {[&] { return sandboxes::set_cutoff(db, box, 400, "2026-06-01"); }, "invalid: income_stream 400 not found"},
      {[&] { return sandboxes::set_bill_stop(db, box, theirs_bill, "2026-06-01"); },
       fmt::format("invalid: bill {} not found", theirs_bill)},
      {[&] { return sandboxes::set_bill_stop(db, box, 400, "2026-06-01"); }, "invalid: bill 400 not found"},
      {[&] { return sandboxes::set_bill_stop(db, 99, live_bill, "2026-06-01"); },
       "invalid: sandbox_session 99 not found"},
      {[&] { return sandboxes::set_cutoff(db, box, live_stream, "June"); }, "invalid: bad month: June"},
  });
}

}  // namespace
}  // namespace tillora
