/*
 * Tests duplicate_sandbox on the SandboxStore fixture, whose source sandbox box is session 1 and
 * sits beside other_box and one live stream and bill. The tests cover an empty source, amount
 * changes that move onto the copies of the source's own items while a live item's change keeps its
 * id, and the ticks, spending and monthly overrides that follow their item's copy. Each test also
 * checks that the source keeps its own rows.
 */
#include "db-writer/sandbox_copy.h"

#include <gtest/gtest.h>

#include "db-writer/sandbox_stops.h"
#include "db-writer/sandboxes_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::exec;
using testing::insert;
using testing::SandboxStore;
using testing::scalar;
using testing::text;

// With an empty source, the only new row is the session itself: sessions go from 2 to 3, the live
// stream and bill stay single, and no amount changes appear.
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

  // A missing source fails with not_found and leaves the session count at 3, so no new session row
  // is kept.
  EXPECT_EQ(error_detail(sandboxes::duplicate_sandbox(db, 99, in).error()), "invalid: sandbox_session 99 not found");
  EXPECT_EQ(count("sandbox_sessions"), 3);
}

TEST_F(SandboxStore, DuplicateCarriesChangesOntoTheCopiesOfTheSourcesOwnItems) {
  exec(db, "UPDATE sandbox_sessions SET notes = 'source notes', color = '#000000' WHERE id = 1");
  const std::int64_t stream = add_stream(box);
  const std::int64_t bill = add_bill(box);
  // Sets raise_month and escalation_rate so the copy check covers stored columns beyond the ones
  // the add helper sets.
  exec(db, fmt::format("UPDATE income_streams SET raise_month = 4, escalation_rate = 0.05 WHERE id = {}", stream));
  // This change points at the live stream, so its copy must keep the live_stream id.
  sandboxes::set_cutoff(db, box, live_stream, "2026-06-01").value();  // a live item
  // This change points at the source's own bill, so its copy must point at bill_copy.
  sandboxes::set_bill_stop(db, box, bill, "2027-01-01").value();       // an own item
  exec(db, fmt::format("INSERT INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month, "
                       "source, label, sandbox_session_id) VALUES ('income', {}, '2026-09-01', 'percent', 10, 1, "
                       "'system', 'bump', {})",
                       stream, box));
  // A change held by another sandbox stays with it.
  sandboxes::set_cutoff(db, other_box, live_stream, "2028-01-01").value();

  // The input's notes and color are nullopt, so the copy has nulls even though the source has
  // notes and a color.
  json copy = sandboxes::duplicate_sandbox(db, box, {"Copy", std::nullopt, 0, std::nullopt}).value();
  const std::int64_t id = copy["id"];
  EXPECT_TRUE(copy["notes"].is_null());
  EXPECT_TRUE(copy["color"].is_null());

  const std::int64_t stream_copy =
      scalar(db, fmt::format("SELECT id FROM income_streams WHERE sandbox_session_id = {}", id));
  const std::int64_t bill_copy = scalar(db, fmt::format("SELECT id FROM bills WHERE sandbox_session_id = {}", id));
  EXPECT_NE(stream_copy, stream);
  EXPECT_NE(bill_copy, bill);
  // The concatenation reads as label "Rental income", amount 900.0, start month 2026-03-01, raise
  // month 4 and rate 0.05.
  EXPECT_EQ(text(db, fmt::format("SELECT label || amount || start_month || raise_month || escalation_rate "
                                 "FROM income_streams WHERE id = {}",
                                 stream_copy)),
            "Rental income900.02026-03-0140.05");
  // Ordering by item_type and then effective_month puts the bill stop first, then the live cutoff
  // (2026-06) and then the bump (2026-09). ifnull shows '-' for the valueless "ends" changes.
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
  // Deleting the source's stream and bill leaves all 3 of the copy's changes, since they point at
  // the copies or at the live stream.
  EXPECT_EQ(count("amount_changes", fmt::format("sandbox_session_id = {}", id)), 3);
}

// What hangs off the source's own items by id rather than by layer: the ticks
// of its bills, streams, paychecks and one-time items, a bill's spending and
// its seasonal amounts. Each goes with its item's copy; the source keeps its
// own. January 2026 has five Fridays, so a weekly stream has a fifth paycheck.
TEST_F(SandboxStore, DuplicateCarriesTicksSpendingAndSeasonalAmountsOntoTheCopies) {
  auto weekly = stream_input();
  weekly.frequency = "weekly";
  // A weekly stream gets paycheck ticks, and January 2026 gives it a fifth one.
  const std::int64_t stream = sandboxes::insert_stream(db, box, weekly).value()["id"];
  const std::int64_t bill = add_bill(box);
  const std::int64_t trip = insert(db, "one_time_expenses", "label, amount, planned_month, sandbox_session_id",
                                   fmt::format("'Trip', 400, '2026-05-01', {}", box));
  // '{1}1' and '{1}5' write the stream id followed by the paycheck number. For example, stream 3
  // gives 31 and 35, which owned_rows matches by event_id / 10.
  exec(db, fmt::format("INSERT INTO event_completions (event_type, event_id, month) VALUES "
                       "('bill', {0}, '2026-03-01'), ('paycheck', {1}1, '2026-01-01'), "
                       "('paycheck', {1}5, '2026-01-01'), ('income', {1}, '2026-02-01'), "
                       "('one_time_expense', {2}, '2026-05-01'), "
                       // the live bill's tick stays the live bill's
                       "('bill', {3}, '2026-03-01');"
                       "INSERT INTO spending_entries (bill_id, month, amount, label) VALUES "
                       "({0}, '2026-03-01', 42.5, 'groceries'), ({0}, '2026-04-01', 7, NULL);"
                       "INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES ({0}, 12, 300)",
                       bill, stream, trip, live_bill));
  // Builds one string from the ticks, spending and overrides of the given stream, bill and trip
  // ids, so the source and the copy compare by the same text.
  auto owned_rows = [&](std::int64_t s, std::int64_t b, std::int64_t t) {
    return text(db, fmt::format(
                        "SELECT (SELECT group_concat(event_type || ':' || event_id || ':' || month, ' ; ') FROM "
                        "(SELECT * FROM event_completions WHERE (event_type = 'bill' AND event_id = {1}) OR "
                        "(event_type = 'income' AND event_id = {0}) OR (event_type = 'paycheck' AND event_id / 10 = {0}) "
                        "OR (event_type = 'one_time_expense' AND event_id = {2}) ORDER BY event_type, event_id)) || ' | ' || "
                        "(SELECT group_concat(month || ':' || amount || ':' || ifnull(label, '-'), ' ; ') FROM "
                        "(SELECT * FROM spending_entries WHERE bill_id = {1} ORDER BY month)) || ' | ' || "
                        "(SELECT group_concat(month_number || ':' || amount) FROM monthly_overrides WHERE bill_id = {1})",
                        s, b, t));
  };
  // The spending amount 7 reads back as 7.0.
  auto expected = [](std::int64_t s, std::int64_t b, std::int64_t t) {
    return fmt::format("bill:{1}:2026-03-01 ; income:{0}:2026-02-01 ; one_time_expense:{2}:2026-05-01 ; "
                       "paycheck:{0}1:2026-01-01 ; paycheck:{0}5:2026-01-01 | "
                       "2026-03-01:42.5:groceries ; 2026-04-01:7.0:- | 12:300.0",
                       s, b, t);
  };
  const std::string source_before = owned_rows(stream, bill, trip);
  ASSERT_EQ(source_before, expected(stream, bill, trip));
  const std::int64_t ticks_before = count("event_completions");

  const std::int64_t id = sandboxes::duplicate_sandbox(db, box, {"Copy", std::nullopt, 0, std::nullopt}).value()["id"];
  // Expects exactly one row per table in the new sandbox.
  auto copy_of = [&](std::string_view table) {
    return scalar(db, fmt::format("SELECT id FROM {} WHERE sandbox_session_id = {}", table, id));
  };
  const std::int64_t stream_copy = copy_of("income_streams"), bill_copy = copy_of("bills"),
                     trip_copy = copy_of("one_time_expenses");
  EXPECT_EQ(owned_rows(stream_copy, bill_copy, trip_copy), expected(stream_copy, bill_copy, trip_copy));
  EXPECT_EQ(owned_rows(stream, bill, trip), source_before);
  // Only the five ticks of the source's own items (bill, income, two paychecks, trip) are copied,
  // so the count grows by 5.
  EXPECT_EQ(count("event_completions"), ticks_before + 5) << "the live bill's tick is not copied";
}

}  // namespace
}  // namespace tillora
