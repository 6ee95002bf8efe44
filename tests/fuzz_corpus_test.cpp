// Every committed fuzz input, findings kept as regression cases included,
// replayed through its target: a broken property aborts the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

using fuzz::Target;

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryInputKeepsItsProperties) {
  std::filesystem::path dir = std::filesystem::path(SOLNIKA_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    GetParam().run(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    ++count;
  }
  EXPECT_GE(count, 3) << "seed corpus too small";
}

// Each corpus folder belongs to a target and each target has one.
TEST(FuzzTargets, OneCorpusFolderForEachTarget) {
  std::set<std::string> folders, targets;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(SOLNIKA_SOURCE_DIR) / "fuzz" / "corpus"))
    folders.insert(entry.path().filename().string());
  for (const Target& t : fuzz::kTargets) targets.insert(t.name);
  EXPECT_EQ(folders, targets);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
