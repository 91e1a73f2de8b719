/*
 * Drives real commands against a test database and checks that each refusal answers its rule,
 * field and bounds beside the detail text a log reads. The fixture creates a credit-card account
 * and a checking account before every test body, and the bill helper gives a valid create_bill
 * body that one case at a time spoils. rule_keys cuts each answer down to the keys the page reads,
 * so a case lists only those and any extra rule key makes it fail. A second test builds Error
 * values directly and checks that error_to_value writes the rule keys only when they are set.
 */
#include <gtest/gtest.h>

#include "app/api_error.h"
#include "app/cmd_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;

// What the page words a refusal from: its rule, field and bounds, read from
// the answer beside the detail a log reads.
json rule_keys(const json& answer) {
  // A key the answer lacks is left out of the copy too, so a case that expects no rule omits it,
  // and an unexpected rule in the answer makes the comparison fail.
  json out = json::object();
  for (const char* key : {"detail", "rule", "field", "low", "high"})
    if (answer.contains(key)) out[key] = answer[key];
  return out;
}

class ErrorRules : public testing::CommandDbTest {
 protected:
  // Read from the local clock, so the projection_end_year bounds move with the date: year - 1 is
  // too early, and year + 101 is past the year + 100 limit the refusal reports as high.
  const int year = int(local_today().year());
  // Members are initialized in declaration order after the base fixture, so both accounts exist
  // before each test body runs; the card is created with type credit_card, which the cc_* and
  // statement cases need.
  std::int64_t card =
      ok("create_account", {{"body", {{"name", "Visa"}, {"type", "credit_card"}}}})["id"].get<std::int64_t>();
  std::int64_t checking = ok("create_account", {{"body", {{"name", "Checking"}}}})["id"].get<std::int64_t>();

  // update replaces or adds top-level keys of the valid body, so bill({{"default_amount", -5}})
  // keeps label and start_month and changes only the amount.
  static json bill(json extra) {
    json body = {{"label", "Rent"}, {"default_amount", 5}, {"start_month", "2025-03"}};
    body.update(extra);
    return {{"body", body}};
  }
};

// One row for each family of refusal, through the commands as the page calls
// them.
TEST_F(ErrorRules, EachRefusalAnswersItsRuleAndField) {
  struct Case {
    const char* command;
    json args;
    json want;
  };
  // One case for each family of refusal: required, not_found, not_one_of, out_of_range,
  // not_whole_number, too_long, negative, not_number, bad_month, too_early, too_late and
  // missing_reference, the last taken from a sqlite foreign key failure on pay_from_account_id 42,
  // plus one with no rule of its own. Refusals checked inside a command's work carry the
  // "<command>: invalid: " prefix, while body-key refusals carry the bare text.
  const Case cases[] = {
      {"create_bill",
       {{"body", json::object()}},
       {{"detail", "label required"}, {"rule", "required"}, {"field", "label"}}},
      {"cc_set_mode",
       {{"accountId", card}, {"body", json::object()}},
       {{"detail", "cc_set_mode: mode is required"}, {"rule", "required"}, {"field", "mode"}}},
      {"delete_bill",
       {{"billId", 999}},
       {{"detail", "delete_bill: invalid: bill 999 not found"}, {"rule", "not_found"}, {"field", "bill"}}},
      {"create_bill",
       bill({{"frequency", "weekly"}}),
       {{"detail", R"(create_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", )"
                   R"("semiannual", "annual"])"},
        {"rule", "not_one_of"},
        {"field", "frequency"}}},
      {"cc_set_mode",
       {{"accountId", card}, {"body", {{"mode", "weekly"}}}},
       {{"detail", "cc_set_mode: invalid: mode 'weekly' is not valid for a credit_card"},
        {"rule", "not_one_of"},
        {"field", "mode"}}},
      {"create_bill",
       bill({{"default_amount", 2e12}}),
       {{"detail", "default_amount must be between 0 and 1,000,000,000,000"},
        {"rule", "out_of_range"},
        {"field", "default_amount"},
        {"low", 0},
        {"high", 1'000'000'000'000}}},
      {"create_bill",
       bill({{"loan_term_months", 12.5}}),
       {{"detail", "loan_term_months must be a whole number"},
        {"rule", "not_whole_number"},
        {"field", "loan_term_months"}}},
      {"update_settings",
       {{"body", {{"projection_end_year", 2060.5}}}},
       {{"detail", "projection_end_year must be a whole number"},
        {"rule", "not_whole_number"},
        {"field", "projection_end_year"}}},
      // 1.5 used to count as "not given", and the default (1) was stored.
      {"create_account",
       {{"body", {{"name", "Cash"}, {"is_active", 1.5}}}},
       {{"detail", "is_active must be a whole number"}, {"rule", "not_whole_number"}, {"field", "is_active"}}},
      {"create_account",
       {{"body", {{"name", "Visa 2"}, {"type", "credit_card"}, {"cc_closing_day", 99}}}},
       {{"detail", "create_account: invalid: cc_closing_day must be between 1 and 31"},
        {"rule", "out_of_range"},
        {"field", "cc_closing_day"},
        {"low", 1},
        {"high", 31}}},
      {"update_account",
       {{"accountId", card}, {"body", {{"cc_payment_day", 0}}}},
       {{"detail", "update_account: invalid: cc_payment_day must be between 1 and 31"},
        {"rule", "out_of_range"},
        {"field", "cc_payment_day"},
        {"low", 1},
        {"high", 31}}},
      {"create_one_time_transfer",
       {{"body",
         {{"label", "Shuffle"}, {"amount", 5}, {"planned_month", "2030-01"}, {"from_account_id", checking},
          {"to_account_id", checking}}}},
       {{"detail", "create_one_time_transfer: invalid: a transfer cannot go from an account to itself"},
        {"rule", "not_allowed"},
        {"field", "to_account_id"}}},
      {"create_account",
       {{"body", {{"name", std::string(4001, 'x')}}}},
       {{"detail", "name can be at most 4000 characters long"},
        {"rule", "too_long"},
        {"field", "name"},
        {"high", 4000}}},
      {"create_bill",
       bill({{"default_amount", -5}}),
       {{"detail", "default_amount must be non-negative"},
        {"rule", "negative"},
        {"field", "default_amount"}}},
      {"set_statement_window",
       {{"accountId", card}, {"body", {{"m2_amount", -5}}}},
       {{"detail", "m2_amount must be non-negative"},
        {"rule", "negative"},
        {"field", "m2_amount"}}},
      {"set_month_override",
       {{"body", {{"bill_id", 1}, {"effective_month", "2025-03"}}}},
       {{"detail", "amount must be a number"}, {"rule", "not_number"}, {"field", "amount"}}},
      {"create_bill",
       bill({{"start_month", "March"}}),
       {{"detail", "create_bill: invalid: bad month: March"}, {"rule", "bad_month"}, {"field", "start_month"}}},
      // A day no month has used to be cut off, and the month stored.
      {"create_bill",
       bill({{"start_month", "2027-01-32"}}),
       {{"detail", "create_bill: invalid: bad month: 2027-01-32"}, {"rule", "bad_month"}, {"field", "start_month"}}},
      {"mark_complete",
       {{"eventType", "bill"}, {"eventId", 1}, {"month", "2030-13"}},
       {{"detail", "bad month: input is out of range"}, {"rule", "bad_month"}, {"field", "month"}}},
      {"update_settings",
       {{"body", {{"projection_end_year", year - 1}}}},
       {{"detail", "update_settings: invalid: projection_end_year cannot be in the past"},
        {"rule", "too_early"},
        {"field", "projection_end_year"}}},
      {"update_settings",
       {{"body", {{"projection_end_year", year + 101}}}},
       {{"detail", fmt::format("update_settings: invalid: projection_end_year cannot exceed {}", year + 100)},
        {"rule", "too_late"},
        {"field", "projection_end_year"},
        {"high", year + 100}}},
      {"create_bill",
       bill({{"pay_from_account_id", 42}}),
       {{"detail", "create_bill: sqlite: FOREIGN KEY constraint failed"}, {"rule", "missing_reference"}}},
      // A refusal with no rule of its own answers the four keys alone.
      {"ccpif_setup",
       {{"accountId", checking}, {"body", nullptr}},
       {{"detail", "ccpif_setup: invalid: Account is not a credit card"}}},
  };
  for (const Case& c : cases) {
    Answer a = call(c.command, c.args);
    // ASSERT stops the loop at the first accepted call, since the key comparison would mean
    // nothing for a success.
    ASSERT_FALSE(a.ok()) << c.command << " " << c.args.dump();
    EXPECT_EQ(rule_keys(a.value), c.want) << c.command << " " << c.args.dump();
    // With no rule, the answer must hold exactly four keys (code, detail, reason, message), so no
    // rule key may appear as null or empty.
    if (!c.want.contains("rule")) { EXPECT_EQ(a.value.size(), 4u) << a.value.dump(); }
  }
  // Counts taken after every refusal show none of them wrote a row: only the card's payment bill
  // and the two fixture accounts remain, and no transfer.
  EXPECT_EQ(count("bills"), 1) << "only the card's own payment bill";
  EXPECT_EQ(count("accounts"), 2) << "only the two made above";
  EXPECT_EQ(count("one_time_transfers"), 0);
}

TEST(ErrorValue, WritesTheRuleKeysOnlyWhenSet) {
  // With no rule set, only the four base keys are written, and the command name prefixes only the
  // detail, not the message.
  EXPECT_EQ(error_to_value(Error{ErrorCode::internal, "boom", "list_bills"}),
            json({{"code", "error"}, {"detail", "list_bills: boom"}, {"reason", "internal"}, {"message", "boom"}}));
  // rule_error sets the rule and field; high is set afterwards and is written because it is
  // present, while low, left unset, is absent from the value.
  Error late = rule_error(ErrorCode::invalid, ErrorRule::too_late, "projection_end_year", "too late");
  late.high = 2126;
  EXPECT_EQ(error_to_value(late), json({{"code", "error"},
                                        {"detail", "invalid: too late"},
                                        {"reason", "invalid"},
                                        {"message", "too late"},
                                        {"rule", "too_late"},
                                        {"field", "projection_end_year"},
                                        {"high", 2126}}));
  Error locked = database_error("database is locked");
  // The rule is set by hand on a database error; the value then carries it, and the detail keeps
  // the "sqlite" prefix of database errors.
  locked.rule = ErrorRule::busy;
  EXPECT_EQ(rule_keys(error_to_value(locked)), json({{"detail", "sqlite: database is locked"}, {"rule", "busy"}}));
}

}  // namespace
}  // namespace tillora
