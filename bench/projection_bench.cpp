// Projection and projection-document timings on a realistic model built in
// memory: 12 accounts (3 cards, a credit line), 60 bills, 8 income streams
// (weekly and biweekly among them), 300 amount changes, 100 one-time items and
// 4 scenario switches, times a scale factor, over a span of months.
//
// Arguments of each run: scale (1 = the model above, 10 = ten times every
// item), months. The default request spans about 500 months.
//
// BM_ProjectionAndText is what a user waits for once the model is loaded: the
// projection and its document written as text. Its floor, BM_FloorWrite, is
// RapidJSON writing the same document from a ready value, with no projection
// and nothing to compute; BM_ProjectionAndTextVsFloor runs the two in turn and
// reports the ratio of their processor times (`vs_floor`), taken pair by
// pair in the same run.
#include "answers/projection_json.h"
#include "engine/projection.h"
#include "engine/testdata/realistic_model.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <string>

namespace {

using namespace tillora;
using namespace tillora::bench;

void args(benchmark::internal::Benchmark* b) {
  for (int scale : {1, 10})
    for (int span : {250, 500, 1000}) b->Args({scale, span});
  b->Unit(benchmark::kMicrosecond);
}

struct Case {
  ProjectionInputs in;
  Month end;
  std::string text;  // the document of the whole span
  rapidjson::Document value;  // the same document, ready for the floor

  explicit Case(const benchmark::State& state)
      : in(build_model(int(state.range(0)), int(state.range(1)))), end(month_at(int(state.range(1)) - 1)) {
    text = projection_json_text(run_projection(in, kStart, end, std::nullopt));
    value.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str());
  }
  std::string projection_and_text() const { return projection_json_text(run_projection(in, kStart, end, std::nullopt)); }
  std::size_t floor_write() const {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    value.Accept(w);
    return out.GetSize();
  }
};

// `per_bill_month`: the time per bill and month (seconds, with its prefix),
// beside command_bench's BM_ProjectStoreForm on a stored household.
void BM_Projection(benchmark::State& state) {
  const Case c(state);
  for (auto _ : state) benchmark::DoNotOptimize(run_projection(c.in, kStart, c.end, std::nullopt));
  state.counters["per_bill_month"] = benchmark::Counter(
      double(c.in.bills.size()) * double(state.range(1)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Projection)->Apply(args);

void BM_DocumentText(benchmark::State& state) {
  const Case c(state);
  const ProjectionResult r = run_projection(c.in, kStart, c.end, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(projection_json_text(r));
  state.counters["bytes"] = double(c.text.size());
}
BENCHMARK(BM_DocumentText)->Apply(args);

void BM_ProjectionAndText(benchmark::State& state) {
  const Case c(state);
  for (auto _ : state) benchmark::DoNotOptimize(c.projection_and_text());
  state.counters["bytes"] = double(c.text.size());
}
BENCHMARK(BM_ProjectionAndText)->Apply(args);

void BM_FloorWrite(benchmark::State& state) {
  const Case c(state);
  for (auto _ : state) benchmark::DoNotOptimize(c.floor_write());
  state.counters["bytes"] = double(c.text.size());
}
BENCHMARK(BM_FloorWrite)->Apply(args);

// The thread's own processor time: on a busy machine, time spent waiting for
// a processor is not the code's and would land on either side at random.
double thread_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ProjectionAndTextVsFloor(benchmark::State& state) {
  const Case c(state);
  double ours = 0, floor = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    benchmark::DoNotOptimize(c.projection_and_text());
    const double t1 = thread_seconds();
    benchmark::DoNotOptimize(c.floor_write());
    ours += t1 - t0;
    floor += thread_seconds() - t1;
  }
  state.counters["vs_floor"] = ours / floor;
}
BENCHMARK(BM_ProjectionAndTextVsFloor)->Apply(args);

}  // namespace

BENCHMARK_MAIN();
