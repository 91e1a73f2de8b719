// Whole commands on a realistic database file, as the shell and the server run
// them: the dispatch by name, the openings, the loaders, the engine and the
// answer written as text.
//
// The file holds the realistic model of realistic_model.h (scale 1, amounts
// scheduled over 480 months), stored command by command; `project` with an
// empty request runs from the current month to January of the horizon year
// (about 40 years), as the Dashboard asks for it.
#include "app/dispatch.h"
#include "bench/realistic_db.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tillora;
using nlohmann::json;

void run_command(benchmark::State& state, std::string_view command, const json& args) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    Answer a = dispatch(command, args);
    if (!a.ok()) {
      state.SkipWithError(a.message().c_str());
      return;
    }
    bytes = a.json_text().size();  // the answer as the caller receives it
  }
  state.counters["bytes"] = double(bytes);
}

void BM_ProjectCommand(benchmark::State& state) { run_command(state, "project", {{"req", json::object()}}); }
BENCHMARK(BM_ProjectCommand)->Unit(benchmark::kMillisecond);

void BM_ThisMonthCommand(benchmark::State& state) { run_command(state, "this_month", json::object()); }
BENCHMARK(BM_ThisMonthCommand)->Unit(benchmark::kMicrosecond);

void BM_GetSettingsCommand(benchmark::State& state) { run_command(state, "get_settings", json::object()); }
BENCHMARK(BM_GetSettingsCommand)->Unit(benchmark::kMicrosecond);

void BM_ListBillsCommand(benchmark::State& state) { run_command(state, "list_bills", json::object()); }
BENCHMARK(BM_ListBillsCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  char dir_template[] = "/tmp/tillora-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  const std::string path = std::string(dir) + "/tillora.db";
  tillora::bench::seed_realistic_database(path, 1, 480);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
