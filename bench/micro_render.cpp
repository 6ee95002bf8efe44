// Micro-benchmarks of drawing a form into the cell buffer: whole, and again
// after one key changed one box.
#include <benchmark/benchmark.h>

#include "forms/registry.h"
#include "backends/headless.h"
#include "runtime/render.h"

namespace {

// The run time with a form shown: the start menu, or (x+a)(x+b) opened from it.
struct Shown {
  rt::HeadlessRig rig;
  explicit Shown(char menu_key) {
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    if (menu_key) rig.term.alt(static_cast<char32_t>(menu_key));
  }
};

void BM_RenderWholeForm(benchmark::State& state, char menu_key) {
  Shown shown(menu_key);
  rt::ScreenBuffer out;
  for (auto _ : state) {
    rt::CursorPos p = rt::render(shown.rig.rt.active(), nullptr, out);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_RenderWholeForm, menu, 0);
BENCHMARK_CAPTURE(BM_RenderWholeForm, drill, 'a');

// A digit typed into a constant box and taken out again: the run time draws
// only that box again.
void BM_RedrawAfterADigit(benchmark::State& state) {
  Shown shown('a');
  rt::Runtime& r = shown.rig.rt;
  for (int i = 0; i < 4; ++i) r.dispatch(rt::InputEvent::of(rt::Key::Tab));
  r.screen();
  for (auto _ : state) {
    r.dispatch(rt::InputEvent::character(U'5'));
    benchmark::DoNotOptimize(&r.screen());
    r.dispatch(rt::InputEvent::of(rt::Key::Backspace));
    benchmark::DoNotOptimize(&r.screen());
  }
}
BENCHMARK(BM_RedrawAfterADigit);

}  // namespace
