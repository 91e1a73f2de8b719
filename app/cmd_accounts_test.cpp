/*
 * Drives the account commands through the command layer against a test database and checks both
 * the answers and the rows left behind. The fixture's create helpers wrap a body as the `body`
 * argument, and `payment_bill` reads back the one bill that pays an account off, so each test can
 * compare a whole bill as a single line of text. The tests cover the payment bill that revolving
 * accounts get, refusals by the body check and by the store, balance updates, local dates near
 * midnight, cascading deletes and list order.
 */
#include <gtest/gtest.h>

#include "app/cmd_test_db.h"
#include "db-writer/stored_month.h"

#include <cstdlib>
#include <ctime>

#include "app/context.h"

namespace tillora {
namespace {

using nlohmann::json;
using testing::text;

// Each test gets the fixture's database `db` and its helpers `ok`, `error`, `call`, `count` and
// `dispatch`.
class AccountCommands : public testing::CommandDbTest {
 protected:
  json create(json body) { return ok("create_account", {{"body", body}}); }
  // Any refusal makes the helper fail, so tests only use it for bodies that should be stored.
  std::int64_t create_id(json body) { return create(body)["id"].get<std::int64_t>(); }

  // The account's payment bill as "label amount from to parent source auto start", or "none".
  std::string payment_bill(std::int64_t account) {
    // Only a bill whose paid-to and parent account are both this account counts, so other bills
    // that pay into it are not picked up. IFNULL shows a missing payer as "-".
    const std::string out = testing::lines(
        db,
        "SELECT label || ' ' || default_amount || ' ' || IFNULL(pay_from_account_id, '-') || ' ' || "
        "pay_to_account_id || ' ' || parent_account_id || ' ' || auto_source_account_id || ' ' || "
        "is_auto_generated || ' ' || frequency || ' ' || start_month FROM bills "
        "WHERE pay_to_account_id = ?1 AND parent_account_id = ?1 ORDER BY id",
        {account});
    // Each row ends in a newline, which is why the expected strings below end in "\n".
    return out.empty() ? "none" : out;
  }
};

TEST_F(AccountCommands, CreateMakesThePaymentBillOfRevolvingAccounts) {
  const auto checking = create_id({{"name", "Checking"}});
  // The bill's start month is the current local month.
  const std::string month = month_key(local_today());
  struct Case {
    json body;
    std::string bill;  // with {id}, {payer} and {month} filled in
  } cases[] = {
      {{{"type", "credit_card"}, {"cc_payment_type", "minimum"}, {"cc_monthly_payment", 45},
        {"cc_payment_account_id", checking}},
       "Visa payment 45.0 {payer} {id} {id} {id} 0 monthly {month}\n"},
      {{{"type", "credit_card"}, {"cc_payment_type", "minimum"}}, "Visa payment 0.0 - {id} {id} {id} 0 monthly {month}\n"},
      {{{"type", "credit_card"}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 120}},
       "Visa payment 120.0 - {id} {id} {id} 0 monthly {month}\n"},
      {{{"type", "credit_card"}, {"cc_monthly_payment", 45}}, "Visa payment 0.0 - {id} {id} {id} 0 monthly {month}\n"},
      {{{"type", "line_of_credit"}, {"loc_payment_type", "interest_only"}},
       "Visa payment 0.0 - {id} {id} {id} 0 monthly {month}\n"},
      {{{"type", "line_of_credit"}, {"loc_payment_type", "fixed"}}, "none"},
      {{{"type", "line_of_credit"}}, "none"},
      {{{"type", "savings"}, {"cc_payment_type", "minimum"}}, "none"},
  };
  // Not const: every case body gets the name "Visa", so each bill's label reads "Visa payment".
  for (auto& c : cases) {
    c.body["name"] = "Visa";
    json account = create(c.body);
    const auto id = account["id"].get<std::int64_t>();
    // The expected text is a runtime format string, so fmt::runtime is needed; {id}, {payer} and
    // {month} are filled per case.
    EXPECT_EQ(payment_bill(id), fmt::format(fmt::runtime(c.bill), fmt::arg("id", id), fmt::arg("payer", checking),
                                            fmt::arg("month", month)))
        << c.body.dump();
  }
  // With no payment type given, create_account defaults it to "full" and the balance to 0. The
  // answer is the whole stored row with its 20 columns, and an ungiven credit limit is null.
  json full = create({{"name", "Amex"}, {"type", "credit_card"}});
  EXPECT_EQ(full.size(), 20u);
  EXPECT_EQ(full["cc_payment_type"], "full");
  EXPECT_EQ(full["current_balance"], 0.0);
  EXPECT_TRUE(full["credit_limit"].is_null());
}

// Errors from the body check come back bare ("name required"), while the store's refusals carry
// the command name and "invalid:" or "sqlite:".
TEST_F(AccountCommands, CreateRefusesBadTypesAndBothWritesStoreTheRateAsSent) {
  struct Refusal {
    json body;
    const char* error;
  } refusals[] = {
      {json::object(), "name required"},
      {{{"name", 5}}, "name required"},
      {{{"name", " \t"}}, "name required"},
      {{{"name", "A"}, {"interest_rate", -0.1}}, "interest_rate must be between 0 and 10"},
      {{{"name", "A"}, {"cc_fixed_amount", -250}}, "cc_fixed_amount must be non-negative"},
      {{{"name", "A"}, {"cc_closing_day", 12.5}}, "cc_closing_day must be a whole number"},
      {{{"name", "A"}, {"type", "Checking"}},
       R"(create_account: invalid: type must be one of ["checking", "savings", "credit_card", "investment", "other", "line_of_credit"])"},
      {{{"name", "A"}, {"cc_payment_type", "weekly"}},
       R"(create_account: invalid: cc_payment_type must be one of ["full", "fixed", "minimum"])"},
      {{{"name", "A"}, {"cc_payment_account_id", 999}}, "create_account: sqlite: FOREIGN KEY constraint failed"},
  };
  // A number for the name is of the wrong kind and counts as absent. " \t" is blank text,
  // "Checking" is refused because it is not one of the listed types as written, and payer 999
  // fails the foreign key.
  for (const auto& r : refusals) EXPECT_EQ(error("create_account", {{"body", r.body}}), r.error) << r.body.dump();
  // No refused create leaves a row behind.
  EXPECT_EQ(count("accounts"), 0);

  // The page sends the fraction: 100 % is 1.0 and 250 % is 2.5, on create
  // as on update, with no second division of a rate of one or more.
  const auto id = create_id({{"name", "B"}});
  // Rates of one and above are stored unchanged by both commands, so 2.5 stays 2.5 and is not read
  // as 2.5 %.
  for (double rate : {0.199, 0.24, 0.99, 1.0, 1.5, 2.5, 0.07125, 0.0}) {
    EXPECT_EQ(create({{"name", "A"}, {"interest_rate", rate}})["interest_rate"], rate) << rate;
    EXPECT_EQ(ok("update_account", {{"accountId", id}, {"body", {{"interest_rate", rate}}}})["interest_rate"], rate)
        << rate;
  }
  EXPECT_EQ(error("update_account", {{"accountId", id}, {"body", {{"interest_rate", -0.01}}}}),
            "interest_rate must be between 0 and 10");
}

// The card has no payment type, so it defaults to "full", and it is paid from the checking
// account.
TEST_F(AccountCommands, UpdateKeepsTheTypeAndThePaymentBillInStep) {
  const auto checking = create_id({{"name", "Checking"}});
  const auto card = create_id({{"name", "Visa"}, {"type", "credit_card"}, {"cc_payment_account_id", checking}});

  // Sending the unchanged type along with other fields is accepted.
  EXPECT_EQ(ok("update_account", {{"accountId", card}, {"body", {{"type", "credit_card"}, {"name", "Visa 2"}}}})["name"],
            "Visa 2");
  EXPECT_EQ(error("update_account", {{"accountId", card}, {"body", {{"type", "savings"}, {"name", "X"}}}}),
            "update_account: invalid: an account's type can't be changed after it's created "
            "(credit_card \u2192 savings); create a new account instead");
  EXPECT_EQ(error("update_account", {{"accountId", 999}, {"body", {{"name", "X"}}}}),
            "update_account: invalid: account 999 not found");
  EXPECT_EQ(error("update_account", {{"accountId", card}, {"body", {{"cc_payment_type", "weekly"}}}}),
            "update_account: invalid: cc_payment_type 'weekly' is not valid for a credit_card");
  // The refused updates with name "X" renamed nothing, so the name is still the one from the first
  // update.
  EXPECT_EQ(text(db, fmt::format("SELECT name FROM accounts WHERE id = {}", card)), "Visa 2");

  // Emptying the paying account empties it on the payment bill too.
  json emptied = ok("update_account", {{"accountId", card}, {"body", {{"cc_payment_account_id", nullptr}}}});
  // Setting the paying account to null empties it on the card's payment bill too. No bill at all
  // is left with a payer, because checking has none of its own.
  EXPECT_TRUE(emptied["cc_payment_account_id"].is_null());
  EXPECT_EQ(count("bills", "pay_from_account_id IS NOT NULL"), 0);
  // Setting the paying account again puts it back on that same bill.
  ok("update_account", {{"accountId", card}, {"body", {{"cc_payment_account_id", checking}}}});
  EXPECT_EQ(count("bills", fmt::format("pay_from_account_id = {}", checking)), 1);

  ok("update_account", {{"accountId", card}, {"body", {{"cc_fixed_amount", 75}}}});
  // The bill's label and payer stay as they were; only its amount follows the fixed amount.
  EXPECT_EQ(payment_bill(card), fmt::format("Visa payment 75.0 {} {} {} {} 0 monthly {}\n", checking, card, card, card,
                                            month_key(local_today())));

  // Without a payment bill, a fixed amount makes one for a card, not for savings.
  testing::exec(db, fmt::format("DELETE FROM bills WHERE parent_account_id = {}", card));
  // With the bill deleted by hand, this update makes a new one labelled from the card's current
  // name, "Visa 2".
  ok("update_account", {{"accountId", card}, {"body", {{"cc_fixed_amount", 80}}}});
  EXPECT_EQ(payment_bill(card), fmt::format("Visa 2 payment 80.0 {} {} {} {} 0 monthly {}\n", checking, card, card, card,
                                            month_key(local_today())));
  // A savings account stores a card field like cc_fixed_amount but gets no payment bill.
  const auto savings = create_id({{"name", "Savings"}, {"type", "savings"}});
  EXPECT_EQ(ok("update_account", {{"accountId", savings}, {"body", {{"cc_fixed_amount", 80}}}})["cc_fixed_amount"],
            80.0);
  EXPECT_EQ(payment_bill(savings), "none");
}

TEST_F(AccountCommands, ACreditLinesInterestBillFollowsItsSettingBothWays) {
  const auto checking = create_id({{"name", "Checking"}});
  const std::string month = month_key(local_today());
  const auto line = create_id({{"name", "HELOC"}, {"type", "line_of_credit"}, {"loc_payment_type", "interest_only"},
                               {"cc_payment_account_id", checking}});
  // The interest-only line's bill gets an amount change so the test can check that removing the
  // bill also removes it.
  const auto bill = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", line));
  testing::add_entry(db, bill, "2025-05-01", "set", "30");
  auto set = [&](std::int64_t id, json mode) {
    return ok("update_account", {{"accountId", id}, {"body", {{"loc_payment_type", mode}}}})["loc_payment_type"];
  };

  // Yes -> No: the setting and its bill go (with the bill's amount changes).
  EXPECT_TRUE(set(line, nullptr).is_null());
  // With the mode cleared to null, the bill and its amount change are both gone.
  EXPECT_EQ(payment_bill(line), "none");
  EXPECT_EQ(count("amount_changes"), 0);
  // No -> Yes: the line gets its payment bill, paid from its paying account.
  EXPECT_EQ(set(line, "interest_only"), "interest_only");
  // The new bill takes its payer from the line's cc_payment_account_id.
  EXPECT_EQ(payment_bill(line), fmt::format("HELOC payment 0.0 {} {} {} {} 0 monthly {}\n", checking, line, line, line,
                                            month));
  // Saying Yes again makes no second bill; an untouched save keeps it.
  set(line, "interest_only");
  ok("update_account", {{"accountId", line}, {"body", {{"name", "HELOC"}}}});
  // Neither setting the same mode again nor saving only the name adds a second bill.
  EXPECT_EQ(count("bills", fmt::format("parent_account_id = {}", line)), 1);

  // A line's mode is one of its set, whichever command stores it.
  const std::string not_a_mode = R"(loc_payment_type must be one of ["fixed", "interest_only"])";
  // Modes are matched as written: "Interest only" is refused by update and by create alike.
  EXPECT_EQ(error("update_account", {{"accountId", line}, {"body", {{"loc_payment_type", "Interest only"}}}}),
            "update_account: invalid: " + not_a_mode);
  EXPECT_EQ(error("create_account", {{"body", {{"name", "L2"}, {"type", "line_of_credit"}, {"loc_payment_type", "weekly"}}}}),
            "create_account: invalid: " + not_a_mode);
  EXPECT_EQ(count("accounts", "name = 'L2'"), 0);

  // A line created with No gets its bill when switched to Yes.
  const auto other = create_id({{"name", "Line"}, {"type", "line_of_credit"}});
  // A line created with no mode starts with no bill.
  EXPECT_EQ(payment_bill(other), "none");
  set(other, "interest_only");
  EXPECT_EQ(count("bills", fmt::format("parent_account_id = {}", other)), 1);
}

// A card's statement days are days of a month, on a create and an update;
// a refused one leaves the account as it was.
TEST_F(AccountCommands, StatementDaysAreDaysOfAMonth) {
  // Each day is tried on a fresh create and on an update of the same card.
  const std::int64_t card = create_id({{"name", "Visa"}, {"type", "credit_card"}});
  for (const char* key : {"cc_closing_day", "cc_payment_day"}) {
    for (int day : {1, 31}) {
      EXPECT_EQ(create({{"name", "Card"}, {"type", "credit_card"}, {key, day}})[key], day) << key;
      EXPECT_EQ(ok("update_account", {{"accountId", card}, {"body", {{key, day}}}})[key], day) << key;
    }
    // 0, 32 and -1 are all refused with the store's prefixed text, unlike the bare "must be
    // between" of the body check.
    for (int day : {0, 32, -1}) {
      const std::string want = fmt::format("{} must be between 1 and 31", key);
      EXPECT_EQ(error("create_account", {{"body", {{"name", "Bad"}, {"type", "credit_card"}, {key, day}}}}),
                "create_account: invalid: " + want)
          << day;
      // The update also sends a new name, so a refused day proves that nothing else in the body
      // was written.
      EXPECT_EQ(error("update_account", {{"accountId", card}, {"body", {{key, day}, {"name", "Renamed"}}}}),
                "update_account: invalid: " + want)
          << day;
    }
  }
  EXPECT_EQ(count("accounts", "name IN ('Bad', 'Renamed')"), 0);
}

// A card's or credit line's balance is what it owes: a negative is refused
// by both writes, naming the key, and changes nothing; other accounts may
// hold one; a negative already stored still loads and can be set right.
TEST_F(AccountCommands, ADebtBalanceIsWhatIsOwedAndNeverNegative) {
  // The store refuses a negative balance for both debt types, on create and on update.
  const std::string refusal = "invalid: current_balance is what a credit card or line of credit owes and can't be "
                              "negative; enter 0 for one in credit";
  for (const char* type : {"credit_card", "line_of_credit"}) {
    SCOPED_TRACE(type);
    const std::int64_t id = create_id({{"name", "Owed"}, {"type", type}, {"current_balance", 40}});
    // Uses `call` instead of `error` so it can inspect the API error object's field and rule.
    Answer made = call("create_account", {{"body", {{"name", "Bad"}, {"type", type}, {"current_balance", -50}}}});
    ASSERT_EQ(made.kind, Answer::Kind::api_error);
    EXPECT_EQ(made.value["field"], "current_balance");
    EXPECT_EQ(made.value["rule"], "negative");
    EXPECT_EQ(error("update_account", {{"accountId", id}, {"body", {{"current_balance", -0.01}, {"name", "Renamed"}}}}),
              "update_account: " + refusal);
    // A negative balance written straight into the table still loads, and an update can correct
    // it.
    testing::exec(db, fmt::format("UPDATE accounts SET current_balance = -50 WHERE id = {}", id));
    EXPECT_EQ(ok("update_account", {{"accountId", id}, {"body", {{"current_balance", 50}}}})["current_balance"], 50.0);
  }
  EXPECT_EQ(count("accounts", "name IN ('Bad', 'Renamed')"), 0);
  // A checking account may be overdrawn.
  EXPECT_EQ(create({{"name", "Overdrawn"}, {"type", "checking"}, {"current_balance", -50}})["current_balance"], -50.0);
}

TEST_F(AccountCommands, BalanceUpdatesNeedABalance) {
  const auto id = create_id({{"name", "Checking"}, {"current_balance", 250}});
  struct Case {
    json body;
    double balance;
  } cases[] = {
      {{{"posted_balance", -500}, {"pending_amount", -40}}, -540},
      {{{"current_balance", 1200}}, 1200},
      {{{"current_balance", 1200}, {"posted_balance", 10}}, 10},
      {{{"posted_balance", 10}}, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ok("update_balance", {{"accountId", id}, {"body", c.body}})["current_balance"], c.balance);
  // Four accepted updates give four history rows, so the create with 250 is expected to add none.
  EXPECT_EQ(count("balance_history"), 4);

  // Every body here lacks a current_balance of the number kind, and none has a posted balance that
  // can stand in for it: a text "9", a null, a body that is not an object, and a null posted
  // balance all count as absent.
  for (const json& body : {json::object(), json{{"pending_amount", 5}}, json{{"current_balance", "9"}}, json(nullptr),
                           json{{"current_balance", nullptr}}, json{{"posted_balance", nullptr}}})
    EXPECT_EQ(error("update_balance", {{"accountId", id}, {"body", body}}), "current_balance required");
  // 1e13 is outside the amount limit of ±1e12.
  EXPECT_EQ(error("update_balance", {{"accountId", id}, {"body", {{"current_balance", 1e13}}}}),
            "current_balance must be between -1,000,000,000,000 and 1,000,000,000,000");
  // An unknown account passes the body check and is refused by the store.
  EXPECT_EQ(error("update_balance", {{"accountId", 999}, {"body", {{"current_balance", 1}}}}),
            "update_balance: invalid: account 999 not found");
  // None of the refused updates changed anything: the balance is still the last accepted one, 10,
  // and the history still has 4 rows.
  EXPECT_EQ(testing::number(db, fmt::format("SELECT current_balance FROM accounts WHERE id = {}", id)), 10.0);
  EXPECT_EQ(count("balance_history"), 4);
}

// Every date a person sees of an account is the local date, the one "today"
// the forecast uses: near midnight the UTC date is a day off (behind in Los
// Angeles in the evening, ahead in Kiritimati after midnight).
TEST_F(AccountCommands, DatesAreTheLocalDateNearMidnight) {
  struct Case {
    const char* zone;
    // The UTC time is rebuilt with timegm, so the local date depends only on the zone set in TZ.
    int hour, minute;  // UTC, on 31 March 2027, or on 1 April when next_day
    bool next_day;
    const char* local;
  } cases[] = {
      {"America/Los_Angeles", 5, 30, true, "2027-03-31"},  // 22:30 on 31 March, UTC already 1 April
      {"America/Los_Angeles", 7, 30, false, "2027-03-31"}, // 00:30 on 31 March
      {"America/Los_Angeles", 6, 59, true, "2027-03-31"},  // 23:59 on 31 March
      {"Pacific/Kiritimati", 10, 30, false, "2027-04-01"},  // 00:30 on 1 April, UTC still 31 March
      {"Pacific/Kiritimati", 9, 30, false, "2027-03-31"},   // 23:30 on 31 March
  };
  // Copied into a string because setenv may overwrite the text that getenv's pointer refers to.
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {:02}:{:02} UTC", c.zone, c.hour, c.minute));
    setenv("TZ", c.zone, 1);
    // tzset makes the C time functions reread TZ after it changes.
    tzset();
    std::tm utc{};
    utc.tm_year = 2027 - 1900;
    // tm_mon counts from 0, so 3 is April and 2 is March.
    utc.tm_mon = c.next_day ? 3 : 2;
    utc.tm_mday = c.next_day ? 1 : 31;
    utc.tm_hour = c.hour;
    utc.tm_min = c.minute;
    // The context's today is the local date at that instant, not the system clock's.
    const CommandContext ctx{path, local_date_at(timegm(&utc))};
    EXPECT_EQ(date_text(ctx.today), c.local);

    // dispatch is given this context so that the command stamps the fixed local date instead of
    // today's.
    Answer made = dispatch(ctx, "create_account", {{"body", {{"name", c.zone}, {"current_balance", 10}}}});
    ASSERT_TRUE(made.ok()) << made.message();
    EXPECT_EQ(made.json()["created_at"], c.local);
    EXPECT_EQ(made.json()["balance_updated_at"], c.local);
    Answer updated = dispatch(ctx, "update_balance", {{"accountId", made.json()["id"]}, {"body", {{"current_balance", 20}}}});
    ASSERT_TRUE(updated.ok()) << updated.message();
    EXPECT_EQ(updated.json()["balance_updated_at"], c.local);
  }
  // Puts back the process time zone so that later tests see the one they started with.
  if (saved) setenv("TZ", saved_tz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(AccountCommands, DeleteTakesWhatHangsOnTheAccount) {
  const auto checking = create_id({{"name", "Checking"}});
  // A second card paid from the first card checks that a payer being deleted gets nulled.
  const auto card = create_id({{"name", "Visa"}, {"type", "credit_card"}, {"cc_payment_account_id", checking}});
  const auto other_card = create_id({{"name", "Amex"}, {"type", "credit_card"}, {"cc_payment_account_id", card}});
  const auto payment = testing::scalar(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", card));
  testing::add_entry(db, payment, "2025-05-01", "set", "300");
  testing::insert(db, "bills", "label, default_amount, start_month, pay_from_account_id",
                  fmt::format("'Gym', 30, '2025-01-01', {}", card));
  testing::insert(db, "bills", "label, default_amount, start_month, pay_to_account_id",
                  fmt::format("'Extra', 30, '2025-01-01', {}", card));
  testing::insert(db, "bills", "label, default_amount, start_month, pay_to_account_id, is_auto_generated",
                  fmt::format("'Auto', 30, '2025-01-01', {}, 1", card));
  testing::insert(db, "balance_history", "account_id, balance", fmt::format("{}, 5", card));
  // Transfers into the card go with it; one out of it keeps its destination
  // and takes the fallback account as its source.
  testing::insert(db, "one_time_transfers", "label, amount, planned_month, from_account_id, to_account_id",
                  fmt::format("'Pay down', 250, '2025-06-01', {}, {}", checking, card));
  testing::insert(db, "one_time_transfers", "label, amount, planned_month, from_account_id, to_account_id",
                  fmt::format("'Cash advance', 40, '2025-06-01', {}, {}", card, checking));

  // An unknown account is refused before anything is removed, so both transfers are still there.
  EXPECT_EQ(error("delete_account", {{"accountId", 999}}), "delete_account: invalid: account 999 not found");
  EXPECT_EQ(count("one_time_transfers"), 2);
  // A successful delete answers with null instead of a row.
  EXPECT_TRUE(ok("delete_account", {{"accountId", card}}).is_null());
  EXPECT_EQ(count("accounts", fmt::format("id = {}", card)), 0);
  EXPECT_EQ(count("bills", fmt::format("id = {} OR label = 'Auto'", payment)), 0);
  EXPECT_EQ(count("amount_changes"), 0);
  // The manual bills stay, and both of their account columns are emptied.
  EXPECT_EQ(count("bills", "label IN ('Gym', 'Extra') AND pay_from_account_id IS NULL AND pay_to_account_id IS NULL"),
            2);
  EXPECT_EQ(count("accounts", fmt::format("id = {} AND cc_payment_account_id IS NULL", other_card)), 1);
  EXPECT_EQ(count("balance_history"), 0);
  EXPECT_EQ(count("one_time_transfers", "label = 'Pay down'"), 0);
  // The transfer out of the card keeps its destination, and its source becomes null.
  EXPECT_EQ(count("one_time_transfers",
                  fmt::format("label = 'Cash advance' AND from_account_id IS NULL AND to_account_id = {}", checking)),
            1);
  // "Amex payment " is 13 characters, so the other card's payment bill is checked to still exist
  // by its label alone.
  EXPECT_EQ(payment_bill(other_card).substr(0, 13), "Amex payment ");
}

TEST_F(AccountCommands, ListShowsActiveAccountsInOrder) {
  create({{"name", "b"}});
  create({{"name", "Z"}});
  // The negative sort order puts "a" first. Z was created after b yet comes before it, so ties are
  // not ordered by when each account was made.
  create({{"name", "a"}, {"sort_order", -1}});
  const auto hidden = create_id({{"name", "hidden"}});
  // Inactive accounts drop out of the list.
  ok("update_account", {{"accountId", hidden}, {"body", {{"is_active", 0}}}});
  std::string names;
  for (const auto& a : ok("list_accounts")) names += a["name"].get<std::string>() + " ";
  EXPECT_EQ(names, "a Z b ");
  ok("update_account", {{"accountId", hidden}, {"body", {{"is_active", 1}}}});
  // Once reactivated, the hidden account counts again, making four.
  EXPECT_EQ(ok("list_accounts").size(), 4u);
}

}  // namespace
}  // namespace tillora
