// libFuzzer entry point: SOLNIKA_FUZZ_TARGET in the environment names the
// target of fuzz/targets.h that this run drives.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/targets.h"

namespace {
const fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("SOLNIKA_FUZZ_TARGET");
  for (const fuzz::Target& t : fuzz::kTargets)
    if (name && std::strcmp(name, t.name) == 0) g_target = &t;
  if (!g_target) {
    std::fprintf(stderr, "SOLNIKA_FUZZ_TARGET names no fuzz target: %s\n", name ? name : "(unset)");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_target->run(data, size);
  return 0;
}
