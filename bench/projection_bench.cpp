// Projection and projection-document timings on a realistic model built in
// memory: 12 accounts (3 cards, a credit line), 60 bills, 8 income streams
// (weekly and biweekly among them), 300 amount changes, 100 one-time items and
// 4 scenario switches, times a scale factor, over a span of months.
//
// Arguments of each run: scale (1 = the model above, 10 = ten times every
// item), months. The default request spans about 500 months.
#include "db-loader/projection_json.h"
#include "engine/projection.h"
#include "bench/realistic_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using namespace tillora;
using namespace tillora::bench;

void args(benchmark::internal::Benchmark* b) {
  for (int scale : {1, 10})
    for (int span : {250, 500, 1000}) b->Args({scale, span});
  b->Unit(benchmark::kMicrosecond);
}

void BM_Projection(benchmark::State& state) {
  const int scale = int(state.range(0)), span = int(state.range(1));
  const ProjectionInputs in = build_model(scale, span);
  for (auto _ : state) benchmark::DoNotOptimize(run_projection(in, kStart, month_at(span - 1), std::nullopt));
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_Projection)->Apply(args);

void BM_Document(benchmark::State& state) {
  const int scale = int(state.range(0)), span = int(state.range(1));
  const ProjectionResult r = run_projection(build_model(scale, span), kStart, month_at(span - 1), std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(projection_to_json(r));
}
BENCHMARK(BM_Document)->Apply(args);

void BM_ProjectionAndDocument(benchmark::State& state) {
  const int scale = int(state.range(0)), span = int(state.range(1));
  const ProjectionInputs in = build_model(scale, span);
  for (auto _ : state)
    benchmark::DoNotOptimize(projection_to_json(run_projection(in, kStart, month_at(span - 1), std::nullopt)));
}
BENCHMARK(BM_ProjectionAndDocument)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
