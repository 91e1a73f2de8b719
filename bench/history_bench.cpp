// The commands that read ticks, on the same household fresh and after ten
// years of use: whether their cost grows with the file's history.
//
// The realistic household (realistic_db.h; TILLORA_BENCH_SCALE=N seeds it at
// scale N, TILLORA_BENCH_DB=FILE copies a file seeded before) is copied, and
// the copy given what ten years of ticking off every month leaves behind:
// one tick for each live bill and each income stream in each of the 120
// months before the current one, each bill's with its paid figure. Each
// command then runs on both files: `this_month`, `project` as the page's
// store asks for it and whole, Prune's preview of the first four plannable
// cards, and its apply followed by the clear that undoes it. Before any
// timing, every command's answer on the two files is compared byte for
// byte; a difference ends the run with the command's name, so a figure is
// never printed for answers that differ.
//
// Each benchmark's second argument is the file: 0 fresh, 1 with the history.
// Their ratio is the cost of the history.
#include "app/context.h"
#include "app/dispatch.h"
#include "app/freed_memory.h"
#include "bench/realistic_db.h"
#include "sqlite/sqlite.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tillora;
using nlohmann::json;

std::string g_files[2];

// Ten years of ticks before the current month, written straight into the file.
void add_history(const std::string& path) {
  auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
  if (!db) throw std::runtime_error("open " + path + ": " + db.error().message);
  const std::string sql = fmt::format(R"(
      WITH RECURSIVE back(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM back WHERE k < 120),
      months(m) AS (SELECT date('{0}', '-' || k || ' months') FROM back)
      INSERT OR IGNORE INTO event_completions (event_type, event_id, month, paid_amount)
          SELECT 'bill', b.id, m, b.default_amount FROM bills b, months
          WHERE b.sandbox_session_id IS NULL AND b.is_active = 1
          UNION ALL
          SELECT 'income', s.id, m, NULL FROM income_streams s, months WHERE s.sandbox_session_id IS NULL;)",
                                      month_key(current_month(local_today())));
  if (auto r = db->exec(sql); !r) throw std::runtime_error("history: " + r.error().message);
}


struct Timed {
  const char* name;
  json args;
  bool then_clear = false;  // Prune's apply, undone after each run
};

std::vector<Timed>& commands() {
  static std::vector<Timed> all;
  return all;
}

// One run of a command on the file TILLORA_DB names: its answer's text.
std::string answer_of(const Timed& c) {
  Answer a = dispatch(c.name, c.args);
  if (!a.ok()) throw std::runtime_error(std::string(c.name) + ": " + a.message());
  std::string text = std::move(a).json_text();
  if (c.then_clear) {
    Answer cleared = dispatch("strategy_clear", json::object());
    if (!cleared.ok()) throw std::runtime_error("strategy_clear: " + cleared.message());
  }
  return text;
}

void BM_History(benchmark::State& state) {
  const Timed& c = commands().at(std::size_t(state.range(0)));
  setenv("TILLORA_DB", g_files[state.range(1)].c_str(), 1);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = answer_of(c).size();
  state.counters["bytes"] = double(bytes);
  state.SetLabel(fmt::format("{}{} {}", c.name, c.then_clear ? "+clear" : "", state.range(1) ? "history" : "fresh"));
}

}  // namespace

int main(int argc, char** argv) {
  keep_freed_memory_for_reuse();
  char dir_template[] = "/tmp/tillora-history-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  g_files[0] = std::string(dir) + "/fresh.db";
  g_files[1] = std::string(dir) + "/history.db";
  int status = 0;
  try {
    if (const char* given = std::getenv("TILLORA_BENCH_DB")) {
      std::filesystem::copy_file(given, g_files[0]);
      setenv("TILLORA_DB", g_files[0].c_str(), 1);
      // As the application starts on a file: the opening for writing brings
      // it up to date, indexes included, before any command reads it.
      std::ostringstream told;
      if (bootstrap_database(context_at(g_files[0]), told).problem != StartupProblem::none)
        throw std::runtime_error(told.str());
    } else {
      const char* scale = std::getenv("TILLORA_BENCH_SCALE");
      bench::seed_realistic_database(g_files[0], scale ? std::atoi(scale) : 1, 480);
    }
    std::filesystem::copy_file(g_files[0], g_files[1]);
    add_history(g_files[1]);

    const json cards = bench::plannable_cards(dispatch("list_accounts", json::object()).json());
    const json plan = {{"body", {{"attack_order", cards}, {"monthly_budget", nullptr}}}};
    commands() = {{"this_month", json::object()},
                  {"project", {{"req", {{"bills_applied", "debt_payments"}}}}},
                  {"project", {{"req", json::object()}}},
                  {"strategy_preview", plan},
                  {"strategy_apply", plan, true}};
    for (std::size_t i = 0; i < commands().size(); ++i) {
      const Timed& c = commands()[i];
      std::string answers[2];
      for (int f : {0, 1}) {
        setenv("TILLORA_DB", g_files[f].c_str(), 1);
        answers[f] = answer_of(c);
      }
      if (answers[0] != answers[1]) throw std::runtime_error(fmt::format("{}: the answers differ", c.name));
      std::printf("%s%s: %zu bytes, byte-equal fresh and with the history\n", c.name, c.then_clear ? "+clear" : "",
                  answers[0].size());
      for (int f : {0, 1})
        benchmark::RegisterBenchmark("BM_History", BM_History)->Args({long(i), f})->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "history_bench: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
