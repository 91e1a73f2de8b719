// Test support for the sandbox writers' tests (records, stops, copies): a
// fresh file with two sandboxes and a live stream and bill to stop or copy.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db-writer/bills_test_db.h"
#include "db-writer/sandboxes.h"

namespace tillora::testing {

// A fresh file with two sandboxes (1 and 2), a live stream (1) and a live bill (1).
class SandboxStore : public FreshDbTest {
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
  // A call the writers must refuse, and the text it answers.
  struct Refusal {
    std::function<WriteResult<nlohmann::json>()> call;
    std::string message;
  };
  // Each call refused with its text, and the file as it was before them.
  void expect_refused(std::initializer_list<Refusal> cases) {
    const std::string before = snapshot();
    for (const auto& c : cases) {
      auto r = c.call();
      ASSERT_FALSE(r) << c.message;
      EXPECT_EQ(error_detail(r.error()), c.message);
    }
    EXPECT_EQ(snapshot(), before);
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

}  // namespace tillora::testing
