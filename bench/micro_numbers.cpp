// Micro-benchmarks of reading numbers as the drills read their boxes and
// captions, and of writing them in full width.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drill/number_text.h"

namespace {

const std::vector<std::string> kTexts = {"", "５", "-12", "－１２", " 　３４", "12345678901234567890", "7x"};

void BM_Numval(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& t : kTexts) benchmark::DoNotOptimize(drill::numval(t));
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kTexts.size()));
}
BENCHMARK(BM_Numval);

void BM_NormalizeConstantBox(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& t : kTexts) benchmark::DoNotOptimize(drill::normalize_d(t, 1));
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kTexts.size()));
}
BENCHMARK(BM_NormalizeConstantBox);

void BM_Numtext(benchmark::State& state) {
  long long n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(drill::numtext(n++ % 200));
}
BENCHMARK(BM_Numtext);

}  // namespace
