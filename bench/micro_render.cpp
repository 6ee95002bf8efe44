// Micro-benchmarks of drawing: a whole form into the cell buffer.
#include <benchmark/benchmark.h>

#include "app/forms.h"
#include "runtime/headless.h"

namespace {

void BM_RenderMenu(benchmark::State& state) {
  rt::HeadlessRig rig;
  app::register_forms(rig.rt);
  rig.rt.show("Kaisi");
  for (auto _ : state) benchmark::DoNotOptimize(&rig.rt.screen());
}
BENCHMARK(BM_RenderMenu);

}  // namespace
