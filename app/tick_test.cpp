// A ticked payment into a card or a line of credit keeps what its row showed
// on the tick's own row: no later action changes the figure, no schedule row
// is written for it, and the untick takes the tick and its figure and
// nothing else. Each case opens one kind of payment, ticks it in one month
// (last, this, next or the one after), runs one later action, and reads the
// month's checklist row, every stored table and (this month) the forecast.
#include "app/cmd_test_db.h"
#include "app/command_test_support.h"
#include "database/open_rw.h"
#include "db-writer/stored_month.h"
#include "schema/testdata/fixtures.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace tillora::tick_test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

std::string month_from_now(int n) {
  const Month now = first_of_month(local_today());
  const auto m = std::chrono::year_month{now.year(), now.month()} + std::chrono::months{n};
  return month_key(Month{m / std::chrono::day{1}});
}

json okay(std::string_view command, const json& args = json::object()) {
  Answer a = dispatch(command, args);
  EXPECT_TRUE(a.ok()) << command << ": " << a.message();
  return a.json();
}

// Every row of every table (but SQLite's own), column by column as quote()
// writes it, so that two dumps are equal only when the stored values are.
std::map<std::string, std::string> dump(const sqlite::Connection& db) {
  std::map<std::string, std::string> out;
  const std::string tables = testing::lines(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  std::istringstream names(tables);
  for (std::string table; std::getline(names, table);) {
    const std::string expr = testing::text(
        db, fmt::format("SELECT GROUP_CONCAT('quote(\"' || name || '\")', ' || ''|'' || ') FROM pragma_table_info('{}')",
                        table));
    out[table] = testing::lines(db, fmt::format("SELECT {} FROM \"{}\" ORDER BY rowid", expr, table));
  }
  return out;
}

// The dump without one table.
std::map<std::string, std::string> without(std::map<std::string, std::string> d, const std::string& table) {
  d.erase(table);
  return d;
}

// The payment a case ticks.
struct Payment {
  const sqlite::Connection* db = nullptr;
  std::int64_t checking = 0;
  std::int64_t account = 0;
  std::int64_t bill = 0;
  std::string month;
  std::string now = testing::this_month_key();
  std::string next = next_month_key(now);
};

struct Kind {
  const char* name;
  json account;  // create_account's body, without its name, balance and payer
  // What else the kind needs before the tick (the bill it ticks, when the
  // account has no payment bill of its own).
  std::function<void(Payment&)> setup = [](Payment&) {};
};

json bill_into(const Payment& p, const char* label, double amount) {
  return okay("create_bill", {{"body", {{"label", label}, {"default_amount", amount}, {"frequency", "monthly"},
                                        {"start_month", month_from_now(-1)}, {"pay_from_account_id", p.checking},
                                        {"pay_to_account_id", p.account}}}});
}

const Kind kKinds[] = {
    {"minimum card", {{"type", "credit_card"}, {"cc_payment_type", "minimum"}, {"interest_rate", 0.24}}},
    {"fixed card", {{"type", "credit_card"}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 300}}},
    {"pay-in-full card with statement amounts", {{"type", "credit_card"}, {"cc_payment_type", "full"}},
     [](Payment& p) {
       okay("set_statement_window", {{"accountId", p.account},
                                     {"body", {{"paid_this_month", false}, {"m1_amount", 300}, {"m2_amount", 450}}}});
     }},
    {"interest-only line",
     {{"type", "line_of_credit"}, {"loc_payment_type", "interest_only"}, {"interest_rate", 0.12}}},
    {"fixed line", {{"type", "line_of_credit"}, {"loc_payment_type", "fixed"}, {"interest_rate", 0.1}},
     [](Payment& p) { p.bill = bill_into(p, "Line payment", 300)["id"]; }},
    {"fixed card with a second bill into it",
     {{"type", "credit_card"}, {"cc_payment_type", "fixed"}, {"cc_fixed_amount", 600}},
     [](Payment& p) { bill_into(p, "Gym on the card", 500); }},
    {"minimum card, the month holding the person's own amount",
     {{"type", "credit_card"}, {"cc_payment_type", "minimum"}, {"interest_rate", 0.24}},
     [](Payment& p) {
       okay("set_month_override", {{"body", {{"bill_id", p.bill}, {"effective_month", p.month}, {"amount", 75}}}});
     }},
};

struct Later {
  const char* name;
  std::function<void(const Payment&)> run;
  // The kinds the action can be taken on; a case of any other kind would be
  // refused and test nothing, so it is left out.
  std::function<bool(const Kind&)> takes = [](const Kind&) { return true; };
};

bool card_paid(const Kind& kind, std::initializer_list<const char*> modes) {
  if (kind.account["type"] != "credit_card") return false;
  for (const char* mode : modes)
    if (kind.account["cc_payment_type"] == mode) return true;
  return false;
}
// Prune plans cards paid their minimum or a fixed amount only.
bool planned_by_prune(const Kind& kind) { return card_paid(kind, {"minimum", "fixed"}); }
// Only a card paid in full has a statement window.
bool has_statement_window(const Kind& kind) { return card_paid(kind, {"full"}); }

void apply_plan(const Payment& p) {
  // Above every kind's minimum (the fixed card and its second bill ask $1,100).
  okay("strategy_apply", {{"body", {{"attack_order", {p.account}}, {"monthly_budget", 1500}}}});
  EXPECT_EQ(testing::scalar(*p.db, "SELECT COUNT(*) FROM strategy_config"), 1) << "the plan is stored";
}

const Later kLater[] = {
    {"nothing", [](const Payment&) {}},
    {"a balance update to what is left",
     [](const Payment& p) { okay("update_balance", {{"accountId", p.account}, {"body", {{"current_balance", 100}}}}); }},
    {"the statement window with new amounts",
     [](const Payment& p) {
       okay("set_statement_window",
            {{"accountId", p.account}, {"body", {{"paid_this_month", true}, {"m1_amount", 150}, {"m2_amount", 50}}}});
     },
     has_statement_window},
    {"a mode switch, confirmed",
     [](const Payment& p) {
       okay("cc_set_mode",
            {{"accountId", p.account}, {"body", {{"mode", "fixed"}, {"fixed_amount", 120}, {"confirm_wipe_schedule", true}}}});
     }},
    {"a Prune plan applied", apply_plan, planned_by_prune},
    {"a Prune plan applied and cleared", [](const Payment& p) { apply_plan(p), okay("strategy_clear"); },
     planned_by_prune},
    {"a Prune plan applied, cleared and applied again",
     [](const Payment& p) { apply_plan(p), okay("strategy_clear"), apply_plan(p); }, planned_by_prune},
    {"a change from a month on",
     [](const Payment& p) {
       okay("create_bill_schedule",
            {{"body", {{"bill_id", p.bill}, {"effective_month", month_from_now(-1)}, {"amount", 250}}}});
     }},
    {"another bill into the account", [](const Payment& p) { bill_into(p, "Streaming on the account", 500); }},
    {"the month's own amounts removed, then a plan applied",
     [](const Payment& p) {
       const std::string ids = testing::lines(
           *p.db, fmt::format("SELECT id FROM amount_changes WHERE item_id = {} AND effective_month = '{}' "
                              "AND one_month = 1",
                              p.bill, p.month));
       std::istringstream each(ids);
       for (std::string id; std::getline(each, id);) okay("delete_bill_schedule", {{"entryId", std::stoll(id)}});
       apply_plan(p);
     },
     planned_by_prune},
};

class Ticks : public testing::CommandDbTest {
 protected:
  std::int64_t checking =
      ok("create_account", {{"body", {{"name", "Chk"}, {"type", "checking"}, {"current_balance", 20000}}}})["id"];
  Payment p;

  void open(const Kind& kind, const std::string& month, double owed = 3000) {
    p = Payment{};
    p.db = &db;
    p.checking = checking;
    p.month = month;
    json body = kind.account;
    body["name"] = kind.name;
    body["current_balance"] = owed;
    body["cc_payment_account_id"] = checking;
    p.account = ok("create_account", {{"body", body}})["id"];
    auto payment = testing::lines(db, fmt::format("SELECT id FROM bills WHERE parent_account_id = {}", p.account));
    if (!payment.empty()) {
      p.bill = std::stoll(payment);
      ok("update_bill",
         {{"billId", p.bill}, {"body", {{"pay_from_account_id", checking}, {"start_month", month_from_now(-1)}}}});
    }
    kind.setup(p);
  }

  json row(const std::string& month) {
    const json checklist = ok("this_month", {{"month", month}});
    for (const json& b : checklist["bills"])
      if (b["id"] == p.bill) return b;
    ADD_FAILURE() << "no row for bill " << p.bill << " in " << checklist.dump();
    return json::object();
  }
  std::optional<double> projected(const std::string& month) {
    const json forecast = ok("project", {{"req", {{"start_month", month}, {"end_month", next_month_key(month)}}}});
    for (const json& m : forecast["months"]) {
      if (m["month"] != month) continue;
      auto it = m["bills_applied"].find(std::to_string(p.bill));
      if (it != m["bills_applied"].end()) return it->get<double>();
    }
    return std::nullopt;
  }
  Answer tick(const std::string& month) {
    return call("mark_complete", {{"eventType", "bill"}, {"eventId", p.bill}, {"month", month}});
  }
  void untick(const std::string& month) {
    ok("mark_incomplete", {{"eventType", "bill"}, {"eventId", p.bill}, {"month", month}});
  }
  // The tick's stored figure, "NULL" when it kept none, "" when no tick stands.
  std::string kept(const std::string& month) {
    return testing::lines(db, fmt::format("SELECT quote(paid_amount) FROM event_completions WHERE event_type = 'bill' "
                                          "AND event_id = {} AND month = '{}'",
                                          p.bill, month));
  }
  void check(const Kind& kind, const std::string& month, const Later& later);
  // Back to the checking account alone, for the next case.
  void tidy() {
    ok("strategy_clear");
    EXPECT_TRUE(db.exec(fmt::format("DELETE FROM event_completions; DELETE FROM amount_changes; DELETE FROM bills; "
                                    "DELETE FROM accounts WHERE id <> {}",
                                    checking)));
  }
};

// One case: a fresh payment of the kind, ticked in the month, then the later
// action, then the untick. A failed ASSERT ends the case only.
void Ticks::check(const Kind& kind, const std::string& month, const Later& later) {
  SCOPED_TRACE(fmt::format("{}, ticked for {}, then {}", kind.name, month, later.name));
  open(kind, month);
  const json before = row(month);
  const double shown = before["display_amount"];
  ASSERT_GT(shown, 0.0);
  const auto untouched = dump(db);

  ASSERT_TRUE(tick(month).ok());
  EXPECT_EQ(kept(month), fmt::format("{}\n", json(shown).dump()));
  EXPECT_EQ(without(dump(db), "event_completions"), without(untouched, "event_completions"))
      << "the tick writes its own row alone";

  later.run(p);

  const json after = row(month);
  EXPECT_EQ(after["completed"], true);
  EXPECT_EQ(after["amount_kept"], true);
  EXPECT_EQ(after["display_amount"], shown);
  // Ticked off: the forecast pays it no second time.
  if (month == p.now) {
    EXPECT_EQ(projected(month), std::nullopt);
  }

  auto ticked = dump(db);
  const std::string tick_row = testing::lines(
      db, fmt::format("SELECT id FROM event_completions WHERE event_type = 'bill' AND event_id = {} AND month = '{}'",
                      p.bill, month));
  untick(month);
  EXPECT_EQ(kept(month), "");
  const auto unticked = dump(db);
  // The untick removes the tick's row and nothing else (a later action may have ticked another month).
  std::string& completions = ticked.at("event_completions");
  const auto at = completions.find(tick_row.substr(0, tick_row.size() - 1) + "|");
  ASSERT_NE(at, std::string::npos);
  completions.erase(at, completions.find('\n', at) + 1 - at);
  EXPECT_EQ(unticked, ticked) << "the untick removes the tick alone";
  if (std::string_view(later.name) == "nothing") {
    EXPECT_EQ(unticked, untouched);
  }

  // Open again, the row pays what the account asks now (a future month of an
  // account left without debt lists nothing to pay).
  const json checklist = ok("this_month", {{"month", month}});
  for (const json& open_again : checklist["bills"]) {
    if (open_again["id"] != p.bill) continue;
    EXPECT_EQ(open_again["completed"], false);
    if (month == p.now) {
      EXPECT_EQ(projected(month), open_again["display_amount"].get<double>());
    }
  }
}

TEST_F(Ticks, ATickedPaymentKeepsWhatItPaidThroughEveryLaterAction) {
  for (const Kind& kind : kKinds)
    for (int offset : {-1, 0, 1, 2})
      for (const Later& later : kLater) {
        if (!later.takes(kind)) continue;
        check(kind, month_from_now(offset), later);
        tidy();
      }
}

// What the row shows is what the month shows at the tick, month by month: a
// minimum card's payment falls as its balance does.
TEST_F(Ticks, EachMonthKeepsItsOwnRowsFigure) {
  open(kKinds[0], p.now, 6000);
  std::map<std::string, double> shown;
  for (int offset : {0, 1, 2}) shown[month_from_now(offset)] = row(month_from_now(offset))["display_amount"];
  ASSERT_NE(shown[month_from_now(0)], shown[month_from_now(2)]);
  for (int offset : {2, 1, 0}) ASSERT_TRUE(tick(month_from_now(offset)).ok());
  for (const auto& [month, figure] : shown) {
    EXPECT_EQ(kept(month), fmt::format("{}\n", json(figure).dump())) << month;
    EXPECT_EQ(row(month)["display_amount"], figure) << month;
  }
}

// A tick sent with a day other than the first is stored as sent and ticks
// nothing; it keeps no figure, since no row shows one for that day.
TEST_F(Ticks, ATickOnAnotherDayOfTheMonthKeepsNoFigure) {
  open(kKinds[0], p.now);
  const std::string fifteenth = p.now.substr(0, 8) + "15";
  const auto untouched = dump(db);
  ASSERT_TRUE(tick(fifteenth).ok());
  EXPECT_EQ(kept(fifteenth), "NULL\n");
  EXPECT_EQ(without(dump(db), "event_completions"), without(untouched, "event_completions"));
  EXPECT_EQ(row(p.now)["completed"], false);
}

// The card tile's "Already paid" is month 1's tick: the window ticks with the
// amount typed, else the one shown; a month already ticked keeps its figure
// whatever the window writes; clearing it unticks, and its amounts stay the
// window's.
TEST_F(Ticks, TheStatementWindowTicksAndUnticksAsTheChecklistDoes) {
  open(kKinds[2], p.now, 600);
  auto window = [&](const json& body) { ok("set_statement_window", {{"accountId", p.account}, {"body", body}}); };
  auto statement_rows = [&] {
    return testing::lines(db, fmt::format("SELECT effective_month || ' ' || source || ' ' || value FROM amount_changes "
                                          "WHERE item_id = {} AND one_month = 1 ORDER BY effective_month",
                                          p.bill));
  };

  window({{"paid_this_month", true}, {"m1_amount", 600}});
  EXPECT_EQ(kept(p.now), "600.0\n");
  window({{"paid_this_month", true}, {"m1_amount", 150}, {"m2_amount", 50}});
  EXPECT_EQ(kept(p.now), "600.0\n");
  EXPECT_EQ(ok("get_statement_window", {{"accountId", p.account}})["m1_amount"], 600.0);
  EXPECT_EQ(row(p.now)["display_amount"], 600.0);

  // Next month ticked early keeps the window's amount for it, which stays the window's.
  ASSERT_TRUE(tick(p.next).ok());
  EXPECT_EQ(kept(p.next), "50.0\n");
  window({{"paid_this_month", true}, {"m2_amount", 70}});
  EXPECT_EQ(kept(p.next), "50.0\n");
  EXPECT_EQ(row(p.next)["display_amount"], 50.0);
  EXPECT_EQ(statement_rows(), fmt::format("{} statement 70.0\n", p.next));

  window({{"paid_this_month", false}, {"m1_amount", 300}});
  EXPECT_EQ(kept(p.now), "");
  EXPECT_EQ(statement_rows(), fmt::format("{} statement 300.0\n", p.now));
  // Ticked again from the tile with no amount typed: what the row shows.
  window({{"paid_this_month", true}});
  EXPECT_EQ(kept(p.now), "300.0\n");
  EXPECT_EQ(row(p.now)["display_amount"], 300.0);
}

// Files that earlier releases made (see schema/testdata/releases): on 10 March
// 2027 three payments ticked for March, and the fixed card's for April over
// the person's own $200.00. Opened now, each ticked row shows what its tick
// kept, or says none was kept (version 6, and April's tick), and a Prune plan
// or removing the person's amount afterwards gives it no figure. Read as it
// stands, before anything upgrades it, the file answers the same: the whole
// checklist of both months is one answer before the upgrade and after it.
TEST(TicksOfEarlierReleases, KeepWhatTheyKeptAndTakeNoLaterFigure) {
  for (int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    testing::TempDir dir;
    const std::string path = dir.file("tillora.db");
    std::filesystem::copy_file(testdata::release_file(version), path);
    testing::ScopedDbEnv env{path};
    auto checklists = [] {
      return json::array({okay("this_month", {{"month", "2027-03"}}), okay("this_month", {{"month", "2027-04"}})});
    };
    const json before = checklists();
    ASSERT_EQ(testdata::stored_version(path), version);
    // Opened today, as the application's start opens it.
    ASSERT_TRUE(open_rw(path, local_today()).has_value());
    ASSERT_EQ(testdata::stored_version(path), SCHEMA_VERSION);
    EXPECT_EQ(checklists(), before);
    const json kept = version == 6 ? json{{"1", nullptr}, {"2", nullptr}, {"3", nullptr}}
                                   : json{{"1", 61.0}, {"2", 300.0}, {"3", 30.0}};
    auto rows = [](const std::string& month) {
      json out = json::object();
      const json checklist = okay("this_month", {{"month", month}});
      for (const json& b : checklist["bills"])
        if (b["completed"] == true)
          out[std::to_string(b["id"].get<int>())] = b["amount_kept"] == true ? b["display_amount"] : json(nullptr);
      return out;
    };
    EXPECT_EQ(rows("2027-03"), kept);
    EXPECT_EQ(rows("2027-04"), (json{{"2", nullptr}}));

    const std::int64_t own = testing::scalar(
        *sqlite::Connection::open(path, sqlite::OpenMode::read_only),
        "SELECT id FROM amount_changes WHERE item_id = 2 AND effective_month = '2027-04-01' AND source = 'user'");
    okay("delete_bill_schedule", {{"entryId", own}});
    for (int card : {2, 3}) {
      okay("strategy_apply", {{"body", {{"attack_order", {card}}, {"monthly_budget", 900}}}});
      EXPECT_EQ(rows("2027-03"), kept);
      EXPECT_EQ(rows("2027-04"), (json{{"2", nullptr}}));
      okay("strategy_clear");
    }
  }
}

}  // namespace
}  // namespace tillora::tick_test
