// Prune preview timing on the realistic model of the projection benchmark,
// stored in a database file, with three more cards so that five cards are
// eligible for a plan (two of the model's own: one in minimum, one in fixed
// mode). Every planned card gets a payment bill from the first checking
// account; the budget is the cards' minimums plus 1,500 a month.
//
// BM_PlannerProjection is the planner's unit of work: one model load on an
// open connection and one projection over the planner's horizon (the current
// month to January of the year 30 years on). BM_PrunePreview is the whole
// `strategy_preview` command through the dispatch: opening, the planner (at
// most one load and projection per card), the plan document and the
// rollback. Their ratio shows what the plan costs beyond its projections.
#include "app/bootstrap.h"
#include "app/dispatch.h"
#include "engine/testdata/realistic_model.h"
#include "db-loader/readers.h"
#include "schema/testdata/fixtures.h"
#include "rows/statements.h"
#include "rows/transaction.h"
#include "prune/strategy.h"
#include "engine/projection.h"

#include <sstream>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

using namespace tillora;

[[noreturn]] void fail(std::string_view what, std::string_view message) {
  std::cerr << "prune_bench setup: " << what << ": " << message << "\n";
  std::exit(1);
}

void check(const WriteResult<void>& r, std::string_view what) {
  if (!r) fail(what, error_detail(r.error()));
}

template <class T>
sqlite::Value opt(const std::optional<T>& v) {
  if (!v) return nullptr;
  if constexpr (std::is_same_v<T, std::string>) return *v;
  else if constexpr (std::is_floating_point_v<T>) return double(*v);
  else return std::int64_t(*v);
}

std::string_view kind_text(AmountChangeKind k) {
  switch (k) {
    case AmountChangeKind::set: return "set";
    case AmountChangeKind::percent: return "percent";
    case AmountChangeKind::ends: return "ends";
    case AmountChangeKind::resume: return "resume";
  }
  return "set";
}

// Writes the in-memory model as live rows; `current` is the month whose
// envelope spending the model's totals become.
void store_model(const sqlite::Connection& db, const ProjectionInputs& in, Month current) {
  for (const auto& [id, a] : in.accounts) {
    check(run(db,
              "INSERT INTO accounts (id, name, type, current_balance, interest_rate, cc_payment_type, "
              "loc_payment_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
              {id, a.name, a.type, a.current_balance, opt(a.interest_rate),
               a.cc_payment_type.value_or(cc_payment_type::full), opt(a.loc_payment_type)}),
          "account");
  }
  for (const auto& [id, s] : in.scenarios) {
    check(run(db, "INSERT OR REPLACE INTO scenarios (id, name, is_baseline) VALUES (?1, ?2, ?3)",
              {id, s.name, std::int64_t(s.is_baseline)}),
          "scenario");
  }
  for (const auto& s : in.income_streams) {
    check(run(db,
              "INSERT INTO income_streams (id, scenario_id, label, amount, frequency, start_month, end_month, "
              "deposit_account_id, escalation_rate, raise_month) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
              {s.id, s.scenario_id, s.label.value_or("Income"), s.amount, s.frequency, month_key(s.start_month),
               s.end_month ? sqlite::Value(month_key(*s.end_month)) : sqlite::Value(nullptr),
               opt(s.deposit_account_id), opt(s.escalation_rate), opt(s.raise_month)}),
          "income stream");
  }
  for (const auto& b : in.bills) {
    check(run(db,
              "INSERT INTO bills (id, label, default_amount, frequency, start_month, end_month, is_seasonal, "
              "pay_from_account_id, pay_to_account_id, escalation_rate, raise_month, is_envelope) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
              {b.id, b.label, b.default_amount, b.frequency, month_key(b.start_month),
               b.end_month ? sqlite::Value(month_key(*b.end_month)) : sqlite::Value(nullptr),
               std::int64_t(b.is_seasonal), opt(b.pay_from_account_id), opt(b.pay_to_account_id),
               opt(b.escalation_rate), opt(b.raise_month), std::int64_t(b.is_envelope)}),
          "bill");
  }
  // The generated lists may hold two changes of one item for the same month;
  // the schema keeps one per month, as a user's schedule would.
  for (const auto& [type, changes] : {std::pair{"income", &in.income_changes}, std::pair{"bill", &in.bill_changes}}) {
    for (const auto& [item, list] : *changes) {
      for (const auto& c : list) {
        check(run(db,
                  "INSERT OR IGNORE INTO amount_changes (item_type, item_id, effective_month, kind, value, one_month) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                  {std::string(type), item, month_key(c.effective_month), std::string(kind_text(c.kind)), c.value,
                   std::int64_t(c.one_month)}),
              "amount change");
      }
    }
  }
  for (const auto& [bill, months] : in.monthly_overrides) {
    for (const auto& [number, amount] : months) {
      check(run(db, "INSERT INTO monthly_overrides (bill_id, month_number, amount) VALUES (?1, ?2, ?3)",
                {bill, std::int64_t(number), amount}),
            "override");
    }
  }
  for (const auto& [bill, spent] : in.spending_totals) {
    check(run(db, "INSERT INTO spending_entries (bill_id, month, amount) VALUES (?1, ?2, ?3)",
              {bill, month_key(current), spent}),
          "spending");
  }
  for (const auto& i : in.one_time_income) {
    check(run(db,
              "INSERT INTO one_time_income (id, label, amount, planned_month, deposit_account_id) "
              "VALUES (?1, ?2, ?3, ?4, ?5)",
              {i.id, i.label.value_or("Income"), i.amount, month_key(i.planned_month), opt(i.deposit_account_id)}),
          "one-time income");
  }
  for (const auto& e : in.one_time_expenses) {
    check(run(db,
              "INSERT INTO one_time_expenses (id, label, amount, planned_month, pay_from_account_id) "
              "VALUES (?1, ?2, ?3, ?4, ?5)",
              {e.id, e.label.value_or("Expense"), e.amount, month_key(e.planned_month), opt(e.pay_from_account_id)}),
          "one-time expense");
  }
  for (const auto& t : in.one_time_transfers) {
    check(run(db,
              "INSERT INTO one_time_transfers (id, label, amount, planned_month, from_account_id, to_account_id) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
              {t.id, t.label.value_or("Transfer"), t.amount, month_key(t.planned_month), opt(t.from_account_id),
               opt(t.to_account_id)}),
          "one-time transfer");
  }
  for (const auto& s : in.scenario_switches) {
    check(run(db, "INSERT INTO scenario_switches (from_scenario_id, to_scenario_id, switch_month) VALUES (?1, ?2, ?3)",
              {opt(s.from_scenario_id), s.to_scenario_id, month_key(s.switch_month)}),
          "scenario switch");
  }
  for (const auto& c : in.completions) {
    check(run(db, "INSERT OR IGNORE INTO event_completions (event_type, event_id, month) VALUES (?1, ?2, ?3)",
              {c.event_type, c.event_id, month_key(c.month)}),
          "completion");
  }
  check(run(db, "UPDATE user_settings SET default_account_id = ?1", {opt(in.default_account_id)}), "settings");
}

// The database file of the plan, made once per run in a temporary folder.
struct PlanFile {
  testdata::TempDir dir;
  std::string path = (dir.path() / "prune.db").string();
  Month current = first_of_month(local_today());
  std::vector<std::int64_t> attack_order;
  double budget = 0.0;

  PlanFile() {
    std::ostringstream told;
    if (bootstrap_database(context_at(path), told).problem != StartupProblem::none) fail("create", told.str());
    auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
    if (!db) fail("open", db.error().message);
    auto tx = Transaction::begin(*db);
    if (!tx) fail("begin", error_detail(tx.error()));

    const ProjectionInputs model = bench::build_model(1, 500);
    store_model(*db, model, current);
    // The model's cards in minimum and fixed mode, then three more.
    for (const auto& [id, a] : model.accounts) {
      if (a.type == account_type::credit_card && a.cc_payment_type != cc_payment_type::full)
        attack_order.push_back(id);
    }
    const struct {
      const char* name;
      double balance, rate;
      const char* mode;
    } extra[] = {{"Store card", 1500, 0.27, "minimum"}, {"Travel card", 4200, 0.19, "fixed"},
                 {"Gas card", 800, 0.24, "fixed"}};
    for (const auto& c : extra) {
      check(run(*db,
                "INSERT INTO accounts (name, type, current_balance, interest_rate, cc_payment_type) "
                "VALUES (?1, 'credit_card', ?2, ?3, ?4)",
                {std::string(c.name), c.balance, c.rate, std::string(c.mode)}),
            "card");
      attack_order.push_back(db->last_insert_rowid());
    }
    for (std::int64_t card : attack_order) {
      check(run(*db,
                "INSERT INTO bills (label, default_amount, start_month, pay_from_account_id, pay_to_account_id, "
                "parent_account_id) SELECT name || ' payment', 60, '2025-01-01', 1, id, id FROM accounts WHERE id = ?1",
                {card}),
            "payment bill");
    }
    if (auto done = tx->commit(); !done) fail("commit", error_detail(done.error()));

    auto cards = strategy::load_cards(*db, attack_order);
    if (!cards || cards->size() != 5) fail("cards", "five eligible cards expected");
    for (const auto& c : *cards) budget += c.min_payment;
    budget += 1500;
  }
};

const PlanFile& plan_file() {
  static const PlanFile f;
  return f;
}

void BM_PlannerProjection(benchmark::State& state) {
  const PlanFile& f = plan_file();
  auto db = sqlite::Connection::open(f.path, sqlite::OpenMode::read_only);
  if (!db) fail("open", db.error().message);
  const Month end{f.current.year() + std::chrono::years{30}, std::chrono::January, std::chrono::day{1}};
  for (auto _ : state) {
    auto inputs = load_inputs(*db, f.current, {f.current, end}, std::nullopt);
    if (!inputs) fail("load", error_detail(inputs.error()));
    benchmark::DoNotOptimize(run_projection(*inputs, f.current, end, std::nullopt));
  }
  state.SetLabel("one model load and projection");
}
BENCHMARK(BM_PlannerProjection)->Unit(benchmark::kMillisecond);

void BM_PrunePreview(benchmark::State& state) {
  const PlanFile& f = plan_file();
  setenv("TILLORA_DB", f.path.c_str(), 1);
  const nlohmann::json args{{"body", {{"attack_order", f.attack_order}, {"monthly_budget", f.budget}}}};
  Answer first = dispatch("strategy_preview", args);
  if (!first.ok()) fail("preview", first.message());
  const auto& entries = first.value["schedule_entries"];
  for (auto _ : state) benchmark::DoNotOptimize(dispatch("strategy_preview", args));
  // One cascade entry per card paid off before the last, each after a projection.
  state.counters["entries"] = double(entries.size());
  state.SetLabel(fmt::format("5 cards, debt free {}", first.value["debt_free_month"].dump()));
}
BENCHMARK(BM_PrunePreview)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
