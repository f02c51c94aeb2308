// The puzzle generator over many seeds: attempts per grid, time per puzzle (median and 99th
// percentile), and the generator's own work set against the cost of the rand() calls it makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "game/generator.h"
#include "game/random.h"

namespace {

// Process CPU time: the machine is shared, and wall time would count other programs' turns.
using CpuTime = std::clock_t;
CpuTime now() { return std::clock(); }
double seconds_since(CpuTime start) { return static_cast<double>(now() - start) / CLOCKS_PER_SEC; }

long g_draws = 0;
int counting_rand() {
  ++g_draws;
  return std::rand();
}

template <typename T>
T percentile(std::vector<T> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Per seed: one counted run for the number of draws, one timed run of the program's own path
// (the seam over rand()), then the same number of bare rand() calls from the same seed.
void BM_GeneratePuzzle(benchmark::State& state) {
  std::vector<int> attempts;
  std::vector<double> puzzle_seconds;
  double generator_seconds = 0, rand_seconds = 0;
  unsigned seed = 1;
  for (auto _ : state) {
    g_draws = 0;
    set_random_source(counting_rand);
    std::srand(seed);
    generate_puzzle();
    set_random_source(nullptr);

    std::srand(seed);
    CpuTime start = now();
    attempts.push_back(generate_puzzle());
    const double puzzle = seconds_since(start);
    puzzle_seconds.push_back(puzzle);
    generator_seconds += puzzle;

    std::srand(seed);
    int sink = 0;
    start = now();
    for (long i = 0; i < g_draws; ++i) sink += std::rand();
    rand_seconds += seconds_since(start);
    benchmark::DoNotOptimize(sink);
    ++seed;
  }
  state.counters["median_attempts"] = percentile(attempts, 0.5);
  state.counters["median_ms"] = percentile(puzzle_seconds, 0.5) * 1e3;
  state.counters["p99_ms"] = percentile(puzzle_seconds, 0.99) * 1e3;
  state.counters["rand_ms_total"] = rand_seconds * 1e3;
  state.counters["own_work_per_rand_cost"] = (generator_seconds - rand_seconds) / rand_seconds;
}
BENCHMARK(BM_GeneratePuzzle)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
