/*
 * Runs the bill commands against a test database through the CommandDbTest helpers, and reads the
 * stored rows back after each call. The tests check the defaults and full row that create answers,
 * the order in which a bad key or a refused value is reported, and that update changes only the
 * keys given and writes nothing when it fails. They also check that delete removes the rows tied
 * to the bill, and what list_bills adds to each row: the computed payment, the amount shown and
 * the payment bill mark. The last tests hold the payment bill rule the same across the list,
 * delete, update, the forecast, the month checklist and the strategy preview.
 */
#include <gtest/gtest.h>

#include "app/api_error.h"
#include "app/cmd_test_db.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::insert;

class BillCommands : public testing::CommandDbTest {
 protected:
  // Builds a body with the three keys create requires. Keys in extra are merged in and override
  // the same keys.
  json rent(json extra = json::object()) {
    json body = {{"label", "Rent"}, {"default_amount", 1200}, {"start_month", "2025-03"}};
    body.update(extra);
    return body;
  }
  // Answers the id of the created bill, so later calls can target it.
  std::int64_t create(json body) { return ok("create_bill", {{"body", body}})["id"].get<std::int64_t>(); }
};

TEST_F(BillCommands, CreateFillsDefaultsAndAnswersTheBill) {
  json bill = ok("create_bill", {{"body", rent({{"is_seasonal", true}})}});
  // The answer is the whole stored row, 26 columns.
  EXPECT_EQ(bill.size(), 26u);
  EXPECT_EQ(bill["frequency"], "monthly");
  // "2025-03" is stored as the month's first day.
  EXPECT_EQ(bill["start_month"], "2025-03-01");
  EXPECT_EQ(bill["default_amount"], 1200.0);
  EXPECT_EQ(bill["is_active"], 1);
  EXPECT_EQ(bill["is_seasonal"], 0);  // a boolean is not an integer flag
  EXPECT_EQ(bill["is_envelope"], 0);
  EXPECT_TRUE(bill["end_month"].is_null());
}

// Each case is the first failure for its body. The required keys are label, then default_amount,
// then start_month; a string "1200" counts as a missing amount. Value checks come after that.
// Messages prefixed "create_bill:" come from the write, including the sqlite foreign key refusal
// for account 42.
TEST_F(BillCommands, CreateReportsTheFirstBadKeyOrRefusal) {
  struct Case {
    json body;
    const char* error;
  } cases[] = {
      {json::object(), "label required"},
      {json::array({1}), "label required"},
      {{{"default_amount", 5}}, "label required"},
      {{{"label", "Rent"}, {"default_amount", "1200"}, {"start_month", "2025-03"}}, "default_amount required"},
      {{{"label", "Rent"}, {"default_amount", 1200}}, "start_month required"},
      {{{"label", "Rent"}, {"default_amount", -5}, {"start_month", "2025-03"}},
       "default_amount must be non-negative"},
      {{{"label", "Rent"}, {"default_amount", 5}, {"start_month", "2025-03"}, {"frequency", "weekly"}},
       R"(create_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {{{"label", "Rent"}, {"default_amount", 5}, {"start_month", "March"}}, "create_bill: invalid: bad month: March"},
      {{{"label", "Rent"}, {"default_amount", 5}, {"start_month", "2025-03"}, {"loan_origination_date", "2025-13-01"}},
       "create_bill: invalid: bad month: 2025-13-01"},
      {{{"label", "Rent"}, {"default_amount", 5}, {"start_month", "2025-03"}, {"pay_from_account_id", 42}},
       "create_bill: sqlite: FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(error("create_bill", {{"body", c.body}}), c.error) << c.body.dump();
  // None of the refused bodies left a bill behind.
  EXPECT_EQ(count("bills"), 0);
}

TEST_F(BillCommands, UserTextThatQuotesACodeIsAPlainError) {
  // The month text holds words that also appear in other messages. The answer is still a plain
  // "error" code, with the text echoed in the detail.
  for (const char* month : {"confirm_required", "below the cards' combined minimum payments"}) {
    Answer a = call("create_bill", {{"body", {{"label", "Rent"}, {"default_amount", 5}, {"start_month", month}}}});
    ASSERT_EQ(a.kind, Answer::Kind::api_error);
    EXPECT_EQ(testing::code_and_detail(a.value), (json{{"code", "error"}, {"detail", fmt::format("create_bill: invalid: bad month: {}", month)}}));
  }
}

TEST_F(BillCommands, UpdateChangesOnlyWhatIsGiven) {
  // The bill is created with an end month, a category and a full loan origination date, so the
  // update tests can check what stays.
  const auto id = create(rent({{"end_month", "2025-12"}, {"category", "Housing"},
                               {"loan_origination_date", "2020-06-15"}}));

  // An empty body changes nothing and still answers the whole row.
  json same = ok("update_bill", {{"billId", id}, {"body", json::object()}});
  EXPECT_EQ(same["end_month"], "2025-12-01");
  EXPECT_EQ(same["label"], "Rent");

  // Null empties an optional column and is refused for a required one.
  json cleared = ok("update_bill", {{"billId", id}, {"body", {{"category", nullptr}, {"pay_to_account_id", nullptr}}}});
  EXPECT_TRUE(cleared["category"].is_null());
  EXPECT_EQ(cleared["label"], "Rent");
  // A null for a required column gives the same message as a missing key.
  EXPECT_EQ(error("update_bill", {{"billId", id}, {"body", {{"default_amount", nullptr}}}}), "default_amount required");

  // Both month inputs are cut to the month's first day: "2025-04-20" becomes 2025-04-01 and
  // "2026-01" becomes 2026-01-01. The loan date, which this update does not touch, keeps its full
  // day.
  json changed = ok("update_bill", {{"billId", id},
                                    {"body", {{"default_amount", 1250.5}, {"frequency", "quarterly"},
                                              {"start_month", "2025-04-20"}, {"end_month", "2026-01"}}}});
  EXPECT_EQ(changed["default_amount"], 1250.5);
  EXPECT_EQ(changed["frequency"], "quarterly");
  EXPECT_EQ(changed["start_month"], "2025-04-01");
  EXPECT_EQ(changed["end_month"], "2026-01-01");
  EXPECT_EQ(changed["loan_origination_date"], "2020-06-15");

  json emptied = ok("update_bill", {{"billId", id}, {"body", {{"end_month", nullptr}}}});
  EXPECT_TRUE(emptied["end_month"].is_null());
}

// For the missing bill 99, a bad frequency or a negative amount is reported before the missing
// bill. Only a body that passes its checks reaches "bill 99 not found".
TEST_F(BillCommands, UpdateChecksValuesBeforeTheBillAndChangesNothingOnFailure) {
  const auto id = create(rent());
  struct Case {
    std::int64_t id;
    json body;
    std::string error;
  } cases[] = {
      {99, {{"frequency", "weekly"}},
       R"(update_bill: invalid: bill frequency must be one of ["monthly", "bimonthly", "quarterly", "semiannual", "annual"])"},
      {99, {{"default_amount", -1}}, "default_amount must be non-negative"},
      {99, {{"label", "X"}}, "update_bill: invalid: bill 99 not found"},
      {id, {{"end_month", "2025-3"}}, "update_bill: invalid: bad month: 2025-3"},
      {id, {{"label", "X"}, {"loan_origination_date", "2025-02-29"}}, "update_bill: invalid: bad month: 2025-02-29"},
      {id, {{"label", "X"}, {"pay_from_account_id", 77}}, "update_bill: sqlite: FOREIGN KEY constraint failed"},
  };
  // 2025-02-29 fails because 2025 has no such day. The cases that pair label "X" with a bad value
  // are there to show the label is not changed on their own.
  for (const auto& c : cases) EXPECT_EQ(error("update_bill", {{"billId", c.id}, {"body", c.body}}), c.error);
  // No failed update changed the label, including the ones whose other keys were valid.
  EXPECT_EQ(testing::text(db, "SELECT label FROM bills"), "Rent");
}

TEST_F(BillCommands, DeleteTakesTheBillsRowsWithIt) {
  const auto id = create(rent());
  // Rows in three other tables point at the bill, so the delete can be shown to take them with it.
  testing::add_entry(db, id, "2025-05-01", "set", "1300");
  insert(db, "spending_entries", "bill_id, month, amount", fmt::format("{}, '2025-03-01', 10", id));
  insert(db, "monthly_overrides", "bill_id, month_number, amount", fmt::format("{}, 7, 10", id));

  // An id one past the created bill does not exist and is refused by name.
  EXPECT_EQ(error("delete_bill", {{"billId", id + 1}}), fmt::format("delete_bill: invalid: bill {} not found", id + 1));
  EXPECT_TRUE(ok("delete_bill", {{"billId", id}}).is_null());
  EXPECT_EQ(count("bills"), 0);
  EXPECT_EQ(count("amount_changes"), 0);
  EXPECT_EQ(count("spending_entries"), 0);
  EXPECT_EQ(count("monthly_overrides"), 0);
  // The schedule list is empty too, so no amount_changes rows are left to show.
  EXPECT_EQ(ok("get_all_bill_schedules"), json::array());
}

TEST_F(BillCommands, ListAddsComputedPaymentsForOwedAccounts) {
  // loc_payment_type is written into the SQL as given, so the callers pass either a quoted word or
  // NULL.
  auto account = [&](std::string_view type, std::string_view cc, std::string_view loc, double balance,
                     std::string_view rate) {
    return insert(db, "accounts", "name, type, cc_payment_type, loc_payment_type, current_balance, interest_rate",
                  fmt::format("'A', '{}', '{}', {}, {}, {}", type, cc, loc, balance, rate));
  };
  // Every bill starts in 2025-01 and pays into the given account. Its default of 99 is what shows
  // where no payment is computed.
  auto bill_into = [&](std::string_view label, std::int64_t account, double amount = 99) {
    insert(db, "bills", "label, default_amount, start_month, pay_to_account_id",
           fmt::format("'{}', {}, '2025-01-01', {}", label, amount, account));
  };
  // Minimum mode on 1000 at 24 %: the 25 floor plus a month's interest of 1000 × 0.24 / 12 = 20
  // gives 45.
  bill_into("a minimum", account("credit_card", "minimum", "NULL", 1000, "0.24"));
  // At a zero rate the 25 floor would exceed the 10 owed, and the expected answer is 10.
  bill_into("b minimum small", account("credit_card", "minimum", "NULL", 10, "0"));
  // A fixed card gets no computed payment, so its bill shows its own default of 150.
  bill_into("c fixed", account("credit_card", "fixed", "NULL", 1000, "0.24"), 150);
  // A stored negative owes its size, as the forecast opens it.
  bill_into("d stored negative", account("credit_card", "full", "NULL", -50, "NULL"));
  // Interest only: 1000 × 0.05 / 12 = 4.1667, shown as 4.17.
  bill_into("e interest only", account("line_of_credit", "full", "'interest_only'", 1000, "0.05"));
  // The full 0.125 owed is shown rounded to cents as 0.13.
  bill_into("f full half cent", account("credit_card", "full", "NULL", 0.125, "0.2"));
  bill_into("g line fixed", account("line_of_credit", "full", "'fixed'", 1000, "0.05"), 70);
  // A sort_order of -1 puts this bill first. Its 12.345 is shown unrounded because a default
  // amount is not a computed payment.
  insert(db, "bills", "label, default_amount, start_month, sort_order", "'Z first', 12.345, '2025-01-01', -1");
  // The inactive bill and the sandbox bill are left out, which is why 8 rows are expected.
  insert(db, "bills", "label, default_amount, start_month, is_active", "'inactive', 1, '2025-01-01', 0");
  auto sandbox = insert(db, "sandbox_sessions", "label", "'S'");
  insert(db, "bills", "label, default_amount, start_month, sandbox_session_id",
         fmt::format("'sandbox', 1, '2025-01-01', {}", sandbox));

  json rows = ok("list_bills");
  ASSERT_EQ(rows.size(), 8u);
  std::string shown;
  // A row without a computed payment is printed as "-". If the key were present but null, it would
  // print as null, so the expected text shows the key is left out.
  for (const auto& r : rows)
    shown += fmt::format("{}: {} {}\n", r["label"].get<std::string>(), r["display_amount"].dump(),
                         r.contains("computed_payment") ? r["computed_payment"].dump() : "-");
  EXPECT_EQ(shown,
            "Z first: 12.345 -\n"
            "a minimum: 45.0 45.0\n"
            "b minimum small: 10.0 10.0\n"
            "c fixed: 150.0 -\n"
            "d stored negative: 50.0 50.0\n"
            "e interest only: 4.17 4.17\n"
            "f full half cent: 0.13 0.13\n"
            "g line fixed: 70.0 -\n");
  // A column not otherwise used here shows that the rows carry every stored column.
  EXPECT_TRUE(rows[0].contains("raise_month"));  // whole stored rows
}

// A card stored at -50 owes 50 wherever its payment is worked out, as the
// forecast opens it: the forecast's March (its payment and interest), the
// checklist of February (a month before today, from the stored balance) and
// of March (from the forecast), and the bill list. Minimum mode at 24 %:
// 25 plus a month's interest of 1.00.
TEST_F(BillCommands, ANegativeStoredCardBalanceOwesItsSizeEverywhere) {
  using namespace std::chrono;
  // A checking account pays the card. The card stores -50 in minimum mode at 24 %.
  const auto checking = insert(db, "accounts", "name, type, current_balance", "'Checking', 'checking', 1000");
  const auto card = insert(db, "accounts", "name, type, cc_payment_type, current_balance, interest_rate",
                           "'Wren', 'credit_card', 'minimum', -50, 0.24");
  const auto bill = insert(db, "bills",
                           "label, default_amount, start_month, pay_from_account_id, pay_to_account_id, parent_account_id",
                           fmt::format("'Wren payment', 0, '2027-01-01', {}, {}, {}", checking, card, card));
  // The date is fixed at 10 March 2027, so February is the month before today and March is this
  // month.
  const CommandContext march{path, Date{2027y, March, 10d}};
  auto answer = [&](std::string_view command, const json& args) {
    // Calls go through dispatch with this fixed date instead of the fixture's own context.
    Answer a = dispatch(march, command, args);
    EXPECT_TRUE(a.ok()) << command << ": " << a.message();
    return a.json();
  };
  // The forecast covers March and April 2027.
  const json forecast = answer("project", {{"req", {{"start_month", "2027-03"}, {"end_month", "2027-04"}}}});
  const json& m = forecast["months"]["2027-03-01"];
  EXPECT_EQ(m["bills_applied"][std::to_string(bill)], 26.0);
  // A month's interest on the 50 owed before the payment, then the payment: 1.02 * -50 + 26.
  EXPECT_EQ(m["account_balances"][std::to_string(card)], -25.0);

  // Both months show 26, even though the existing comment notes they take the balance from
  // different places.
  for (const char* month : {"2027-02", "2027-03"}) {
    const json view = answer("this_month", {{"month", month}});
    bool listed = false;
    for (const auto& b : view["bills"]) {
      if (b["id"] != bill) continue;
      listed = true;
      EXPECT_EQ(b["display_amount"], 26.0) << month;
    }
    EXPECT_TRUE(listed) << month;
  }
  // The bill list works the payment out again and matches the forecast's 26.
  for (const auto& b : answer("list_bills", json::object())) {
    if (b["id"] == bill) {
      EXPECT_EQ(b["computed_payment"], 26.0);
    }
  }
}

// The list marks each account's payment bill by the record store's rule, so
// the page need not decide it again: the card's own bill even when a bill of
// the person's into it is larger; without one, the person's largest.
TEST_F(BillCommands, ListMarksEachAccountsPaymentBill) {
  const auto visa = insert(db, "accounts", "name, type, cc_payment_type", "'Visa', 'credit_card', 'fixed'");
  const auto store = insert(db, "accounts", "name, type, cc_payment_type", "'Store', 'credit_card', 'fixed'");
  // The parent argument is written into the SQL as given: either an account id or NULL.
  auto bill = [&](std::string_view label, std::int64_t to, double amount, std::string_view parent) {
    insert(db, "bills", "label, default_amount, start_month, pay_to_account_id, parent_account_id",
           fmt::format("'{}', {}, '2025-01-01', {}, {}", label, amount, to, parent));
  };
  // The person's 500 bill into Visa is larger than Visa's own 40 bill, but the card's own bill is
  // the one marked.
  bill("Visa gym", visa, 500, "NULL");
  bill("Visa payment", visa, 40, std::to_string(visa));
  // Store has no bill of its own, so the larger of the person's two bills, 90, is marked.
  bill("Store small", store, 20, "NULL");
  bill("Store large", store, 90, "NULL");
  // Rent pays into no account and is still given a false mark.
  insert(db, "bills", "label, default_amount, start_month", "'Rent', 1200, '2025-01-01'");
  std::string marked;
  for (const auto& r : ok("list_bills")) {
    if (r["is_payment_bill"] == true) marked += r["label"].get<std::string>() + "\n";
    // Every row's mark is a JSON boolean, never null or a number.
    EXPECT_TRUE(r["is_payment_bill"].is_boolean()) << r.dump();
  }
  // Only the two payment bills are marked, and they appear in the list's order.
  EXPECT_EQ(marked, "Store large\nVisa payment\n");
}

// One rule for which bill is an account's payment bill, the same for the
// list's mark, a delete, an edit and the planner: a card's own bill, a bill
// of the person's paying a card with none, a card's own bill paused, a line
// of credit paid by the person's bill. The payment bill cannot be deleted or
// moved to pay another account (the refusal names the bill and the account);
// its new amount is a fixed card's fixed payment and its new paying account
// the card's; any other bill into the account is the person's to delete.
TEST_F(BillCommands, APaymentBillIsOneRuleForTheListADeleteAnEditAndThePlanner) {
  const auto checking = insert(db, "accounts", "name, type", "'Checking', 'checking'");
  const auto savings = insert(db, "accounts", "name, type", "'Savings', 'savings'");
  // Each case sets the bill's parent, its active state, and whether the strategy preview should
  // accept the account.
  const struct {
    const char* what;
    const char* type;
    const char* parent;  // "self" for the account's own bill
    int active;
    bool plannable;
  } cases[] = {
      {"a card's own bill", "credit_card", "self", 1, true},
      {"the person's bill into a card", "credit_card", "NULL", 1, true},
      {"a card's own bill, paused", "credit_card", "self", 0, false},
      {"the person's bill into a line of credit", "line_of_credit", "NULL", 1, false},
  };
  int n = 0;
  // Accounts and bills from earlier cases stay in the database, and the numbered names keep them
  // apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = fmt::format("Account {}", ++n);
    // Every account stores 900 owed and a fixed payment of 100, including the line of credit.
    const auto acct = insert(db, "accounts", "name, type, current_balance, cc_payment_type, cc_fixed_amount",
                             fmt::format("'{}', '{}', 900, 'fixed', 100", name, c.type));
    // "self" is replaced with the new account's id, which makes the bill the account's own.
    const std::string parent = std::string_view(c.parent) == "self" ? std::to_string(acct) : c.parent;
    const auto payment = insert(db, "bills", "label, default_amount, start_month, pay_from_account_id, "
                                             "pay_to_account_id, parent_account_id, is_active",
                                fmt::format("'{} pay', 100, '2025-01-01', {}, {}, {}, {}", name, checking, acct,
                                            parent, c.active));
    const auto extra = insert(db, "bills", "label, default_amount, start_month, pay_to_account_id",
                              fmt::format("'{} extra', 20, '2025-01-01', {}", name, acct));
    const std::string label = fmt::format("{} pay", name);

    for (const auto& r : ok("list_bills")) {
      if (r["id"] == payment || r["id"] == extra) {
        // The payment bill is marked and the extra bill into the same account is not.
        EXPECT_EQ(r["is_payment_bill"], r["id"] == payment) << r["label"];
      }
    }
    // A paused own bill and a line of credit's person's bill are still payment bills here, so
    // their delete is refused as well.
    EXPECT_EQ(error("delete_bill", {{"billId", payment}}),
              fmt::format("delete_bill: invalid: \"{0}\" is the payment bill of {1}; it is managed from {1} on Accounts",
                          label, name));
    // Clearing the account this bill pays is refused in the same way.
    EXPECT_EQ(error("update_bill", {{"billId", payment}, {"body", {{"pay_to_account_id", nullptr}}}}),
              fmt::format("update_bill: invalid: \"{0}\" is the payment bill of {1}; the account it pays is managed "
                          "from {1} on Accounts",
                          label, name));
    // A new amount and paying account are accepted, and the next check reads them back from the
    // account.
    EXPECT_EQ(ok("update_bill", {{"billId", payment}, {"body", {{"default_amount", 150}, {"pay_from_account_id", savings}}}})["default_amount"], 150.0);
    json account;
    for (const auto& a : ok("list_accounts")) {
      if (a["id"] == acct) account = a;
    }
    // The new paying account is stored on the account as its payment account, and the new amount
    // becomes its fixed payment.
    EXPECT_EQ(account["cc_payment_account_id"], savings);
    EXPECT_EQ(account["cc_fixed_amount"], 150.0);

    const Answer preview = call("strategy_preview", {{"body", {{"attack_order", {acct}}, {"monthly_budget", 500}}}});
    // The tests expect the preview to take the account only for an active card's payment bill, so
    // the paused card and the line of credit fail.
    EXPECT_EQ(preview.ok(), c.plannable) << preview.message();

    // The person's extra bill into the account can be deleted, and the answer is null.
    EXPECT_TRUE(ok("delete_bill", {{"billId", extra}}).is_null());
  }
}

}  // namespace
}  // namespace tillora
