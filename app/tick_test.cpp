// A ticked card or credit-line payment keeps what it paid: the tick writes
// the month's figure with the completion, and no later action but the untick
// moves it. Each case ticks one kind of payment in the current or the
// previous month, runs one later action, and reads the month's checklist row,
// the kept row and (for the current month) the forecast.
#include "app/cmd_test_db.h"
#include "app/command_test_support.h"
#include "db-writer/stored_month.h"

#include <gmock/gmock.h>

#include <functional>

namespace tillora::tick_test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

std::string last_month_key() {
  const Month now = first_of_month(local_today());
  const auto last = std::chrono::year_month{now.year(), now.month()} - std::chrono::months{1};
  return month_key(Month{last / std::chrono::day{1}});
}

struct Kind {
  const char* name;
  json account;  // create_account's body, without its payer
};

const Kind kKinds[] = {
    {"minimum card", {{"type", "credit_card"}, {"cc_payment_type", "minimum"}, {"interest_rate", 0.24}}},
    {"fixed card", {{"type", "credit_card"}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 150}}},
    {"pay-in-full card", {{"type", "credit_card"}, {"cc_payment_type", "full"}}},
    {"interest-only line",
     {{"type", "line_of_credit"}, {"loc_payment_type", "interest_only"}, {"interest_rate", 0.12}}},
};

json okay(std::string_view command, const json& args = json::object()) {
  Answer a = dispatch(command, args);
  EXPECT_TRUE(a.ok()) << command << ": " << a.message();
  return a.json();
}
std::string refused(std::string_view command, const json& args) {
  Answer a = dispatch(command, args);
  EXPECT_FALSE(a.ok()) << command << " answered " << a.value.dump();
  return a.message();
}

// The payment a case ticks.
struct Payment {
  std::int64_t account = 0;
  std::int64_t bill = 0;
  std::string now = testing::this_month_key();
  std::string next = next_month_key(now);
};

class Ticks : public testing::CommandDbTest {
 protected:
  std::int64_t checking =
      ok("create_account", {{"body", {{"name", "Chk"}, {"type", "checking"}, {"current_balance", 20000}}}})["id"];
  Payment p;
  std::int64_t& account = p.account;
  std::int64_t& bill = p.bill;
  const std::string& now = p.now;

  void open(const Kind& kind, double owed = 3000) {
    json body = kind.account;
    body["name"] = kind.name;
    body["current_balance"] = owed;
    body["cc_payment_account_id"] = checking;
    account = ok("create_account", {{"body", body}})["id"];
    bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", account));
    ok("update_bill", {{"billId", bill}, {"body", {{"pay_from_account_id", checking}, {"start_month", last_month_key()}}}});
  }

  json row(const std::string& month) {
    const json checklist = ok("this_month", {{"month", month}});
    for (const json& b : checklist["bills"])
      if (b["id"] == bill) return b;
    ADD_FAILURE() << "no row for bill " << bill << " in " << checklist.dump();
    return json::object();
  }
  std::optional<double> projected(const std::string& month) {
    const json forecast = ok("project", {{"req", {{"start_month", month}, {"end_month", next_month_key(month)}}}});
    for (const json& m : forecast["months"]) {
      if (m["month"] != month) continue;
      auto it = m["bills_applied"].find(std::to_string(bill));
      if (it != m["bills_applied"].end()) return it->get<double>();
    }
    return std::nullopt;
  }
  json tick(const std::string& month) {
    return call("mark_complete", {{"eventType", "bill"}, {"eventId", bill}, {"month", month}}).json();
  }
  void untick(const std::string& month) {
    ok("mark_incomplete", {{"eventType", "bill"}, {"eventId", bill}, {"month", month}});
  }
  // The month's kept rows, as "source value label".
  std::string kept(const std::string& month) {
    return testing::text(db, fmt::format("SELECT COALESCE(GROUP_CONCAT(source || ' ' || value || ' ' || COALESCE(label, '')), '') "
                                         "FROM amount_changes WHERE item_id = {} AND effective_month = '{}' "
                                         "AND one_month = 1",
                                         bill, month));
  }
  void check(const Kind& kind, const std::string& month, const struct Later& later);
  std::int64_t ticked(const std::string& month) {
    return count("event_completions", fmt::format("event_type = 'bill' AND event_id = {} AND month = '{}'", bill, month));
  }
};

struct Later {
  const char* name;
  std::function<void(const Payment&, const std::string& month, const sqlite::Connection& db)> run;
};

const Later kLater[] = {
    {"a balance update", [](const Payment& t, const std::string&, const sqlite::Connection&) {
       okay("update_balance", {{"accountId", t.account}, {"body", {{"current_balance", 9000}}}});
     }},
    {"the statement window marked paid, with new amounts", [](const Payment& t, const std::string&, const sqlite::Connection&) {
       // Only a card paid in full has a statement window; the others refuse it.
       if (dispatch("set_statement_window", {{"accountId", t.account},
                                                {"body", {{"paid_this_month", true}, {"m1_amount", 150}, {"m2_amount", 50}}}})
               .ok())
         return;
       okay("update_balance", {{"accountId", t.account}, {"body", {{"current_balance", 150}}}});
     }},
    {"a mode switch, confirmed", [](const Payment& t, const std::string&, const sqlite::Connection&) {
       okay("cc_set_mode", {{"accountId", t.account},
                            {"body", {{"mode", "fixed"}, {"fixed_amount", 120}, {"confirm_wipe_schedule", true}}}});
     }},
    {"a mode switch whose question is not answered", [](const Payment& t, const std::string&, const sqlite::Connection&) {
       okay("create_bill_schedule", {{"body", {{"bill_id", t.bill}, {"effective_month", t.next}, {"amount", 61}}}});
       // One change of the person's is named; the tick's amount is none of theirs.
       EXPECT_THAT(refused("cc_set_mode", {{"accountId", t.account}, {"body", {{"mode", "fixed"}, {"fixed_amount", 120}}}}),
                   HasSubstr("1 scheduled payment change(s)"));
     }},
    {"a Prune plan applied, then cleared", [](const Payment& t, const std::string& month, const sqlite::Connection& db) {
       const Answer applied = dispatch("strategy_apply", {{"body", {{"attack_order", {t.account}}, {"monthly_budget", 600}}}});
       if (applied.ok() && month == t.now) {
         EXPECT_THAT(applied.value.dump(), Not(HasSubstr("set_by_you")));
         EXPECT_THAT(applied.value.dump(), HasSubstr("already_paid")) << applied.value.dump();
       }
       okay("strategy_clear");
     }},
    {"schedule edits of other months", [](const Payment& t, const std::string& month, const sqlite::Connection& db) {
       okay("set_month_override", {{"body", {{"bill_id", t.bill}, {"effective_month", next_month_key(month)}, {"amount", 33}}}});
       okay("create_bill_schedule", {{"body", {{"bill_id", t.bill}, {"effective_month", month}, {"amount", 44},
                                               {"replace_month_override", true}}}});
       // The ticked month's own amount and its row are the untick's alone.
       EXPECT_THAT(refused("set_month_override", {{"body", {{"bill_id", t.bill}, {"effective_month", month}, {"amount", 5}}}}),
                   HasSubstr("ticked off"));
       const std::int64_t id = testing::scalar(db, fmt::format("SELECT COALESCE(MAX(id), 0) FROM amount_changes WHERE source = 'tick' AND item_id = {}", t.bill));
       EXPECT_THAT(refused("delete_bill_schedule", {{"entryId", id}}), HasSubstr("ticked off"));
     }},
};

// One case: a fresh payment of the kind, ticked in the month, then the later
// action, then the untick. A failed ASSERT ends the case only.
void Ticks::check(const Kind& kind, const std::string& month, const Later& later) {
  SCOPED_TRACE(fmt::format("{}, {}, then {}", kind.name, month == now ? "this month" : "last month", later.name));
  open(kind);
  const json before = row(month);
  const double shown = before["display_amount"];
  ASSERT_GT(shown, 0.0);
  ASSERT_TRUE(tick(month).is_object());
  EXPECT_EQ(kept(month), fmt::format("tick {} Paid when ticked", json(shown).dump()));

  later.run(p, month, db);

  const json after = row(month);
  EXPECT_EQ(after["completed"], true);
  EXPECT_EQ(after["amount_kept"], true);
  EXPECT_EQ(after["display_amount"], shown);
  EXPECT_EQ(kept(month), fmt::format("tick {} Paid when ticked", json(shown).dump()));
  // Ticked off: the forecast pays it no second time.
  if (month == now) EXPECT_EQ(projected(month), std::nullopt);

  // The untick takes the figure with it: the month pays what the card now asks.
  untick(month);
  EXPECT_EQ(ticked(month), 0);
  EXPECT_THAT(kept(month), Not(HasSubstr("tick")));
  const json open_again = row(month);
  EXPECT_EQ(open_again["completed"], false);
  if (month == now) EXPECT_EQ(projected(month), open_again["display_amount"].get<double>());
}

TEST_F(Ticks, ATickedPaymentKeepsWhatItPaidThroughEveryLaterAction) {
  for (const Kind& kind : kKinds)
    for (const std::string month : {now, last_month_key()})
      for (const Later& later : kLater) {
        check(kind, month, later);
        ok("strategy_clear");
        ok("delete_account", {{"accountId", account}});
      }
}

// The card tile's "Already paid" is month 1's tick: set, it keeps month 1's
// amount as the tick's (the one typed, else the one shown); cleared, it
// takes the tick's amount away with the tick; a month already ticked keeps
// its figure whatever the window writes.
TEST_F(Ticks, TheStatementWindowTicksAndUnticksAsTheChecklistDoes) {
  open(kKinds[2], 600);
  const std::string next = p.next;
  auto window = [&](const json& body) { ok("set_statement_window", {{"accountId", account}, {"body", body}}); };

  window({{"paid_this_month", true}, {"m1_amount", 600}});
  EXPECT_EQ(ticked(now), 1);
  EXPECT_EQ(kept(now), "tick 600.0 Paid when ticked");
  window({{"paid_this_month", true}, {"m1_amount", 150}, {"m2_amount", 50}});
  EXPECT_EQ(kept(now), "tick 600.0 Paid when ticked");
  EXPECT_EQ(ok("get_statement_window", {{"accountId", account}})["m1_amount"], 600.0);

  // Next month ticked early: the window's amount for it does not replace what the tick kept.
  ASSERT_TRUE(tick(next).is_object());
  const std::string next_kept = kept(next);
  EXPECT_THAT(next_kept, HasSubstr("tick 50.0"));
  window({{"paid_this_month", true}, {"m2_amount", 70}});
  EXPECT_EQ(kept(next), next_kept);

  window({{"paid_this_month", false}, {"m1_amount", 300}});
  EXPECT_EQ(ticked(now), 0);
  EXPECT_EQ(kept(now), "statement 300.0 ");
  // Ticked again from the tile with no amount typed: what the row shows.
  window({{"paid_this_month", true}});
  EXPECT_EQ(kept(now), "tick 300.0 Paid when ticked");
  EXPECT_EQ(row(now)["display_amount"], 300.0);
}

}  // namespace
}  // namespace tillora::tick_test
