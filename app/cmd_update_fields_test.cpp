// The update rule of every record command, and the input rules the commands
// share: a key left out keeps its column, null empties an optional one and
// is refused for a required one; numbers, counts, signs and month spans are
// checked before anything is stored.
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"
#include "rows/row_reader.h"

#include <string>
#include <vector>

namespace tillora {
namespace {

using nlohmann::json;

// The row without the column every update moves.
json settled(json row) {
  // updated_at changes on every write, so each comparison holds only if all other columns match
  // exactly.
  row.erase("updated_at");
  return row;
}

class UpdateFields : public testing::CommandDbTest {
 protected:
  // Wraps the fields under "body" and returns the new row's id. A refused create has already
  // failed the test inside ok.
  std::int64_t create_id(std::string_view command, const json& body) {
    return ok(command, {{"body", body}})["id"].get<std::int64_t>();
  }
};

TEST_F(UpdateFields, EachRecordKeepsWhatIsLeftOutEmptiesWhatIsNullAndRefusesNullWhereRequired) {
  // Checking and savings serve as account references in the record bodies below.
  const auto checking = create_id("create_account", {{"name", "Checking"}});
  const auto savings = create_id("create_account", {{"name", "Savings"}, {"type", "savings"}});
  const auto sandbox = create_id("create_sandbox", {{"label", "What if"}});
  const auto scenario = create_id("create_scenario", {{"name", "New job"}});
  const auto rent = create_id("create_bill", {{"label", "Rent"}, {"default_amount", 900}, {"start_month", "2026-01"}});
  // scenario_id 1 is expected to exist in a fresh database, since this create must succeed.
  const auto stream = create_id("create_income_stream", {{"scenario_id", 1},
                                                         {"label", "Salary"},
                                                         {"amount", 3000},
                                                         {"start_month", "2026-01"}});

  // One create/update command pair and the rules its fields are held to.
  struct Record {
    const char* create;
    json body;  // every field of `clearable` given a value
    const char* update;
    const char* id_arg;
    // Each of these must be set by body, which is checked right after the create.
    std::vector<const char*> clearable;
    // Refused when null, and also when blank if the stored value is a string.
    std::vector<const char*> required;
    // Sandbox rows are addressed through sandboxId on both create and update, so it is merged into
    // both argument sets.
    json scope = json::object();  // the arguments that name where the record lives, beside its id
  };
  // Each record is created fresh within the loop. Only the ids made above are shared between them.
  const Record records[] = {
      {"create_account",
       {{"name", "Visa"}, {"type", "credit_card"}, {"notes", "travel card"}, {"credit_limit", 5000},
        {"interest_rate", 0.2}, {"cc_monthly_payment", 40}, {"cc_closing_day", 5}, {"cc_payment_day", 20},
        {"cc_payment_account_id", checking}, {"cc_fixed_amount", 60}},
       "update_account", "accountId",
       {"notes", "credit_limit", "interest_rate", "cc_monthly_payment", "cc_closing_day", "cc_payment_day",
        "cc_payment_account_id", "cc_fixed_amount"},
       {"name", "current_balance", "cc_payment_type"}},
      {"create_account",
       {{"name", "HELOC"}, {"type", "line_of_credit"}, {"loc_payment_type", "fixed"}},
       "update_account", "accountId", {"loc_payment_type"}, {"type"}},
      {"create_bill",
       {{"label", "Loan"}, {"default_amount", 250}, {"start_month", "2026-01"}, {"end_month", "2030-12"},
        {"category", "Debt"}, {"pay_from_account_id", checking}, {"pay_to_account_id", savings},
        {"escalation_rate", 0.03}, {"notes", "car"}, {"loan_original_principal", 12000},
        {"loan_annual_rate", 0.05}, {"loan_term_months", 48}, {"loan_origination_date", "2025-12-15"}},
       "update_bill", "billId",
       {"category", "end_month", "pay_from_account_id", "pay_to_account_id", "escalation_rate", "notes",
        "loan_original_principal", "loan_annual_rate", "loan_term_months", "loan_origination_date"},
       {"label", "default_amount", "frequency", "start_month", "is_active"}},
      {"create_income_stream",
       {{"scenario_id", 1}, {"label", "Rent in"}, {"amount", 900}, {"start_month", "2026-03"},
        {"end_month", "2027-02"}, {"deposit_account_id", checking}, {"notes", "flat"}},
       "update_income_stream", "streamId", {"end_month", "deposit_account_id", "notes"},
       {"label", "amount", "frequency", "start_month"}},
      {"create_income_adjustment",
       {{"income_stream_id", stream}, {"effective_month", "2026-06"}, {"new_amount", 3200}, {"label", "raise"}},
       "update_income_adjustment", "adjId", {"label"}, {"effective_month", "new_amount"}},
      {"create_one_time_income",
       {{"label", "Bonus"}, {"amount", 500}, {"planned_month", "2026-07"}, {"deposit_account_id", checking},
        {"notes", "maybe"}},
       "update_one_time_income", "itemId", {"deposit_account_id", "notes"}, {"label", "amount", "planned_month"}},
      {"create_one_time_expense",
       {{"label", "Tires"}, {"amount", 400}, {"planned_month", "2026-08"}, {"pay_from_account_id", checking},
        {"notes", "winter"}},
       "update_one_time_expense", "itemId", {"pay_from_account_id", "notes"}, {"label", "amount", "is_milestone"}},
      {"create_one_time_transfer",
       {{"label", "Save"}, {"amount", 100}, {"planned_month", "2026-09"}, {"from_account_id", checking},
        {"to_account_id", savings}, {"notes", "monthly"}},
       "update_one_time_transfer", "itemId", {"from_account_id", "to_account_id", "notes"}, {"label", "amount"}},
      {"create_milestone",
       {{"label", "Paid off"}, {"planned_month", "2027-01"}, {"planned_date", "2027-01-15"},
        {"sandbox_session_id", sandbox}, {"emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467"}, {"notes", "yay"}},
       "update_milestone", "milestoneId", {"planned_date", "sandbox_session_id", "emoji", "notes"},
       {"label", "planned_month"}},
      {"create_scenario", {{"name", "Side job"}, {"description", "evenings"}}, "update_scenario", "scenarioId",
       {"description"}, {"name", "is_baseline"}},
      {"create_scenario_switch",
       {{"from_scenario_id", 1}, {"to_scenario_id", scenario}, {"switch_month", "2026-10"}, {"notes", "move"}},
       "update_scenario_switch", "switchId", {"from_scenario_id", "notes"}, {"to_scenario_id", "switch_month"}},
      {"create_sandbox", {{"label", "Plan B"}, {"notes", "cheaper flat"}, {"color", "#aa3300"}}, "update_sandbox",
       "sandboxId", {"notes", "color"}, {"label", "is_archived"}},
      {"create_sandbox_bill",
       {{"label", "Insurance"}, {"amount", 600}, {"frequency", "annual"}, {"start_month", "2026-03"},
        {"end_month", "2030-12"}, {"category", "Insurance"}, {"pay_from_account_id", checking}},
       "update_sandbox_bill", "billId", {"end_month", "pay_from_account_id", "category"},
       {"label", "amount", "frequency", "start_month"}, {{"sandboxId", sandbox}}},
      {"create_sandbox_stream",
       {{"label", "Lodger"}, {"amount", 700}, {"frequency", "weekly"}, {"start_month", "2026-03"},
        {"end_month", "2030-01"}, {"deposit_account_id", checking}, {"escalation_rate", 0.03}},
       "update_sandbox_stream", "streamId", {"end_month", "deposit_account_id", "escalation_rate"},
       {"label", "amount", "frequency", "start_month"}, {{"sandboxId", sandbox}}},
      // Declared by hand, held to the same rule.
      {"create_chart",
       {{"label", "Savings"}, {"chart_type", "bar"}, {"date_range_months", 24}, {"sandbox_session_id", sandbox},
        {"notes", "watch"}},
       "update_chart", "chartId", {"date_range_months", "sandbox_session_id", "notes"},
       {"label", "chart_type", "is_default"}},
      {"create_bill_schedule",
       {{"bill_id", rent}, {"effective_month", "2026-04"}, {"amount", 950}, {"label", "rise"}},
       "update_bill_schedule", "entryId", {"label"}, {"amount", "effective_month"}},
  };

  for (const Record& r : records) {
    // Labels every failure inside the loop body with the update command.
    SCOPED_TRACE(r.update);
    // The create arguments are the scope plus the body.
    json create_args = r.scope;
    create_args["body"] = r.body;
    const json created = ok(r.create, create_args);
    const auto id = created["id"].get<std::int64_t>();
    // json::update merges keys, so the id and body sit beside the scope keys and overwrite any of
    // the same name.
    auto update = [&](json body) {
      json args = r.scope;
      args.update({{r.id_arg, id}, {"body", std::move(body)}});
      return args;
    };
    // A field already null would make the clearing check below prove nothing. ASSERT returns from
    // the whole test.
    for (const char* key : r.clearable) ASSERT_FALSE(created[key].is_null()) << key;

    // Left out: nothing changes.
    EXPECT_EQ(settled(ok(r.update, update(json::object()))), settled(created));

    // Null: each optional field is emptied, every other one kept.
    json cleared_body = json::object();
    // Every optional field is nulled in a single update, not one by one.
    for (const char* key : r.clearable) cleared_body[key] = nullptr;
    // The expected row is the original with only the clearable keys emptied.
    json want = settled(created);
    for (const char* key : r.clearable) want[key] = nullptr;
    EXPECT_EQ(settled(ok(r.update, update(cleared_body))), want);

    // Null or blank for a required field: refused, and nothing changes.
    for (const char* key : r.required) {
      // Field-level refusals carry no command prefix, unlike the "command: invalid:" messages of
      // other checks.
      const std::string refusal = fmt::format("{} required", key);
      EXPECT_EQ(error(r.update, update({{key, nullptr}})), refusal);
      // Blank text is tried only where the stored value is a string, such as a label or name.
      // Numeric required keys get the null case alone.
      if (created.contains(key) && created[key].is_string()) {
        EXPECT_EQ(error(r.update, update({{key, "  "}})), refusal);
      }
    }
    // Still equal to the cleared row, so none of the refusals above wrote anything.
    EXPECT_EQ(settled(ok(r.update, update(json::object()))), want);

    // Set again: each value as it was first stored.
    json set_body = json::object();
    // Restoring the original values shows that update writes values back, not only nulls.
    for (const char* key : r.clearable) set_body[key] = created[key];
    EXPECT_EQ(settled(ok(r.update, update(set_body))), settled(created));
  }
}

TEST_F(UpdateFields, CommandsRefuseWhatCannotBeStoredAsTyped) {
  const auto checking = create_id("create_account", {{"name", "Checking"}});
  const auto card = create_id("create_account", {{"name", "Visa"}, {"type", "credit_card"}});
  // No end month and no loan term; the row is checked after the refusals.
  const auto bill = create_id("create_bill", {{"label", "Rent"}, {"default_amount", 1200}, {"start_month", "2026-01"}});
  // A start of 2027-04, so an end month of 2026-02 falls before it.
  const auto stream = create_id("create_income_stream", {{"scenario_id", 1},
                                                         {"label", "Salary"},
                                                         {"amount", 3000},
                                                         {"start_month", "2027-04"}});
  const auto transfer = create_id("create_one_time_transfer", {{"label", "Save"},
                                                               {"amount", 100},
                                                               {"planned_month", "2026-09"},
                                                               {"from_account_id", checking}});
  const auto sandbox = create_id("create_sandbox", {{"label", "What if"}});
  // The general amount bound, written as the refusal states it.
  const std::string range = "must be between -1,000,000,000,000 and 1,000,000,000,000";
  // A key whose own range starts at 0 is refused with that range.
  const std::string own_range = "must be between 0 and 1,000,000,000,000";

  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  // Each expected error is the full text error() returns. Whole-request rules carry the command
  // prefix, and field rules do not.
  const Case cases[] = {
      // Required labels are not blank.
      {"create_bill", {{"body", {{"label", ""}, {"default_amount", 5}, {"start_month", "2026-01"}}}},
       "label required"},
      {"create_income_stream",
       {{"body", {{"scenario_id", 1}, {"label", " "}, {"amount", 0}, {"start_month", "2026-01"}}}},
       "label required"},
      {"create_one_time_expense", {{"body", {{"label", ""}, {"amount", 0}, {"planned_month", "2026-01"}}}},
       "label required"},
      {"create_one_time_income", {{"body", {{"label", "\t"}, {"amount", 0}, {"planned_month", "2026-01"}}}},
       "label required"},
      {"create_milestone", {{"body", {{"label", ""}, {"planned_month", "2026-01"}}}}, "label required"},
      {"create_sandbox_bill",
       {{"sandboxId", sandbox}, {"body", {{"label", ""}, {"amount", 5}, {"start_month", "2026-01"}}}},
       "label required"},
      {"update_income_stream", {{"streamId", stream}, {"body", {{"label", ""}}}}, "label required"},
      // Amounts are finite and within the bound, on create and update.
      {"create_bill", {{"body", {{"label", "X"}, {"default_amount", 1e13}, {"start_month", "2026-01"}}}},
       "default_amount " + own_range},
      {"create_one_time_expense",
       {{"body", {{"label", "X"}, {"amount", 12345678901234567890ULL}, {"planned_month", "2026-01"}}}},
       "amount " + range},
      {"update_bill", {{"billId", bill}, {"body", {{"default_amount", -2e12}}}},
       "default_amount must be non-negative"},
      {"create_income_adjustment",
       {{"body", {{"income_stream_id", stream}, {"effective_month", "2027-05"}, {"new_amount", 1e15}}}},
       "new_amount " + own_range},
      {"create_sandbox_stream",
       {{"sandboxId", sandbox}, {"body", {{"label", "X"}, {"amount", 1e13}, {"start_month", "2026-01"}}}},
       "amount " + range},
      // No sign where the amount has a direction of its own: one rule and
      // one wording, naming the key as sent.
      {"create_one_time_transfer", {{"body", {{"label", "X"}, {"amount", -500}, {"planned_month", "2026-01"}}}},
       "amount must be non-negative"},
      {"update_one_time_transfer", {{"itemId", transfer}, {"body", {{"amount", -500}}}}, "amount must be non-negative"},
      {"create_account", {{"body", {{"name", "X"}, {"cc_fixed_amount", -250}}}}, "cc_fixed_amount must be non-negative"},
      {"update_account", {{"accountId", card}, {"body", {{"cc_fixed_amount", -250}}}},
       "cc_fixed_amount must be non-negative"},
      {"update_account", {{"accountId", card}, {"body", {{"cc_monthly_payment", -1}}}},
       "cc_monthly_payment must be non-negative"},
      {"cc_set_mode", {{"accountId", card}, {"body", {{"mode", "fixed"}, {"fixed_amount", -250}}}},
       "fixed_amount must be non-negative"},
      {"update_bill", {{"billId", bill}, {"body", {{"default_amount", -0.01}}}}, "default_amount must be non-negative"},
      {"set_statement_window", {{"accountId", card}, {"body", {{"m1_amount", -5}, {"paid_this_month", true}}}},
       "m1_amount must be non-negative"},
      {"set_statement_window", {{"accountId", card}, {"body", {{"m2_amount", -5}}}}, "m2_amount must be non-negative"},
      {"create_sandbox_bill",
       {{"sandboxId", sandbox}, {"body", {{"label", "X"}, {"amount", -50}, {"start_month", "2026-01"}}}},
       "amount must be non-negative"},
      {"update_sandbox_bill", {{"sandboxId", sandbox}, {"billId", 999}, {"body", {{"amount", -1}}}},
       "amount must be non-negative"},
      // Whole numbers where a count is asked.
      {"update_bill", {{"billId", bill}, {"body", {{"loan_term_months", 12.5}}}},
       "loan_term_months must be a whole number"},
      {"create_bill",
       {{"body", {{"label", "X"}, {"default_amount", 5}, {"start_month", "2026-01"}, {"loan_term_months", 0.5}}}},
       "loan_term_months must be a whole number"},
      {"update_account", {{"accountId", card}, {"body", {{"cc_payment_day", 1.5}}}},
       "cc_payment_day must be a whole number"},
      // An end month never lies before its start month, whichever side changes.
      {"create_income_stream",
       {{"body",
         {{"scenario_id", 1}, {"label", "X"}, {"amount", 1}, {"start_month", "2027-04"}, {"end_month", "2026-02"}}}},
       "create_income_stream: invalid: end month cannot be before the start month"},
      {"update_income_stream", {{"streamId", stream}, {"body", {{"end_month", "2026-02"}}}},
       "update_income_stream: invalid: end month cannot be before the start month"},
      {"create_bill",
       {{"body", {{"label", "X"}, {"default_amount", 5}, {"start_month", "2026-05"}, {"end_month", "2026-04"}}}},
       "create_bill: invalid: end month cannot be before the start month"},
      {"update_bill", {{"billId", bill}, {"body", {{"end_month", "2025-12"}}}},
       "update_bill: invalid: end month cannot be before the start month"},
      {"create_sandbox_stream",
       {{"sandboxId", sandbox},
        {"body", {{"label", "X"}, {"amount", 1}, {"start_month", "2026-05"}, {"end_month", "2026-01"}}}},
       "create_sandbox_stream: invalid: end month cannot be before the start month"},
  };
  // Six table counts joined into one string, so a single comparison catches an insert anywhere.
  const auto before = [&] {
    return testing::text(db,
                         "SELECT (SELECT COUNT(*) FROM bills) || ' ' || (SELECT COUNT(*) FROM income_streams) || ' ' || "
                         "(SELECT COUNT(*) FROM one_time_expenses) || ' ' || (SELECT COUNT(*) FROM amount_changes) || ' ' "
                         "|| (SELECT COUNT(*) FROM one_time_transfers) || ' ' || (SELECT COUNT(*) FROM milestones)");
  };
  // Taken after setup, so only the refused calls can change the counts.
  const std::string counts = before();
  // The -2e12 case is also outside the bound, yet its refusal is worded by the sign rule. The 999
  // case fails on its amount although no sandbox bill exists in this test.
  for (const Case& c : cases) EXPECT_EQ(error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
  EXPECT_EQ(before(), counts);
  // The bill is untouched by the refused updates: NULLs show as '-', and the amount is still
  // 1200.0.
  EXPECT_EQ(testing::text(db, fmt::format("SELECT IFNULL(end_month, '-') || ' ' || default_amount || ' ' || "
                                          "IFNULL(loan_term_months, '-') FROM bills WHERE id = {}",
                                          bill)),
            "- 1200.0 -");
  // The refused end month left the stream's end empty.
  EXPECT_EQ(testing::text(db, fmt::format("SELECT IFNULL(end_month, '-') || ' ' || label FROM income_streams "
                                          "WHERE id = {}",
                                          stream)),
            "- Salary");
  // The refused negative update left the transfer's amount at 100.
  EXPECT_EQ(testing::number(db, fmt::format("SELECT amount FROM one_time_transfers WHERE id = {}", transfer)), 100.0);

  // The transfers' rule for `amount` is theirs: an income stream's amount
  // of another command keeps the sign it is sent with.
  EXPECT_EQ(ok("update_income_stream", {{"streamId", stream}, {"body", {{"amount", -25}}}})["amount"], -25.0);
  // The bound itself, and the live frequencies, are taken.
  EXPECT_EQ(ok("update_bill", {{"billId", bill}, {"body", {{"default_amount", 1e12}}}})["default_amount"], 1e12);
  // The frequency is stored as sent and answered back.
  EXPECT_EQ(ok("create_sandbox_bill", {{"sandboxId", sandbox},
                                       {"body", {{"label", "Y"}, {"amount", 5}, {"start_month", "2026-01"},
                                                 {"frequency", "quarterly"}}}})["frequency"],
            "quarterly");
}

TEST_F(UpdateFields, ARefusedHorizonYearChangesNothingOfTheSave) {
  const auto checking = create_id("create_account", {{"name", "Checking"}});
  const json before = ok("get_settings");
  // With local year Y, only Y+1 through Y+100 pass, as the cases below show.
  const int year = int(local_today().year());
  struct Case {
    json year;
    std::string error;
  } cases[] = {
      {1999, "update_settings: invalid: projection_end_year cannot be in the past"},
      {-5, "update_settings: invalid: projection_end_year cannot be in the past"},
      {year, fmt::format("update_settings: invalid: projection_end_year must be after {}: the forecast ends in its January", year)},
      {year + 101, fmt::format("update_settings: invalid: projection_end_year cannot exceed {}", year + 100)},
      {20.5, "projection_end_year must be a whole number"},
      {nullptr, "projection_end_year required"},
  };
  // default_account_id rides along, so a refused year must also leave that field unsaved.
  for (const auto& c : cases)
    EXPECT_EQ(error("update_settings", {{"body", {{"projection_end_year", c.year}, {"default_account_id", checking}}}}),
              c.error)
        << c.year.dump();
  // Unchanged settings show that the refusals stored neither field.
  EXPECT_EQ(ok("get_settings"), before);
  // Y+1 is the smallest accepted year, and both fields are saved together.
  json saved = ok("update_settings", {{"body", {{"projection_end_year", year + 1}, {"default_account_id", checking}}}});
  EXPECT_EQ(saved["projection_end_year"], year + 1);
  EXPECT_EQ(saved["default_account_id"], checking);
}


// An update that gives each field the value it holds changes nothing, so it
// writes nothing: not the row (its updated_at keeps its date), not the card's
// payment bill, not a schedule row. A real change still moves updated_at,
// so the stamp below is seen to work.
class SameValues : public UpdateFields {
 protected:
  // Sets updated_at of every row of `table` to an old date, which its own
  // update trigger would overwrite: the trigger is set aside meanwhile.
  void stamp_old(const std::string& table) {
    // Triggers are named trg_<table>_updated, and their stored SQL is read back so they can be
    // recreated exactly.
    const std::string trigger = "trg_" + table + "_updated";
    std::string sql;
    testing::read_first_row(db, fmt::format("SELECT sql FROM sqlite_master WHERE name = '{}'", trigger),
                             [&](Cols& c) { sql = c.text(0); });
    // Without the SQL the trigger could not be restored. An ASSERT here returns only from this
    // helper, so the caller checks HasFailure.
    ASSERT_FALSE(sql.empty()) << trigger;
    testdata::exec_or_throw(db, fmt::format("DROP TRIGGER {}", trigger), "drop");
    testdata::exec_or_throw(db, fmt::format("UPDATE {} SET updated_at = '2000-01-01'", table), "stamp");
    // Recreating the trigger lets later real updates stamp updated_at again, which the last check
    // of the test relies on.
    testdata::exec_or_throw(db, sql, "trigger");
  }
  // What is stored in every table an update could write.
  json stored() {
    // Rows are ordered by id, so equal dumps mean the same rows with the same values. A failed
    // read stores null and records a failure.
    json all = json::object();
    for (const char* t : {"accounts", "bills", "bill_amount_schedule", "amount_changes", "income_streams",
                          "user_settings", "balance_history"}) {
      auto rows = rows_json(db, fmt::format("SELECT * FROM {} ORDER BY id", t), {});
      EXPECT_TRUE(rows.has_value()) << t;
      all[t] = rows ? *rows : json();
    }
    return all;
  }
};

TEST_F(SameValues, AnUpdateGivenWhatIsStoredWritesNothing) {
  const auto checking = create_id("create_account", {{"name", "Checking"}});
  // A fixed-payment card with a paying account; the update below repeats these values.
  const auto card = create_id("create_account", {{"name", "Wren Card"}, {"type", "credit_card"},
                                                 {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 300},
                                                 {"cc_payment_account_id", checking}, {"current_balance", 1200}});
  const auto bill = create_id("create_bill", {{"label", "Rent"}, {"default_amount", 1500}, {"start_month", "2026-01"},
                                              {"pay_from_account_id", checking}});
  const auto stream = create_id("create_income_stream", {{"scenario_id", 1}, {"label", "Salary"}, {"amount", 3000},
                                                         {"start_month", "2026-01"}});
  // Read before stamping, to repeat projection_end_year unchanged.
  const json settings = ok("get_settings");
  for (const char* t : {"accounts", "bills", "user_settings"}) stamp_old(t);
  // A failed stamp would make the old-date comparisons meaningless, so the test stops here.
  ASSERT_FALSE(HasFailure());
  struct Same {
    const char* command;
    json args;
  };
  // The values are sent in other forms than they were created with (1500.0 for 1500, "2026-01-01"
  // for "2026-01", null for fields already null), and there is an empty body too. None of these is
  // a change.
  const Same same[] = {
      {"update_account", {{"accountId", card}, {"body", {{"name", "Wren Card"}, {"cc_payment_type", "fixed"},
                                                         {"cc_fixed_amount", 300}, {"cc_payment_account_id", checking},
                                                         {"current_balance", 1200}, {"notes", nullptr}}}}},
      {"update_account", {{"accountId", checking}, {"body", {{"name", "Checking"}, {"type", "checking"}}}}},
      {"update_bill", {{"billId", bill}, {"body", {{"label", "Rent"}, {"default_amount", 1500.0},
                                                   {"start_month", "2026-01-01"}, {"end_month", nullptr}}}}},
      {"update_income_stream", {{"streamId", stream}, {"body", {{"label", "Salary"}, {"amount", 3000}}}}},
      {"update_settings", {{"body", {{"projection_end_year", settings["projection_end_year"]}}}}},
      {"update_bill", {{"billId", bill}, {"body", json::object()}}},
  };
  for (const Same& s : same) {
    // Snapshotted per call, so each update is judged on its own.
    const json before = stored();
    const json answer = ok(s.command, s.args);
    EXPECT_EQ(stored(), before) << s.command << " " << s.args.dump();
    // The answer is the row as it is stored, as after any update.
    if (answer.contains("updated_at")) {
      EXPECT_EQ(answer["updated_at"], "2000-01-01") << s.command;
    }
  }
  // A real change is still written, and dated.
  ok("update_bill", {{"billId", bill}, {"body", {{"default_amount", 1600}}}});
  // The last bills row by id is checked, which is expected to be the rent bill created last.
  EXPECT_NE(stored()["bills"].back()["updated_at"], "2000-01-01");
}

}  // namespace
}  // namespace tillora
