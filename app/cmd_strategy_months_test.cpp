// A Prune plan carried from month to month on one file, the clock moved a
// month between steps: while a plan stands each card is paid its share, and
// once it is removed (Clear, a mode switch or the deletion of a planned card)
// every bill pays from that month on what a copy of the file that never had a
// plan pays, while the months before keep what the plan paid.
#include "app/cmd_test_db.h"
#include "db-loader/readers.h"
#include "engine/projection.h"
#include "prune/strategy_test_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

// Its own namespace: the folder's test files are compiled together.
namespace tillora::strategy_months {
namespace {

using namespace std::chrono;
using nlohmann::json;
using testing::add_entry;
using testing::insert;

constexpr Month kFirst{2027y, March, 1d};

Month month_at(int offset) {
  return year_month_day{(year_month{kFirst.year(), kFirst.month()} + months{offset}) / 1d};
}

// What every bill pays and every account holds, month by month, as projected
// on the file from `from` for `count` months.
std::map<std::string, std::string> forecast(const std::string& path, Month from, int count) {
  auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
  if (!conn) throw std::runtime_error(conn.error().message);
  const Month last = year_month_day{(year_month{from.year(), from.month()} + months{count - 1}) / 1d};
  auto inputs = load_inputs(*conn, from, {from, last}, std::nullopt);
  if (!inputs) throw std::runtime_error(error_detail(inputs.error()));
  std::map<std::string, std::string> out;
  for (const auto& [month, mp] : run_projection(*inputs, from, last, std::nullopt).months) {
    std::string line;
    for (const auto& [bill, amount] : mp.bills_applied) line += fmt::format("bill {} pays {:.2f}; ", bill, amount);
    for (const auto& [acct, balance] : mp.account_balances) line += fmt::format("account {} {:.2f}; ", acct, balance);
    out[month_key(month)] = line;
  }
  return out;
}

// The months of `all` before `from`.
std::map<std::string, std::string> months_before(const std::map<std::string, std::string>& all, Month from) {
  std::map<std::string, std::string> out(all.begin(), all.lower_bound(month_key(from)));
  return out;
}

// The first month two forecasts differ in, with both lines; empty when they agree.
std::string first_difference(const std::map<std::string, std::string>& planned,
                             const std::map<std::string, std::string>& never) {
  if (planned.size() != never.size()) return fmt::format("{} months against {}", planned.size(), never.size());
  for (auto p = planned.begin(), n = never.begin(); p != planned.end(); ++p, ++n) {
    if (*p != *n) return fmt::format("{}: {}\n  never planned {}: {}", p->first, p->second, n->first, n->second);
  }
  return "";
}

class CarriedPlan : public testing::CommandDbTest {
 protected:
  std::string copy_path = dir.file("never-planned.db");
  std::int64_t payer = insert(db, "accounts", "name, type, current_balance", "'Checking', 'checking', 100000");

  // A call on one file, today being the 10th of the month.
  static json on(const std::string& file, Month month, std::string_view command, const json& args = json::object()) {
    const CommandContext ctx{file, Date{month.year(), month.month(), 10d}};
    Answer a = dispatch(ctx, command, args);
    EXPECT_TRUE(a.ok()) << command << " in " << month_key(month) << ": " << a.message();
    return a.json();
  }

  // The same call on the planned file and its never-planned copy.
  void on_both(Month month, std::string_view command, const json& args) {
    on(path, month, command, args);
    on(copy_path, month, command, args);
  }

  void make_copy() {
    std::filesystem::remove(copy_path);
    testing::exec(db, fmt::format("VACUUM INTO '{}'", copy_path));
  }

  // Each card of the answered plan is paid its share in each month of the
  // file's projection from `month` until its payoff, but in the months the
  // plan names (off_budget) and its payoff month: the first card still owing
  // the budget less the other owing cards' minimums, every other card its
  // minimum. A ticked month is the tick's: the projection leaves it to the
  // balances. Answers the card-months checked.
  int expect_shares_paid(const json& plan, Month month,
                         const std::set<std::pair<std::int64_t, std::string>>& ticked = {}) {
    auto conn = sqlite::Connection::open(path, sqlite::OpenMode::read_only);
    const Month end{2040y, January, 1d};
    auto inputs = load_inputs(*conn, month, {month, end}, std::nullopt);
    if (!inputs) throw std::runtime_error(error_detail(inputs.error()));
    const ProjectionResult after = run_projection(*inputs, month, end, std::nullopt);
    std::set<std::pair<std::int64_t, std::string>> named;
    for (const auto& gap : plan["off_budget"]) {
      for (const auto& m : gap["months"]) named.emplace(gap["acct_id"].get<std::int64_t>(), m.get<std::string>());
    }
    const json& cards = plan["attack_order"];
    const double budget = plan["monthly_budget"].get<double>();
    int checked = 0;
    for (const auto& [m, mp] : after.months) {
      const std::string key = month_key(m);
      auto owing = [&](const json& card) {
        return card["payoff_month"].is_null() || card["payoff_month"].get<std::string>() >= key;
      };
      std::vector<const json*> unpaid;
      for (const auto& card : cards) {
        if (owing(card)) unpaid.push_back(&card);
      }
      if (unpaid.empty()) break;
      double others = 0.0;
      for (std::size_t i = 1; i < unpaid.size(); ++i) others += (*unpaid[i])["min_payment"].get<double>();
      for (std::size_t i = 0; i < unpaid.size(); ++i) {
        const json& card = *unpaid[i];
        const std::int64_t acct = card["acct_id"].get<std::int64_t>();
        if (card["payoff_month"] == key || named.contains({acct, key}) || ticked.contains({acct, key})) continue;
        double paid = 0.0;
        for (const Bill& bill : inputs->bills) {
          if (bill.pay_to_account_id == acct && mp.bills_applied.contains(bill.id)) paid += mp.bills_applied.at(bill.id);
        }
        const double share = i == 0 ? budget - others : card["min_payment"].get<double>();
        EXPECT_NEAR(paid, share, 0.005) << card["name"] << " in " << key;
        ++checked;
      }
    }
    return checked;
  }

  // After a plan is removed in `month`: from the month on the file forecasts
  // what the never-planned copy does, with no row of the system's that the
  // copy lacks; with `history`, the months since the plan was applied keep
  // what they showed before the removal.
  void expect_removed(Month month, const std::optional<std::map<std::string, std::string>>& history) {
    EXPECT_EQ(first_difference(forecast(path, month, 24), forecast(copy_path, month, 24)), "")
        << "removed in " << month_key(month);
    const std::string system_rows = "SELECT COUNT(*) FROM amount_changes WHERE source = 'system'";
    EXPECT_EQ(testing::query_int(path, system_rows), testing::query_int(copy_path, system_rows));
    if (history) {
      EXPECT_EQ(first_difference(months_before(forecast(path, kFirst, 12), month), *history), "")
          << "the months before " << month_key(month);
    }
  }

  // Card A ($3,050 at 20 %, fixed mode, paid by the person's own $255.10 a
  // month from January) and card B; the copy is made, then a plan attacking A
  // with $300 over the minimums is applied in March.
  std::pair<testing::TestCard, testing::TestCard> planned_in_march(double b_balance) {
    auto a = testing::add_card(db, payer, "A", 3050, 0.2, "fixed", 100);
    auto b = testing::add_card(db, payer, "B", b_balance, 0.15, "fixed", 60);
    add_entry(db, a.bill, "2027-01-01", "set", "255.10");
    make_copy();
    apply(kFirst, {a.acct, b.acct}, 300);
    return {a, b};
  }

  json apply(Month month, const std::vector<std::int64_t>& order, double extra) {
    const json minimums = on(path, month, "strategy_preview", {{"body", {{"attack_order", order}}}});
    return on(path, month, "strategy_apply",
              {{"body", {{"attack_order", order}, {"monthly_budget", minimums["monthly_budget"].get<double>() + extra}}}});
  }
};

// Card A in fixed mode, paid by the person's own $255.10 a month from January;
// a plan applied in March and cleared in April. From April A is paid $255.10
// again, as on a copy that never had a plan; March keeps the plan's payment.
TEST_F(CarriedPlan, ClearInTheNextMonthGivesThePersonsPaymentBack) {
  const auto [a, b] = planned_in_march(900);
  const auto history = months_before(forecast(path, kFirst, 12), month_at(1));
  EXPECT_NE(history, months_before(forecast(copy_path, kFirst, 12), month_at(1)));

  on(path, month_at(1), "strategy_clear");
  expect_removed(month_at(1), history);
  const auto april = forecast(path, month_at(1), 6);
  EXPECT_NE(april.at("2027-09-01").find(fmt::format("bill {} pays 255.10", a.bill)), std::string::npos);
}

// The plan applied in March and again in April: April's plan replaces March's
// from April with one entry per change (no month-alone entry beside it), and
// a Clear in May still gives the person's rows back.
TEST_F(CarriedPlan, ApplyingAgainReplacesThePlanFromThatMonthWithOneEntryPerChange) {
  const auto [a, b] = planned_in_march(2900);
  const json again = apply(month_at(1), {a.acct, b.acct}, 300);
  for (const auto& e : again["schedule_entries"]) EXPECT_FALSE(e["one_month"].get<bool>()) << e.dump();
  EXPECT_EQ(count("amount_changes", fmt::format("source = 'prune' AND effective_month = '{}'", month_key(month_at(1)))),
            1);
  EXPECT_GT(expect_shares_paid(again, month_at(1)), 0);

  const auto history = months_before(forecast(path, kFirst, 12), month_at(2));
  on(path, month_at(2), "strategy_clear");
  expect_removed(month_at(2), history);
}

// The plan dropped in April by a confirmed mode switch of the other planned
// card, or by deleting it: the first card is paid the person's own payment again.
TEST_F(CarriedPlan, AModeSwitchOrADeletedCardDropsThePlanAsClearDoes) {
  for (const bool deleting : {false, true}) {
    SCOPED_TRACE(deleting ? "delete" : "mode switch");
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM strategy_config; DELETE FROM bills; "
                      "DELETE FROM accounts WHERE type = 'credit_card'");
    const auto [a, b] = planned_in_march(2900);
    if (deleting) {
      on_both(month_at(1), "delete_account", {{"accountId", b.acct}});
    } else {
      on_both(month_at(1), "cc_set_mode",
              {{"accountId", b.acct}, {"body", {{"mode", "minimum"}, {"confirm_wipe_schedule", true}}}});
    }
    EXPECT_EQ(count("strategy_config"), 0);
    expect_removed(month_at(1), std::nullopt);
  }
}

// The live schedule rows of every bill from `from` on, one line each, ids aside.
std::string rows_from(const std::string& file, Month from) {
  auto conn = sqlite::Connection::open(file, sqlite::OpenMode::read_only);
  if (!conn) throw std::runtime_error(conn.error().message);
  return testing::lines(*conn, fmt::format("SELECT item_id || ' ' || effective_month || ' ' || kind || ' ' || "
                                           "IFNULL(value, '-') || ' ' || source || ' ' || one_month "
                                           "FROM amount_changes WHERE sandbox_session_id IS NULL "
                                           "AND effective_month >= '{}' ORDER BY item_id, effective_month, one_month",
                                           month_key(from)));
}

// A plan applied in March; in a later month a switch of the planned card A to
// each mode. The question counts exactly the rows the confirmed switch
// removes; afterwards the file's rows and forecast from that month on are its
// never-planned copy's after the same switch, and neither file holds a row of
// the system's. The person's own rows stay: B's from July, and A's from
// January, whose later change to $200 reaches every month after the switch.
TEST_F(CarriedPlan, ASwitchInALaterMonthLeavesWhatANeverPlannedCopyHas) {
  struct Case {
    const char* mode;
    std::optional<double> fixed;
    int month;
  } cases[] = {{"minimum", {}, 1}, {"minimum", {}, 3}, {"fixed", 140.0, 1},
               {"fixed", 140.0, 2},  {"full", {}, 1},   {"full", {}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} in {}", c.mode, month_key(month_at(c.month))));
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM strategy_config; DELETE FROM bills; "
                      "DELETE FROM accounts WHERE type = 'credit_card'");
    auto a = testing::add_card(db, payer, "A", 3050, 0.2, "fixed", 100);
    auto b = testing::add_card(db, payer, "B", 2900, 0.15, "fixed", 60);
    const std::int64_t january = add_entry(db, a.bill, "2027-01-01", "set", "255.10");
    add_entry(db, a.bill, month_key(month_at(5)), "set", "180");
    add_entry(db, b.bill, month_key(month_at(4)), "set", "150");
    make_copy();
    apply(kFirst, {a.acct, b.acct}, 300);

    const Month month = month_at(c.month);
    json body = {{"mode", c.mode}};
    if (c.fixed) body["fixed_amount"] = *c.fixed;
    const std::string all_rows = "SELECT COUNT(*) FROM amount_changes";
    const std::string rows_on = fmt::format("{} WHERE effective_month >= '{}'", all_rows, month_key(month));
    const std::int64_t before = testing::query_int(path, rows_on);
    const CommandContext ctx{path, Date{month.year(), month.month(), 10d}};
    Answer asked = dispatch(ctx, "cc_set_mode", {{"accountId", a.acct}, {"body", body}});
    ASSERT_FALSE(asked.ok());
    const std::string detail = testing::code_and_detail(asked.value)["detail"].get<std::string>();
    EXPECT_EQ(testing::query_int(path, rows_on), before) << "nothing goes before it is confirmed";

    body["confirm_wipe_schedule"] = true;
    on_both(month, "cc_set_mode", {{"accountId", a.acct}, {"body", body}});
    EXPECT_NE(detail.find(fmt::format("confirm_required: {} scheduled", before - testing::query_int(path, rows_on))),
              std::string::npos)
        << detail;
    EXPECT_EQ(count("strategy_config"), 0);
    EXPECT_EQ(rows_from(path, month), rows_from(copy_path, month));
    for (const std::string& file : {path, copy_path})
      EXPECT_EQ(testing::query_int(file, all_rows + " WHERE source = 'system'"), 0);
    EXPECT_EQ(first_difference(forecast(path, month, 24), forecast(copy_path, month, 24)), "");

    on_both(month, "update_bill_schedule", {{"entryId", january}, {"body", {{"amount", 200}}}});
    const auto after = forecast(path, month, 6);
    EXPECT_EQ(first_difference(after, forecast(copy_path, month, 6)), "");
    EXPECT_NE(after.at(month_key(month_at(c.month + 1))).find(fmt::format("bill {} pays 200.00", a.bill)),
              std::string::npos);
  }
}

// Generated households: a plan applied in March, then in each of the next
// three months one of Clear, applying again, a confirmed mode switch or the
// deletion of a planned card, a tick of a card's payment, or the person's
// change from next month on. While a plan stands each card is paid its share;
// after every removal the file forecasts what its never-planned copy does.
TEST_F(CarriedPlan, GeneratedHouseholdsCarriedOverThreeMonths) {
  std::uint32_t seed = 69;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % std::uint32_t(n));
  };
  std::map<std::string, int> removals;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    testing::exec(db, "DELETE FROM amount_changes; DELETE FROM event_completions; DELETE FROM strategy_config; "
                      "DELETE FROM bills; DELETE FROM accounts WHERE type = 'credit_card'");
    std::vector<testing::TestCard> cards;
    const int n = 2 + next(2);
    for (int i = 0; i < n; ++i) {
      const bool minimum = next(3) == 0;
      auto c = testing::add_card(db, payer, fmt::format("Card {}", i), 1500 + next(4000),
                                 (10 + next(20)) / 100.0, minimum ? "minimum" : "fixed", minimum ? 0 : 60 + next(120));
      switch (next(5)) {
        case 0: add_entry(db, c.bill, "2027-01-01", "set", fmt::format("{}.{:02}", 150 + next(150), next(100))); break;
        case 1: add_entry(db, c.bill, month_key(month_at(2)), "set", std::to_string(90 + next(100))); break;
        case 2: add_entry(db, c.bill, month_key(month_at(1)), "set", std::to_string(next(50)), "user", 1); break;
        case 3: add_entry(db, c.bill, "2026-06-01", "set", std::to_string(200 + next(80))); break;
        default: break;
      }
      cards.push_back(c);
    }
    make_copy();
    std::vector<std::int64_t> order;
    for (const auto& c : cards) order.push_back(c.acct);
    std::rotate(order.begin(), order.begin() + next(n), order.end());

    json plan = apply(kFirst, order, 50 + next(400));
    EXPECT_GT(expect_shares_paid(plan, kFirst), 0);
    bool planned = true;
    // The plan's shares hold until the person changes a payment of theirs.
    bool as_planned = true;
    Month plan_month = kFirst;  // the balances stand as of the month the plan was made
    std::set<std::pair<std::int64_t, std::string>> ticked;
    std::set<std::int64_t> gone;
    for (int step = 1; step <= 3; ++step) {
      const Month month = month_at(step);
      const auto history = months_before(forecast(path, kFirst, 12), month);
      std::vector<testing::TestCard> left;
      for (const auto& c : cards) {
        if (!gone.contains(c.acct)) left.push_back(c);
      }
      const testing::TestCard& card = left[next(int(left.size()))];
      const int what = next(6);
      const char* names[] = {"clear", "apply again", "mode switch", "delete", "tick", "change from next month"};
      SCOPED_TRACE(fmt::format("{} in {}", names[what], month_key(month)));
      bool removed = false;
      switch (what) {
        case 0:
          if (!planned) continue;
          on(path, month, "strategy_clear");
          removed = true;
          break;
        case 1: {
          std::vector<std::int64_t> again;
          for (const auto& c : left) again.push_back(c.acct);
          plan = apply(month, again, 50 + next(400));
          EXPECT_GT(expect_shares_paid(plan, month), 0);
          planned = as_planned = true;
          plan_month = month;
          break;
        }
        case 2:
          on_both(month, "cc_set_mode",
                  {{"accountId", card.acct},
                   {"body", {{"mode", "fixed"}, {"fixed_amount", 70 + next(90)}, {"confirm_wipe_schedule", true}}}});
          removed = planned;
          break;
        case 3:
          if (left.size() < 2) continue;
          on_both(month, "delete_account", {{"accountId", card.acct}});
          gone.insert(card.acct);
          removed = planned;
          break;
        case 4:
          on_both(month, "mark_complete", {{"eventType", "bill"}, {"eventId", card.bill}, {"month", month_key(month)}});
          // Every other month is still paid the plan's shares.
          ticked.emplace(card.acct, month_key(month));
          if (planned && as_planned) {
            EXPECT_GT(expect_shares_paid(plan, plan_month, ticked), 0);
          }
          break;
        default:
          as_planned = false;
          on_both(month, "create_bill_schedule",
                  {{"body", {{"bill_id", card.bill}, {"effective_month", month_key(month_at(step + 1))},
                             {"amount", 100 + next(100)}}}});
          break;
      }
      if (removed) {
        ++removals[names[what]];
        planned = false;
        // A switch or a deletion changes the card itself in the past months too.
        expect_removed(month, what == 0 ? std::optional(history) : std::nullopt);
      } else if (!planned) {
        EXPECT_EQ(first_difference(forecast(path, month, 24), forecast(copy_path, month, 24)), "");
      }
    }
  }
  // The households reach every way a plan is removed.
  for (const char* how : {"clear", "mode switch", "delete"}) EXPECT_GT(removals[how], 0) << how;
}

}  // namespace
}  // namespace tillora::strategy_months
