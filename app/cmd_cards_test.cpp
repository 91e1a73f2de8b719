/*
 * Tests run the card and bill-lock commands through the command layer against a test database, and
 * check answers, error text and the rows left behind. The fixture creates a checking account and a
 * credit card and finds the card's payment bill. It also gives helpers that print that bill's
 * schedule and that store an applied plan directly. The tests show four things about a mode
 * switch. It asks first (confirm_required) before removing scheduled changes from this month on.
 * It leaves rows before this month and system rows alone. It drops a plan that names the card.
 * cc_set_mode and update_account do it the same way. Other tests cover ccpif_setup and
 * toggle_bill_lock.
 */
#include <gtest/gtest.h>

#include "app/api_error.h"
#include "app/cmd_test_db.h"
#include "db-writer/stored_month.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::add_entry;
using testing::text;

// Members initialise in declaration order, so this_month exists before next_month, and card exists
// before the query for bill, which needs card's id.
class CardCommands : public testing::CommandDbTest {
 protected:
  const std::string this_month = month_key(local_today());
  const std::string next_month = next_month_key(this_month);
  // Parses the month key as year digits at 0-3 and month digits at 5-6. January steps back a year:
  // a key for 2025-01 gives y=2025, mo=1, and so month_text(2024, 12).
  const std::string last_month = [] {
    // The month before the current one, from the local clock as the commands read it.
    const std::string m = month_key(local_today());
    const int y = std::stoi(m.substr(0, 4));
    const int mo = std::stoi(m.substr(5, 2));
    return month_text(mo == 1 ? y - 1 : y, mo == 1 ? 12 : unsigned(mo - 1));
  }();

  std::int64_t checking = ok("create_account", {{"body", {{"name", "Checking"}}}})["id"].get<std::int64_t>();
  std::int64_t card = ok("create_account", {{"body", {{"name", "Visa"}, {"type", "credit_card"}}}})["id"].get<std::int64_t>();
  // Relies on creating a credit card having made its payment bill; scalar reads a single value
  // from the query.
  std::int64_t bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", card));

  std::string schedule() { return testing::schedule_lines(db, bill); }
  // Writes the strategy_config row directly rather than through strategy_apply, so no prune rows
  // come with it; order is the attack_order text.
  void apply_plan(std::string_view order) {
    testing::exec(db, fmt::format("INSERT INTO strategy_config (id, attack_order, applied_at) VALUES (1, '{}', "
                                  "'2025-01-01')",
                                  order));
  }
};

// Last month's row is before this month and is not counted. This month's and next month's rows
// make the 2 in the question.
TEST_F(CardCommands, SwitchingModeAsksBeforeRemovingScheduledPayments) {
  add_entry(db, bill, last_month, "set", "100", "prune");
  add_entry(db, bill, this_month, "set", "250", "prune");
  add_entry(db, bill, next_month, "set", "90", "statement", 1);
  apply_plan(fmt::format("[{},{}]", checking, card));
  const std::string before = schedule();

  const std::string asked = fmt::format(
      "cc_set_mode: invalid: confirm_required: 2 scheduled payment change(s) will be removed by this mode switch");
  // Absent, the number 1, the string "true" and false all come back as confirm_required rather
  // than as a type error: none of them counts as confirmation.
  for (const json& confirm : {json(nullptr), json(1), json("true"), json(false)}) {
    json body = {{"mode", "minimum"}};
    if (!confirm.is_null()) body["confirm_wipe_schedule"] = confirm;
    Answer a = call("cc_set_mode", {{"accountId", card}, {"body", body}});
    ASSERT_EQ(a.kind, Answer::Kind::api_error) << confirm.dump();
    EXPECT_EQ(testing::code_and_detail(a.value), (json{{"code", "confirm_required"}, {"detail", asked}}));
  }
  // A refused switch writes nothing: schedule, mode (still "full") and the plan naming the card
  // are as before.
  EXPECT_EQ(schedule(), before);
  EXPECT_EQ(text(db, fmt::format("SELECT cc_payment_type FROM accounts WHERE id = {}", card)), "full");
  EXPECT_EQ(count("strategy_config"), 1);

  // Confirmed, the switch removes this month's and next month's rows and drops the plan, because
  // the plan names the card.
  json account = ok("cc_set_mode",
                    {{"accountId", card}, {"body", {{"mode", "minimum"}, {"confirm_wipe_schedule", true}}}});
  EXPECT_EQ(account["cc_payment_type"], "minimum");
  // Last month keeps the plan's payment as its own; nothing of the system's is written.
  EXPECT_EQ(schedule(), fmt::format("{} set 100.0 prune 1\n", last_month));
  EXPECT_EQ(count("strategy_config"), 0);
}

// Rows before this month and the system's own markers are not the switch's
// to remove: no question; the person's return to the usual amount from next
// month is, and it is counted.
TEST_F(CardCommands, TheQuestionCountsWhatTheSwitchRemoves) {
  add_entry(db, bill, last_month, "resume", "NULL");
  add_entry(db, bill, this_month, "resume", "NULL", "system");
  // This plan survives the switches below (count 1 at the end), so it is treated as not naming the
  // card.
  apply_plan("[3,7]");
  json account = ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "minimum"}}}});
  EXPECT_EQ(account["cc_payment_type"], "minimum");
  const std::string kept = fmt::format("{} resume - user 0\n{} resume - system 0\n", last_month, this_month);
  EXPECT_EQ(schedule(), kept);

  // A person's row for next month is removable, so the count in the question is 1.
  add_entry(db, bill, next_month, "resume", "NULL");
  EXPECT_EQ(error("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "full"}}}}),
            "cc_set_mode: invalid: confirm_required: 1 scheduled payment change(s) will be removed by this mode switch");
  ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "full"}, {"confirm_wipe_schedule", true}}}});
  // After confirmation the schedule is back to the two kept rows; only next month's row went.
  EXPECT_EQ(schedule(), kept);
  // A plan that does not name the card, or is no array of ids, stays.
  EXPECT_EQ(count("strategy_config"), 1);
  testing::exec(db, "UPDATE strategy_config SET attack_order = 'not json'");
  ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "minimum"}}}});
  // This array names the card but also holds a string, so it is not read as a list of ids and the
  // plan stays.
  testing::exec(db, fmt::format("UPDATE strategy_config SET attack_order = '[{}, \"x\"]'", card));
  ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "full"}}}});
  EXPECT_EQ(count("strategy_config"), 1);
}

// A switch to the mode the card has, with the amount it has, changes
// nothing: no question, and the person's rows, the plan and the account stay
// as they were, whether or not a plan names the card.
TEST_F(CardCommands, ASwitchToWhatTheCardHasDoesNothing) {
  // No rows exist yet, so setting fixed 300 needs no confirmation.
  ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "fixed"}, {"fixed_amount", 300}}}});
  add_entry(db, bill, next_month, "set", "250");
  // Stamping updated_at lets the comparison below show whether the switch wrote the account row at
  // all.
  const std::string stamp = "UPDATE accounts SET updated_at = '2020-01-01 00:00:00'";
  const std::string account_row = fmt::format(
      "SELECT a.cc_payment_type || ' ' || a.cc_fixed_amount || ' ' || a.updated_at || ' ' || b.default_amount "
      "FROM accounts a JOIN bills b ON b.id = {} WHERE a.id = {}",
      bill, card);
  for (const bool planned : {false, true}) {
    SCOPED_TRACE(planned ? "planned" : "no plan");
    // The second pass adds a plan naming the card and a prune row this month, so a real switch
    // would have two things to remove.
    if (planned) {
      apply_plan(fmt::format("[{}]", card));
      add_entry(db, bill, this_month, "set", "275", "prune");
    }
    testing::exec(db, stamp);
    const std::string before = schedule() + testing::lines(db, account_row);
    // Omitting fixed_amount keeps the stored 300, so both bodies match what the card has.
    for (const json& body : {json{{"mode", "fixed"}, {"fixed_amount", 300}}, json{{"mode", "fixed"}}}) {
      EXPECT_EQ(ok("cc_set_mode", {{"accountId", card}, {"body", body}})["cc_fixed_amount"], 300.0) << body.dump();
      EXPECT_EQ(schedule() + testing::lines(db, account_row), before) << body.dump();
      EXPECT_EQ(count("strategy_config"), planned ? 1 : 0);
    }
    // Another amount is a change: it asks first.
    EXPECT_EQ(call("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "fixed"}, {"fixed_amount", 320}}}}).kind,
              Answer::Kind::api_error);
  }
}

// Modes depend on account type. A missing mode and a non-text mode give the same error. A
// non-revolving account is refused. Each revolving type has its own set of modes.
TEST_F(CardCommands, ModesFollowTheAccountType) {
  const auto savings = ok("create_account", {{"body", {{"name", "S"}, {"type", "savings"}}}})["id"].get<std::int64_t>();
  const auto line = ok("create_account", {{"body", {{"name", "L"}, {"type", "line_of_credit"}}}})["id"].get<std::int64_t>();
  struct Case {
    std::int64_t account;
    json body;
    std::string error;
  } cases[] = {
      {card, {{"fixed_amount", 5}}, "cc_set_mode: mode is required"},
      {card, {{"mode", 3}}, "cc_set_mode: mode is required"},
      {999, {{"mode", "full"}}, "cc_set_mode: invalid: account 999 not found"},
      {savings, {{"mode", "full"}}, fmt::format("cc_set_mode: invalid: account {} is not a revolving account (type: savings)", savings)},
      {line, {{"mode", "minimum"}}, "cc_set_mode: invalid: mode 'minimum' is not valid for a line_of_credit"},
      {card, {{"mode", "interest_only"}}, "cc_set_mode: invalid: mode 'interest_only' is not valid for a credit_card"},
  };
  for (const auto& c : cases) EXPECT_EQ(error("cc_set_mode", {{"accountId", c.account}, {"body", c.body}}), c.error);

  // The fixed amount is stored on the account and also becomes the payment bill's default_amount.
  json fixed = ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "fixed"}, {"fixed_amount", 150}}}});
  EXPECT_EQ(fixed["cc_fixed_amount"], 150.0);
  EXPECT_EQ(testing::number(db, fmt::format("SELECT default_amount FROM bills WHERE id = {}", bill)), 150.0);
  // Without fixed_amount the fixed mode keeps 150.
  json unchanged = ok("cc_set_mode", {{"accountId", card}, {"body", {{"mode", "fixed"}}}});
  EXPECT_EQ(unchanged["cc_fixed_amount"], 150.0);

  // A line of credit reports its mode as loc_payment_type, and the switch makes no payment bill
  // for it.
  json loc = ok("cc_set_mode", {{"accountId", line}, {"body", {{"mode", "fixed"}, {"fixed_amount", 60}}}});
  EXPECT_EQ(loc["loc_payment_type"], "fixed");
  EXPECT_EQ(loc["cc_fixed_amount"], 60.0);
  EXPECT_EQ(count("bills", fmt::format("parent_account_id = {}", line)), 0);  // no bill is made here
}

// A card's mode changes by one path whichever command asks: a card in an
// applied plan switched to pay in full by cc_set_mode or by update_account is
// asked about first, then has its payment bill cleared from this month on and
// the plan dropped with its payments (nothing keeps paying the plan's $450);
// a mode the card does not have is refused by both.
TEST_F(CardCommands, BothModeCommandsSwitchTheSameWay) {
  struct Way {
    const char* command;
    const char* key;
  } ways[] = {{"cc_set_mode", "mode"}, {"update_account", "cc_payment_type"}};
  std::vector<std::string> traces;
  // n makes the account names differ between the two passes, since both passes share one database.
  int n = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.command);
    ++n;
    auto make = [&](std::string_view name, double balance, double fixed) {
      return ok("create_account", {{"body",
                                    {{"name", fmt::format("{} {}", name, n)}, {"type", "credit_card"},
                                     {"current_balance", balance}, {"interest_rate", 0.2},
                                     {"cc_payment_type", "fixed"}, {"cc_fixed_amount", fixed},
                                     {"cc_payment_account_id", checking}}}})["id"]
          .get<std::int64_t>();
    };
    const auto alpha = make("Alpha", 5000, 150), bravo = make("Bravo", 3000, 100);
    const auto alpha_bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", alpha));
    // Applying a plan over both cards with a 600 budget writes the prune rows; the expected trace
    // shows 2 from this month on.
    ok("strategy_apply", {{"body", {{"attack_order", {alpha, bravo}}, {"monthly_budget", 600}}}});
    ASSERT_EQ(count("strategy_config"), 1);
    auto body = [&](std::string_view mode, bool confirm) {
      json b = {{way.key, mode}};
      if (confirm) b["confirm_wipe_schedule"] = true;
      return json{{"accountId", alpha}, {"body", b}};
    };
    std::string trace;
    // An unknown mode is refused even with confirmation, before any question is asked.
    trace += error(way.command, body("weekly", true)) + "\n";
    Answer asked = call(way.command, body("full", false));
    trace += testing::code_and_detail(asked.value).dump() + "\n";
    // Taken after the unconfirmed call, so it shows the refusal kept the plan and its rows.
    trace += fmt::format("plans {} prune rows {}\n", count("strategy_config"),
                         count("amount_changes", fmt::format("source = 'prune' AND effective_month >= '{}'", this_month)));
    EXPECT_EQ(ok(way.command, body("full", true))["cc_payment_type"], "full");
    trace += fmt::format("plans {} prune rows {}\n", count("strategy_config"),
                         count("amount_changes", fmt::format("source = 'prune' AND effective_month >= '{}'", this_month)));
    trace += testing::schedule_lines(db, alpha_bill);
    // The command's and the key's names aside, the two ways read the same.
    for (const std::string& word : {std::string(way.command), fmt::format("{} '", way.key)}) {
      const std::string star = word.ends_with("'") ? "* '" : "*";
      for (auto at = trace.find(word); at != std::string::npos; at = trace.find(word)) trace.replace(at, word.size(), star);
    }
    traces.push_back(trace);
  }
  EXPECT_EQ(traces[0], traces[1]);
  // No schedule lines follow the last count, so Alpha's bill is left with nothing scheduled.
  EXPECT_EQ(traces[0],
            fmt::format("*: invalid: * 'weekly' is not valid for a credit_card\n"
                        "{{\"code\":\"confirm_required\",\"detail\":\"*: invalid: confirm_required: 2 scheduled payment "
                        "change(s) will be removed by this mode switch\"}}\n"
                        "plans 1 prune rows 2\n"
                        "plans 0 prune rows 0\n"));
}

// Deleting a card of the applied plan drops the plan as its mode switch does,
// its payments with it: the other card keeps no "Cascade: ... paid off"
// payment for a card that is gone.
TEST_F(CardCommands, DeletingAPlannedCardDropsThePlan) {
  auto make = [&](std::string_view name, double balance, double fixed) {
    return ok("create_account", {{"body",
                                  {{"name", name}, {"type", "credit_card"}, {"current_balance", balance},
                                   {"interest_rate", 0.2}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", fixed},
                                   {"cc_payment_account_id", checking}}}})["id"]
        .get<std::int64_t>();
  };
  // Alpha's balance of 500 is small enough for the plan to write "Cascade: Alpha" rows; the
  // assertion below makes sure they exist before the delete.
  const auto alpha = make("Alpha", 500, 150), bravo = make("Bravo", 3000, 100);
  ok("strategy_apply", {{"body", {{"attack_order", {alpha, bravo}}, {"monthly_budget", 600}}}});
  ASSERT_GT(count("amount_changes", "label LIKE 'Cascade: Alpha%'"), 0);
  // A plan naming neither stays through another account's delete.
  const auto other = make("Other", 100, 50);
  EXPECT_TRUE(ok("delete_account", {{"accountId", other}}).is_null());
  EXPECT_EQ(count("strategy_config"), 1);

  EXPECT_TRUE(ok("delete_account", {{"accountId", alpha}}).is_null());
  EXPECT_EQ(count("strategy_config"), 0);
  EXPECT_EQ(count("amount_changes", "source = 'prune'"), 0);
  EXPECT_EQ(count("accounts", fmt::format("id = {}", bravo)), 1);
}

// Each case's setup stays in place for the cases after it, so they build up. The value 2 in
// cc_is_autopay passes the enabled check and reaches the payment-account check.
TEST_F(CardCommands, CcpifSetupKeepsOneLiveBillIntoTheCard) {
  struct Case {
    std::int64_t account;
    const char* setup;
    std::string error;
  } cases[] = {
      {999, "", "ccpif_setup: invalid: account 999 not found"},
      {checking, "", "ccpif_setup: invalid: Account is not a credit card"},
      {card, "", "ccpif_setup: invalid: CCPIF not enabled on this account"},
      {card, "cc_is_autopay = 2", "ccpif_setup: invalid: Payment account must be set before CCPIF setup"},
  };
  for (const auto& c : cases) {
    if (*c.setup) testing::exec(db, fmt::format("UPDATE accounts SET {} WHERE id = {}", c.setup, c.account));
    EXPECT_EQ(error("ccpif_setup", {{"accountId", c.account}, {"body", nullptr}}), c.error);
  }

  testing::exec(db, fmt::format("UPDATE accounts SET cc_payment_account_id = {} WHERE id = {}", checking, card));
  testing::insert(db, "bills", "label, default_amount, start_month, auto_source_account_id, is_auto_generated",
                  fmt::format("'Auto', 30, '2025-01-01', {}, 1", card));
  json answer = ok("ccpif_setup", {{"accountId", card}, {"body", {{"unpaid_statement", 5}}}});
  EXPECT_EQ(answer, (json{{"message", "Created 1 CCPIF payment bill(s)"}, {"bill_ids", {bill}}}));
  EXPECT_EQ(count("bills", "is_auto_generated = 1"), 0);
}

// A bill created unlocked toggles to locked and back. A stored 2 counts as locked and toggles to
// false. An unknown id is refused.
TEST_F(CardCommands, ToggleBillLockFlipsAnyBill) {
  EXPECT_EQ(ok("toggle_bill_lock", {{"billId", bill}}), (json{{"bill_id", bill}, {"is_locked", true}}));
  EXPECT_EQ(ok("toggle_bill_lock", {{"billId", bill}}), (json{{"bill_id", bill}, {"is_locked", false}}));
  testing::exec(db, fmt::format("UPDATE bills SET is_locked = 2 WHERE id = {}", bill));
  EXPECT_EQ(ok("toggle_bill_lock", {{"billId", bill}})["is_locked"], false);
  EXPECT_EQ(error("toggle_bill_lock", {{"billId", 999}}), "toggle_bill_lock: invalid: bill 999 not found");
}

}  // namespace
}  // namespace tillora
