// Every committed fuzz input, findings kept as regression cases included,
// replayed through its target: a broken property aborts the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

using Target = void (*)(const std::uint8_t*, std::size_t);

struct Corpus {
  const char* name;
  Target target;
};

const Corpus kCorpora[] = {
    {"input_decoder", fuzz::input_decoder},
    {"music", fuzz::music},
    {"numbers", fuzz::numbers},
    {"case1_answer", fuzz::case1_answer},
};

class FuzzCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(FuzzCorpus, EveryInputKeepsItsProperties) {
  std::filesystem::path dir = std::filesystem::path(SOLNIKA_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    GetParam().target(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    ++count;
  }
  EXPECT_GE(count, 3) << "seed corpus too small";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kCorpora),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
