// The journal mode of the database file, measured through the command layer:
// the rollback journal the file has always used ("delete") against
// write-ahead logging ("wal"), which a file keeps once set.
//
// BM_SequentialWrite: one `update_account` after another, as one user's
// changes arrive; the time is one command's (opening, write lock, write,
// read-back, commit with its file syncs).
// BM_ConcurrentWrites: eight threads each send 25 `update_account` (half on
// one shared row, half on a row of their own) while one more thread runs
// `project` over two years until they are done; the time is one such batch
// of 200 writes. Counters: writes and projections per second of the batch,
// the slowest write, and the failures (which must be 0).
//
// Files go to $TILLORA_BENCH_DIR (default: the system's temporary folder), so
// the figures are those of the file system under that folder.
#include "app/bootstrap.h"
#include "app/dispatch.h"
#include "sqlite/sqlite.h"
#include "schema/testdata/fixtures.h"

#include <sstream>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tillora;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const char* const kModes[] = {"delete", "wal"};

[[noreturn]] void fail(std::string_view what, std::string_view message) {
  std::cerr << "journal_mode_bench: " << what << ": " << message << "\n";
  std::exit(1);
}

json ok(std::string_view command, const json& args) {
  Answer a = dispatch(command, args);
  if (!a.ok()) fail(command, a.message());
  return a.value;
}

// A fresh database in the given journal mode, named by TILLORA_DB while it lives.
struct ModeFile {
  testdata::TempDir dir;
  std::string path = (dir.path() / "tillora.db").string();
  std::vector<std::int64_t> accounts;

  explicit ModeFile(const char* mode) {
    std::ostringstream told;
    if (bootstrap_database(context_at(path), told).problem != StartupProblem::none) fail("create", told.str());
    {
      auto db = sqlite::Connection::open(path, sqlite::OpenMode::read_write);
      if (!db) fail("open", db.error().message);
      if (auto r = db->exec(fmt::format("PRAGMA journal_mode = {}", mode)); !r) fail("journal mode", r.error().message);
    }
    setenv("TILLORA_DB", path.c_str(), 1);
    for (int i = 0; i < 9; ++i)
      accounts.push_back(ok("create_account", {{"body", {{"name", fmt::format("Account {}", i)}, {"type", "checking"},
                                                         {"current_balance", 1000 * i}}}})["id"]);
    for (int i = 0; i < 40; ++i)
      ok("create_bill", {{"body", {{"label", fmt::format("Bill {}", i)}, {"default_amount", 10 + i},
                                   {"start_month", "2026-01"}, {"pay_from_account_id", accounts[std::size_t(i % 9)]}}}});
  }
};

void BM_SequentialWrite(benchmark::State& state) {
  const char* mode = kModes[state.range(0)];
  ModeFile file(mode);
  long n = 0;
  for (auto _ : state) ok("update_account", {{"accountId", file.accounts[0]}, {"body", {{"notes", std::to_string(n++)}}}});
  state.SetLabel(mode);
}
BENCHMARK(BM_SequentialWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConcurrentWrites(benchmark::State& state) {
  constexpr int kWriters = 8;
  constexpr int kWritesEach = 25;
  const char* mode = kModes[state.range(0)];
  ModeFile file(mode);
  long writes = 0, projections = 0, failures = 0;
  double slowest_ms = 0, seconds = 0;
  for (auto _ : state) {
    std::atomic<int> left = kWriters;
    std::atomic<long> projected = 0, failed = 0;
    std::mutex mutex;
    double batch_slowest = 0;
    const auto start = Clock::now();
    std::thread reader([&] {
      while (left > 0) {
        Answer a = dispatch("project", {{"req", {{"start_month", "2026-01"}, {"end_month", "2027-12"}}}});
        if (!a.ok()) {
          ++failed;
          std::cerr << "project: " << a.message() << "\n";
        }
        ++projected;
      }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
      writers.emplace_back([&, t] {
        for (int k = 0; k < kWritesEach; ++k) {
          const std::int64_t row = k % 2 ? file.accounts[0] : file.accounts[std::size_t(1 + t)];
          const auto began = Clock::now();
          Answer a = dispatch("update_account", {{"accountId", row}, {"body", {{"notes", fmt::format("{}-{}", t, k)}}}});
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
          std::lock_guard lock(mutex);
          if (!a.ok()) {
            ++failed;
            std::cerr << "update_account after " << ms << " ms: " << a.message() << "\n";
          }
          batch_slowest = std::max(batch_slowest, ms);
        }
        --left;
      });
    }
    for (auto& w : writers) w.join();
    reader.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    writes += kWriters * kWritesEach;
    projections += projected;
    failures += failed;
    slowest_ms = std::max(slowest_ms, batch_slowest);
  }
  state.counters["writes_per_s"] = double(writes) / seconds;
  state.counters["projections_per_s"] = double(projections) / seconds;
  state.counters["slowest_write_ms"] = slowest_ms;
  state.counters["failures"] = double(failures);
  state.SetLabel(mode);
}
BENCHMARK(BM_ConcurrentWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (const char* where = std::getenv("TILLORA_BENCH_DIR")) setenv("TMPDIR", where, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
