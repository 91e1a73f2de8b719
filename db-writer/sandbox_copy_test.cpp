#include "db-writer/sandbox_copy.h"

#include <gtest/gtest.h>

#include "db-writer/sandbox_stops.h"
#include "db-writer/sandboxes_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::exec;
using testing::SandboxStore;
using testing::scalar;
using testing::text;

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
