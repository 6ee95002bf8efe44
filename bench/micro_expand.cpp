// Micro-benchmarks of one 展開 and one 出題 of (x+a)(x+b) in the headless
// run time: reading the answer row, expanding, writing and colouring the
// check row, the sound requested, and drawing what changed.
#include <benchmark/benchmark.h>

#include "forms/registry.h"
#include "backends/headless.h"

namespace {

void BM_Press(benchmark::State& state, char32_t key) {
  rt::HeadlessRig rig;
  forms::register_forms(rig.rt);
  rig.rt.show("Kaisi");
  rig.term.alt(U'a');
  rig.rt.screen();
  for (auto _ : state) {
    rig.rt.dispatch(rt::InputEvent::alt(key));
    benchmark::DoNotOptimize(&rig.rt.screen());
    rig.sound.clear();
  }
}
BENCHMARK_CAPTURE(BM_Press, kenzan_wrong_answer, U'c');
BENCHMARK_CAPTURE(BM_Press, syutudai, U'a');

}  // namespace
