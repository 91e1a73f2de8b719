// The ranges the page's fields hold, held again by every command that takes
// the key: each route refuses what the page refuses, with the rule, the
// field and the bounds as data, and stores nothing.
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"
#include "app/request_json.h"
#include "app/value_bounds.h"

#include <string>

namespace tillora {
namespace {

using nlohmann::json;

// Builds one record of each kind through the commands at construction, in member declaration
// order, which C++ follows for initializers. stream must come before adjustment, and sandbox
// before sandbox_stream, since each later one reads the earlier id.
class NumberBounds : public testing::CommandDbTest {
 protected:
  // Reads the new row's id from the answer's "id" field.
  std::int64_t create_id(std::string_view command, const json& args) {
    return ok(command, args)["id"].get<std::int64_t>();
  }
  const std::int64_t checking = create_id("create_account", {{"body", {{"name", "Checking"}}}});
  const std::int64_t card =
      create_id("create_account", {{"body", {{"name", "Visa"}, {"type", "credit_card"}, {"credit_limit", 5000}}}});
  const std::int64_t bill =
      create_id("create_bill", {{"body", {{"label", "Rent"}, {"default_amount", 1200}, {"start_month", "2026-01"}}}});
  const std::int64_t stream = create_id(
      "create_income_stream",
      {{"body", {{"scenario_id", 1}, {"label", "Salary"}, {"amount", 3000}, {"start_month", "2026-01"}}}});
  const std::int64_t adjustment = create_id(
      "create_income_adjustment",
      {{"body", {{"income_stream_id", stream}, {"effective_month", "2026-06"}, {"new_amount", 3200}}}});
  const std::int64_t sandbox = create_id("create_sandbox", {{"body", {{"label", "What if"}}}});
  const std::int64_t sandbox_stream = create_id(
      "create_sandbox_stream",
      {{"sandboxId", sandbox}, {"body", {{"label", "Lodger"}, {"amount", 700}, {"start_month", "2026-03"}}}});
  // The entry sits in 2026-05 and the adjustment in 2026-06, while args_of creates entries in
  // 2026-08 and adjustments and month amounts in 2026-09, months other than theirs.
  const std::int64_t entry = create_id(
      "create_bill_schedule", {{"body", {{"bill_id", bill}, {"effective_month", "2026-05"}, {"amount", 1300}}}});
  const std::int64_t one_time_income = create_id(
      "create_one_time_income", {{"body", {{"label", "Bonus"}, {"amount", 500}, {"planned_month", "2026-04"}}}});
  const std::int64_t one_time_expense = create_id(
      "create_one_time_expense", {{"body", {{"label", "Roof"}, {"amount", 900}, {"planned_month", "2026-04"}}}});

  // Every stored row a refusal could have touched.
  std::string stored() {
    // Concatenates every id with its checked numbers, plus the row counts of the tables a refused
    // create could add to, into one string that is compared before and after the refusals. ifnull
    // is needed because SQLite's || with a NULL gives NULL and group_concat skips a NULL, so a row
    // with an empty rate would otherwise vanish from the string.
    return testing::text(
        db,
        "SELECT (SELECT group_concat(id || ifnull(interest_rate, '-') || ifnull(credit_limit, '-'), ';') FROM accounts)"
        " || '|' || (SELECT group_concat(id || default_amount || ifnull(escalation_rate, '-') || "
        "ifnull(loan_annual_rate, '-') || ifnull(loan_term_months, '-') || ifnull(loan_original_principal, '-'), ';') "
        "FROM bills) || '|' || (SELECT group_concat(id || amount || ifnull(escalation_rate, '-'), ';') FROM "
        "income_streams) || '|' || (SELECT group_concat(id || ifnull(value, '-'), ';') FROM amount_changes) || '|' || "
        "(SELECT COUNT(*) FROM spending_entries) || (SELECT COUNT(*) FROM monthly_overrides) || "
        "(SELECT COUNT(*) FROM strategy_config) || '|' || (SELECT group_concat(id || amount, ';') FROM "
        "one_time_income) || '|' || (SELECT group_concat(id || amount, ';') FROM one_time_expenses)");
  }

  // The arguments of `command` with `key` set to `value` in its body.
  json args_of(std::string_view command, const std::string& key, const json& value) {
    // Copies the base body and sets the tested key on it. The key is added beside the fields the
    // command needs, or replaces one of them, as amount does on the one-time creates.
    auto body = [&](json b) {
      b[key] = value;
      return b;
    };
    // These are the fields a create needs besides the tested key. The updates get an empty body,
    // so only the tested key changes.
    const json new_bill = {{"label", "X"}, {"default_amount", 5}, {"start_month", "2026-01"}};
    const json new_stream = {{"scenario_id", 1}, {"label", "X"}, {"amount", 5}, {"start_month", "2026-01"}};
    if (command == "create_account") return {{"body", body({{"name", "A"}})}};
    // update_account and set_statement_window both work on the credit card account.
    if (command == "update_account") return {{"accountId", card}, {"body", body(json::object())}};
    if (command == "create_bill") return {{"body", body(new_bill)}};
    if (command == "update_bill") return {{"billId", bill}, {"body", body(json::object())}};
    if (command == "create_income_stream") return {{"body", body(new_stream)}};
    if (command == "update_income_stream") return {{"streamId", stream}, {"body", body(json::object())}};
    if (command == "create_sandbox_stream")
      return {{"sandboxId", sandbox}, {"body", body({{"label", "X"}, {"amount", 5}, {"start_month", "2026-01"}})}};
    if (command == "update_sandbox_stream")
      return {{"sandboxId", sandbox}, {"streamId", sandbox_stream}, {"body", body(json::object())}};
    if (command == "create_income_adjustment")
      return {{"body", body({{"income_stream_id", stream}, {"effective_month", "2026-09"}})}};
    if (command == "update_income_adjustment") return {{"adjId", adjustment}, {"body", body(json::object())}};
    if (command == "create_bill_schedule")
      return {{"body", body({{"bill_id", bill}, {"effective_month", "2026-08"}})}};
    if (command == "update_bill_schedule") return {{"entryId", entry}, {"body", body(json::object())}};
    if (command == "set_month_override")
      return {{"body", body({{"bill_id", bill}, {"effective_month", "2026-09"}})}};
    if (command == "upsert_bill_override")
      return {{"billId", bill}, {"monthNumber", 3}, {"body", body(json::object())}};
    if (command == "create_spending") return {{"billId", bill}, {"body", body({{"month", "2026-03"}})}};
    const json new_one_time = {{"label", "X"}, {"amount", 5}, {"planned_month", "2026-01"}};
    if (command == "create_one_time_income" || command == "create_one_time_expense")
      return {{"body", body(new_one_time)}};
    if (command == "update_one_time_income") return {{"itemId", one_time_income}, {"body", body(json::object())}};
    if (command == "update_one_time_expense") return {{"itemId", one_time_expense}, {"body", body(json::object())}};
    if (command == "set_statement_window") return {{"accountId", card}, {"body", body(json::object())}};
    // The attack order names the card, the fixture's only credit card account.
    if (command == "strategy_apply") return {{"body", body({{"attack_order", {card}}})}};
    // An unknown command fails the test but still returns an object, so the caller goes on and its
    // refusal check reports with the command in its trace.
    ADD_FAILURE() << "no arguments for " << command;
    return json::object();
  }
};

// Builds the refusal data a row expects. low and high appear only when given, so a negative rule
// compares equal only to an answer with no bounds at all.
json rule(const char* rule, const std::string& field, std::optional<std::int64_t> low = std::nullopt,
          std::optional<std::int64_t> high = std::nullopt) {
  json out = {{"rule", rule}, {"field", field}};
  if (low) out["low"] = *low;
  if (high) out["high"] = *high;
  return out;
}

// Keeps only those four keys of the answer, so the comparison ignores code, detail and message,
// and a missing key shows as absent rather than as null.
json rule_of(const Answer& a) {
  json out = json::object();
  for (const char* key : {"rule", "field", "low", "high"})
    if (a.value.contains(key)) out[key] = a.value[key];
  return out;
}

TEST_F(NumberBounds, EveryRouteRefusesWhatThePageRefuses) {
  // The amount bound, 10^12, which is also the upper end of the loan term's range.
  constexpr std::int64_t kBound = 1'000'000'000'000;
  struct Row {
    std::vector<const char*> commands;
    std::string key;
    std::vector<json> values;
    json want;
  };
  const std::vector<const char*> rate_routes_of_bills = {"create_bill", "update_bill"};
  // Every command of a row gets every value of that row under the key, and each call must be
  // refused with exactly the expected rule, field and bounds. Rates are fractions, so 10 is 1,000
  // % and 10.01 is just past it.
  const Row rows[] = {
      // Rates: 0 % to 1,000 %, as fractions.
      {{"create_account", "update_account"}, "interest_rate", {-0.01, 10.01, 50}, rule("out_of_range", "interest_rate", 0, 10)},
      {{"create_bill", "update_bill", "create_sandbox_stream", "update_sandbox_stream"},
       "escalation_rate",
       {-0.5, 10.5, 50},
       rule("out_of_range", "escalation_rate", 0, 10)},
      {rate_routes_of_bills, "loan_annual_rate", {-0.01, 11}, rule("out_of_range", "loan_annual_rate", 0, 10)},
      // A loan's term is at least a month.
      {rate_routes_of_bills, "loan_term_months", {0, -12}, rule("out_of_range", "loan_term_months", 1, kBound)},
      // Amounts with no sign of their own.
      {{"create_account", "update_account"}, "credit_limit", {-1}, rule("negative", "credit_limit")},
      {rate_routes_of_bills, "loan_original_principal", {-0.01}, rule("negative", "loan_original_principal")},
      {{"create_income_adjustment", "update_income_adjustment"}, "new_amount", {-100}, rule("negative", "new_amount")},
      {{"strategy_apply"}, "monthly_budget", {-50}, rule("negative", "monthly_budget")},
      // The amount bound, on the commands that read their numbers one by one.
      {{"create_spending"}, "amount", {1e13, -2e12}, rule("out_of_range", "amount", -kBound, kBound)},
      {{"create_bill_schedule", "update_bill_schedule", "set_month_override", "upsert_bill_override"},
       "amount",
       {1e13},
       rule("out_of_range", "amount", 0, kBound)},
      // A bill's steps and month amounts (a card's payment among them) run
      // one way only.
      {{"create_bill_schedule", "update_bill_schedule", "set_month_override", "upsert_bill_override"},
       "amount",
       {-300, -0.01, -2e12},
       rule("negative", "amount")},
      // A key's own range is the one named.
      {{"set_statement_window"}, "m1_amount", {1e13}, rule("out_of_range", "m1_amount", 0, kBound)},
      {{"strategy_apply"}, "monthly_budget", {1e13}, rule("out_of_range", "monthly_budget", 0, kBound)},
  };
  // Taken once, so any refused call that still stored something changes the string and fails the
  // comparison after the loops.
  const std::string before = stored();
  for (const Row& r : rows) {
    for (const char* command : r.commands) {
      for (const json& value : r.values) {
        SCOPED_TRACE(fmt::format("{} {} = {}", command, r.key, value.dump()));
        Answer a = call(command, args_of(command, r.key, value));
        // Stops the test at the first accepted value, whose stored row would also spoil the check
        // of stored.
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(rule_of(a), r.want) << a.message();
      }
    }
  }
  EXPECT_EQ(stored(), before);

  // The bounds themselves are taken.
  for (double rate : {0.0, 10.0}) {
    EXPECT_EQ(ok("update_account", args_of("update_account", "interest_rate", rate))["interest_rate"], rate);
    EXPECT_EQ(ok("update_sandbox_stream", args_of("update_sandbox_stream", "escalation_rate", rate))["escalation_rate"],
              rate);
  }
  // 1 is the term's low bound, 1e12 equals kBound at the top of the amount range, and 0 is its
  // bottom; each is accepted.
  EXPECT_EQ(ok("update_bill", args_of("update_bill", "loan_term_months", 1))["loan_term_months"], 1);
  EXPECT_EQ(ok("update_bill_schedule", args_of("update_bill_schedule", "amount", 1e12))["amount"], 1e12);
  EXPECT_EQ(ok("set_month_override", args_of("set_month_override", "amount", 0))["amount"], 0);
  // A spending entry below 0 corrects what was spent; an income's and a
  // one-time item's amounts are stored as given.
  for (const char* command : {"create_spending", "update_income_stream", "update_one_time_income",
                              "update_one_time_expense"})
    EXPECT_EQ(ok(command, args_of(command, "amount", -50))["amount"], -50) << command;
}

// A payment into a card, as its payment bill's step or month amount, live or
// in a sandbox, is never below zero.
TEST_F(NumberBounds, ACardsPaymentIsNeverBelowZero) {
  // A card with a fixed payment. The query below expects its creation to have made a live bill
  // paying into it.
  const std::int64_t visa = create_id(
      "create_account",
      {{"body", {{"name", "Visa 2"}, {"type", "credit_card"}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 200}}}});
  // Finds the live bill whose pay_to_account_id is the card; std::stoll throws on an empty result.
  const std::int64_t payment = std::stoll(
      testing::text(db, fmt::format("SELECT id FROM bills WHERE pay_to_account_id = {} AND sandbox_session_id IS NULL", visa)));
  const std::int64_t sandbox_bill = create_id(
      "create_sandbox_bill",
      {{"sandboxId", sandbox}, {"body", {{"label", "Card top-up"}, {"amount", 40}, {"start_month", "2026-02"}}}});
  const std::string before = stored();
  // Tries both bills with both commands, each with -300 in 2026-07. Every refusal carries the
  // negative rule on amount with no bounds, and its detail text is checked too.
  for (const std::int64_t id : {payment, sandbox_bill}) {
    for (const char* command : {"create_bill_schedule", "set_month_override"}) {
      SCOPED_TRACE(fmt::format("{} of bill {}", command, id));
      Answer a = call(command, {{"body", {{"bill_id", id}, {"effective_month", "2026-07"}, {"amount", -300}}}});
      ASSERT_FALSE(a.ok());
      EXPECT_EQ(rule_of(a), rule("negative", "amount")) << a.message();
      EXPECT_EQ(a.value["detail"], "amount must be non-negative");
    }
  }
  // No step or month amount was stored.
  EXPECT_EQ(stored(), before);
}

// Numbers past any 64-bit integer, and past any double, are refused by the
// key's range with its bounds, not as no JSON or as no whole number.
TEST_F(NumberBounds, NumbersPastAnyIntegerOrDoubleGetTheKeysRange) {
  constexpr std::int64_t kBound = 1'000'000'000'000;
  struct Case {
    const char* command;
    std::string key;
    const char* number;
    json want;
  };
  // Each number is given as literal JSON text and read through parse_request_json, as a request
  // body is: 2^63 is past any int64, 2^64 is past any uint64, and 1e309 and -1E+400 are past any
  // double. The last case checks that a fraction is still refused as not whole.
  const Case cases[] = {
      {"update_bill", "loan_term_months", "9223372036854775808", rule("out_of_range", "loan_term_months", 1, kBound)},
      {"update_bill", "loan_term_months", "18446744073709551616", rule("out_of_range", "loan_term_months", 1, kBound)},
      {"update_bill", "loan_term_months", "1e309", rule("out_of_range", "loan_term_months", 1, kBound)},
      {"update_bill", "loan_term_months", "-1e309", rule("out_of_range", "loan_term_months", 1, kBound)},
      {"update_account", "interest_rate", "1e309", rule("out_of_range", "interest_rate", 0, 10)},
      {"update_account", "credit_limit", "-1E+400", rule("negative", "credit_limit")},
      {"update_bill_schedule", "amount", "123456789e300", rule("out_of_range", "amount", 0, kBound)},
      {"create_spending", "amount", "-1e309", rule("out_of_range", "amount", -kBound, kBound)},
      // Still a fraction where a whole number is wanted.
      {"update_bill", "loan_term_months", "1.5", rule("not_whole_number", "loan_term_months")},
  };
  const std::string before = stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} = {}", c.command, c.key, c.number));
    // The key is set to null, and the first "null" in the dumped body is replaced with the
    // number's text. The fixture's bodies hold no other null, so that null is the key's value.
    json args = args_of(c.command, c.key, nullptr);
    const RequestJson body = parse_request_json(args["body"].dump().replace(args["body"].dump().find("null"), 4, c.number));
    // The body must parse, so the refusal below comes from the command's range check, not from
    // reading JSON.
    ASSERT_EQ(body.fault, JsonFault::none);
    args["body"] = body.value;
    Answer a = call(c.command, args);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(rule_of(a), c.want) << a.message();
  }
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace tillora
