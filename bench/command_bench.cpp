// Whole commands on a realistic database file, as the shell and the server run
// them: the dispatch by name, the openings, the loaders, the engine and the
// answer written as text.
//
// The file holds the realistic model of realistic_model.h (scale 1, amounts
// scheduled over 480 months), stored command by command; `project` with an
// empty request runs from the current month to January of the horizon year
// (about 40 years), as the Dashboard asks for it. TILLORA_BENCH_SCALE=N
// seeds the model at scale N (2: a heavier household, twice the accounts and
// bills and about 600 amount changes); TILLORA_BENCH_DB=FILE copies a file
// seeded before (bench/seed_realistic_db) instead, as seeding thousands of
// bills takes minutes.
//
// BM_ProjectLoad, BM_ProjectEngine and BM_ProjectText split `project` into
// its three steps on the same file and span: reading the model (a read-only
// opening with its version check, then the loaders), the engine, and the
// document written as text.
//
// BM_ProjectStoreForm splits `project` as the page's store asks for it over
// 10 and 40 years into the choice of the bills it lists, the engine and the
// writing, on the same file.
//
// BM_StrategyPreviewCommand is Prune's preview of the household's first four
// cards in minimum or fixed mode, without a budget (the page's first ask):
// the planner's loading and projections on top of the read-write opening and
// the rollback. Scale 16 holds about 1,000 bills, scale 78 about 5,000.
#include "answers/projection_json.h"
#include "app/bills_applied.h"
#include "app/context.h"
#include "app/dispatch.h"
#include "app/freed_memory.h"
#include "app/openings.h"
#include "answers/this_month_json.h"
#include "db-loader/this_month_loader.h"
#include "bench/realistic_db.h"
#include "db-loader/readers.h"
#include "engine/projection.h"
#include "engine/this_month.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tillora;
using nlohmann::json;

// The thread's own processor time: on a busy machine, time spent waiting for
// a processor is not the code's and would land on any step at random.
double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void run_command(benchmark::State& state, std::string_view command, const json& args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Answer a = dispatch(command, args);
    if (!a.ok()) {
      state.SkipWithError(a.message().c_str());
      return;
    }
    bytes = std::move(a).json_text().size();  // the answer as the caller receives it
  }
  state.counters["bytes"] = double(bytes);
}

void BM_ProjectCommand(benchmark::State& state) { run_command(state, "project", {{"req", json::object()}}); }
BENCHMARK(BM_ProjectCommand)->Unit(benchmark::kMillisecond);

// `project` as the page's store asks for it: only the debt payments' amounts,
// over the run's argument in years from this month.
void BM_ProjectStoreFormCommand(benchmark::State& state) {
  const Date start = current_month(local_today());
  const Date end{start.year() + std::chrono::years{state.range(0)}, start.month(), std::chrono::day{1}};
  run_command(state, "project", {{"req", {{"bills_applied", "debt_payments"}, {"end_month", month_key(end)}}}});
}
BENCHMARK(BM_ProjectStoreFormCommand)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ThisMonthCommand(benchmark::State& state) { run_command(state, "this_month", json::object()); }
BENCHMARK(BM_ThisMonthCommand)->Unit(benchmark::kMicrosecond);

// The least any code could spend reading what `this_month` answers from:
// SQLite's own step loop over exactly the rows and columns the answer
// depends on, each column fetched in place and nothing built, on statements
// prepared once, in one read transaction per call. `amount_changes_us` is
// the amount changes' share: only the live changes up to the current month,
// through the index by month (idx_ac_live_month; on a file without it, every
// live change of a type is walked). `copy_us` is one copy of the answer's
// bytes, the least its writing costs.
void BM_ThisMonthFloor(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(std::getenv("TILLORA_DB"), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return state.SkipWithError(sqlite3_errmsg(db));
  constexpr std::size_t kBillsRead = 4;
  const std::string through = month_key(current_month(local_today()));
  const std::vector<std::string> reads = {
      "SELECT id, name, type, current_balance, credit_limit, cc_closing_day, cc_payment_day, cc_payment_account_id, "
      "cc_is_autopay, cc_payment_type, cc_fixed_amount, interest_rate, cc_monthly_payment, loc_payment_type FROM "
      "accounts WHERE is_active = 1",
      "SELECT id, is_baseline FROM scenarios",
      "SELECT id, scenario_id, label, amount, frequency, start_month, end_month, deposit_account_id, "
      "escalation_rate, raise_month FROM income_streams WHERE sandbox_session_id IS NULL",
      "SELECT from_scenario_id, to_scenario_id, switch_month FROM scenario_switches WHERE sandbox_session_id IS NULL",
      // kBillsRead
      "SELECT id, label, category, default_amount, frequency, start_month, end_month, is_seasonal, "
      "pay_from_account_id, loan_is_amortized, loan_original_principal, loan_annual_rate, loan_term_months, "
      "loan_origination_date, escalation_rate, is_auto_generated, auto_source_account_id, pay_to_account_id, "
      "is_envelope, raise_month, is_locked FROM bills WHERE is_active = 1 AND sandbox_session_id IS NULL",
      "SELECT bill_id, month_number, amount FROM monthly_overrides",
      "SELECT id, event_type, event_id, month, paid_amount FROM event_completions WHERE month = ?1",
      "SELECT id, label, amount, planned_month, deposit_account_id FROM one_time_income WHERE sandbox_session_id IS "
      "NULL AND planned_month = ?1",
      "SELECT id, label, amount, planned_month, pay_from_account_id FROM one_time_expenses WHERE sandbox_session_id "
      "IS NULL AND planned_month = ?1",
      "SELECT id, label, amount, planned_month, from_account_id, to_account_id FROM one_time_transfers WHERE "
      "sandbox_session_id IS NULL AND planned_month = ?1",
      "SELECT default_account_id FROM user_settings ORDER BY id LIMIT 1",
      "SELECT id, bill_id, month, amount, label FROM spending_entries WHERE month = ?1",
  };
  const std::string changes =
      "SELECT item_id, effective_month, kind, value, one_month FROM amount_changes WHERE item_type = ?2 AND "
      "sandbox_session_id IS NULL AND length(effective_month) = 10 AND effective_month <= ?1";
  auto prepare = [&](const std::string& sql, const char* type) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (st != nullptr && sqlite3_bind_parameter_count(st) >= 1) sqlite3_bind_text(st, 1, through.c_str(), -1, SQLITE_TRANSIENT);
    if (st != nullptr && type != nullptr) sqlite3_bind_text(st, 2, type, -1, SQLITE_STATIC);
    return st;
  };
  std::vector<sqlite3_stmt*> statements;
  for (const std::string& sql : reads) statements.push_back(prepare(sql, nullptr));
  const std::vector<sqlite3_stmt*> change_statements = {prepare(changes, "income"), prepare(changes, "bill")};
  for (sqlite3_stmt* st : statements)
    if (st == nullptr) return state.SkipWithError(sqlite3_errmsg(db));
  for (sqlite3_stmt* st : change_statements)
    if (st == nullptr) return state.SkipWithError(sqlite3_errmsg(db));
  // Every column of every row fetched as the kind it holds.
  auto step_all = [](sqlite3_stmt* st, std::size_t& rows) {
    std::int64_t sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: sink += sqlite3_column_int64(st, i); break;
          case SQLITE_FLOAT: sink += std::int64_t(sqlite3_column_double(st, i)); break;
          case SQLITE_TEXT: sink += sqlite3_column_bytes(st, i) + *sqlite3_column_text(st, i); break;
          default: break;
        }
      }
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(sink);
  };
  const std::string answer = dispatch("this_month", json::object()).json_text();
  double bills_s = 0, changes_s = 0, copy_s = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const double b0 = thread_seconds();
    step_all(statements[kBillsRead], rows);
    bills_s += thread_seconds() - b0;
    for (std::size_t i = 0; i < statements.size(); ++i)
      if (i != kBillsRead) step_all(statements[i], rows);
    const double t0 = thread_seconds();
    for (sqlite3_stmt* st : change_statements) step_all(st, rows);
    const double t1 = thread_seconds();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::string copy(answer);
    benchmark::DoNotOptimize(copy.data());
    changes_s += t1 - t0;
    copy_s += thread_seconds() - t1;
  }
  for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
  for (sqlite3_stmt* st : change_statements) sqlite3_finalize(st);
  sqlite3_close(db);
  const double n = double(state.iterations());
  state.counters["rows"] = double(rows);
  state.counters["bills_us"] = bills_s / n * 1e6;
  state.counters["amount_changes_us"] = changes_s / n * 1e6;
  state.counters["copy_us"] = copy_s / n * 1e6;
}
BENCHMARK(BM_ThisMonthFloor)->Unit(benchmark::kMicrosecond);

// `this_month` split into its steps on a kept read-only connection, each
// step's processor time apart: the live model (`load_inputs` over the
// checklist's months, with what the checklist reads of the same rows), the
// spending entries, the forecast with the checklist built from it, and the
// answer written as text.
void BM_ThisMonthSteps(benchmark::State& state) {
  const std::string path = std::getenv("TILLORA_DB");
  const Month current = current_month(local_today());
  double model = 0, rows = 0, engine = 0, text = 0;
  for (auto _ : state) {
    auto conn = kept_readonly_connection(path);
    if (!conn) return state.SkipWithError(error_detail(conn.error()).c_str());
    ThisMonthInputs checklist;
    const MonthRange months = checklist_months(current, current);
    const ChecklistReads reads{months, checklist.completion_ids};
    const double t0 = thread_seconds();
    auto live = load_inputs(*conn, current, months, std::nullopt, &reads);
    const double t1 = thread_seconds();
    auto entries = load_spending_entries(*conn);
    const double t2 = thread_seconds();
    if (!live || !entries) return state.SkipWithError("the month's model could not be read");
    checklist.spending_entries = std::move(*entries);
    const ThisMonthView view = month_checklist(checklist, std::move(*live), current, current);
    const double t3 = thread_seconds();
    benchmark::DoNotOptimize(this_month_json_text(view));
    const double t4 = thread_seconds();
    if (!conn->exec("ROLLBACK")) conn->forget();
    model += t1 - t0;
    rows += t2 - t1;
    engine += t3 - t2;
    text += t4 - t3;
  }
  const double n = double(state.iterations());
  state.counters["model_us"] = model / n * 1e6;
  state.counters["spending_entries_us"] = rows / n * 1e6;
  state.counters["engine_us"] = engine / n * 1e6;
  state.counters["text_us"] = text / n * 1e6;
}
BENCHMARK(BM_ThisMonthSteps)->Unit(benchmark::kMicrosecond);

void BM_GetSettingsCommand(benchmark::State& state) { run_command(state, "get_settings", json::object()); }
BENCHMARK(BM_GetSettingsCommand)->Unit(benchmark::kMicrosecond);

void BM_ListBillsCommand(benchmark::State& state) { run_command(state, "list_bills", json::object()); }
BENCHMARK(BM_ListBillsCommand)->Unit(benchmark::kMicrosecond);


void BM_StrategyPreviewCommand(benchmark::State& state) {
  run_command(state, "strategy_preview", {{"body", {{"attack_order", bench::plannable_cards(dispatch("list_accounts", json::object()).json())}, {"monthly_budget", nullptr}}}});
}
BENCHMARK(BM_StrategyPreviewCommand)->Unit(benchmark::kMillisecond);

// The file `project` reads (TILLORA_DB, left pointing at the seeded file),
// the span it covers with an empty request (this month to January of the
// horizon year) and the model read from it once.
struct ProjectModel {
  std::string path = std::getenv("TILLORA_DB");
  Date start = current_month(local_today());
  Date end{std::chrono::year{int(read_projection_end_year(path).value_or(2069))}, std::chrono::January,
           std::chrono::day{1}};
  Loaded<ProjectionInputs> inputs = load_projection_inputs(path, start, {start, end}, std::nullopt);
};

void BM_ProjectLoad(benchmark::State& state) {
  const ProjectModel model;
  for (auto _ : state) {
    auto inputs = load_projection_inputs(model.path, model.start, {model.start, model.end}, std::nullopt);
    if (!inputs) return state.SkipWithError(error_detail(inputs.error()).c_str());
    benchmark::DoNotOptimize(inputs);
  }
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

void BM_ProjectEngine(benchmark::State& state) {
  const ProjectModel model;
  if (!model.inputs) return state.SkipWithError(error_detail(model.inputs.error()).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(run_projection(*model.inputs, model.start, model.end, std::nullopt));
}
BENCHMARK(BM_ProjectEngine)->Unit(benchmark::kMillisecond);

void BM_ProjectText(benchmark::State& state) {
  const ProjectModel model;
  if (!model.inputs) return state.SkipWithError(error_detail(model.inputs.error()).c_str());
  const ProjectionResult result = run_projection(*model.inputs, model.start, model.end, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(projection_json_text(result));
}
BENCHMARK(BM_ProjectText)->Unit(benchmark::kMillisecond);

// `project` as the page's store asks for it (`bills_applied`:
// "debt_payments") over the run's argument in years, the model read once:
// the choice of the bills it lists, the engine (which keeps only those as it
// finishes each month) and the answer written as text, each step's processor
// time summed apart. `outside_share` is the choice's share of the three (the
// time outside the engine and the writing); `engine_ns_per_bill_month` the
// engine's time per bill and month, and `engine_all_bills_ms` the engine
// keeping every bill, beside projection_bench's BM_Projection.
void BM_ProjectStoreForm(benchmark::State& state) {
  const ProjectModel model;
  if (!model.inputs) return state.SkipWithError(error_detail(model.inputs.error()).c_str());
  const Date end{model.start.year() + std::chrono::years{state.range(0)}, model.start.month(), std::chrono::day{1}};
  double choice = 0, engine = 0, text = 0, engine_all = 0;
  std::size_t months = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    const ListedBills listed = listed_bills(*model.inputs, kDebtPayments);
    const double t1 = thread_seconds();
    ProjectionResult result = run_projection(*model.inputs, model.start, end, std::nullopt, listed);
    const double t2 = thread_seconds();
    benchmark::DoNotOptimize(projection_json_text(result));
    const double t3 = thread_seconds();
    benchmark::DoNotOptimize(run_projection(*model.inputs, model.start, end, std::nullopt));
    choice += t1 - t0;
    engine += t2 - t1;
    text += t3 - t2;
    engine_all += thread_seconds() - t3;
    months = result.months.size();
  }
  const double n = double(state.iterations());
  state.counters["choice_ms"] = choice / n * 1e3;
  state.counters["engine_ms"] = engine / n * 1e3;
  state.counters["engine_all_bills_ms"] = engine_all / n * 1e3;
  state.counters["text_ms"] = text / n * 1e3;
  state.counters["outside_share"] = choice / (choice + engine + text);
  state.counters["bills"] = double(model.inputs->bills.size());
  state.counters["engine_ns_per_bill_month"] = engine / n * 1e9 / (double(model.inputs->bills.size()) * double(months));
}
BENCHMARK(BM_ProjectStoreForm)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // As the application and the server run their commands.
  tillora::keep_freed_memory_for_reuse();
  char dir_template[] = "/tmp/tillora-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  const std::string path = std::string(dir) + "/tillora.db";
  const char* scale = std::getenv("TILLORA_BENCH_SCALE");
  if (const char* file = std::getenv("TILLORA_BENCH_DB")) {
    std::filesystem::copy_file(file, path);
    setenv("TILLORA_DB", path.c_str(), 1);
    // As the application starts on a file: the opening for writing brings it
    // up to date, indexes included, before any command reads it.
    std::ostringstream told;
    if (tillora::bootstrap_database(tillora::context_at(path), told).problem != tillora::StartupProblem::none) {
      std::fprintf(stderr, "command_bench: %s\n", told.str().c_str());
      return 1;
    }
  } else {
    tillora::bench::seed_realistic_database(path, scale != nullptr ? std::atoi(scale) : 1, 480);
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
