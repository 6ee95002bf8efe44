// Every #include "folder/..." of the sources against the table of layers in
// layers.txt: a file includes only from its own folder and those the table
// lets it, so the run time never reaches up into the drills, a drill never
// into another drill, and nothing below app/ into the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Table = std::map<std::string, std::set<std::string>>;

Table read_table(const fs::path& file) {
  Table table;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::set<std::string>& allowed = table[line.substr(0, colon)];
    std::istringstream rest(line.substr(colon + 1));
    for (std::string folder; rest >> folder;) allowed.insert(folder);
  }
  return table;
}

bool is_source(const fs::path& p) {
  std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c";
}

bool is_test(const fs::path& p) {
  std::string stem = p.stem().string();
  return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "_test") == 0;
}

// The folder of each quoted include with one, as "file:line: folder/header".
std::vector<std::pair<std::string, std::string>> quoted_includes(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
    std::size_t open = line.find('"', at);
    std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) continue;
    std::string header = line.substr(open + 1, close - open - 1);
    std::size_t slash = header.find('/');
    if (slash == std::string::npos) continue;  // generated into the build folder
    out.emplace_back(header.substr(0, slash), std::to_string(number) + ": " + header);
  }
  return out;
}

// A folder of `root` that the table does not list: a drill's, which the
// folders whose list holds "*" may include from.
bool is_drill_folder(const fs::path& root, const Table& table, const std::string& folder) {
  return folder != "*" && !table.count(folder) && fs::is_directory(root / folder);
}

// What breaks the table under `root`: includes from a folder the including
// folder may not use, and folders with sources that the table lacks.
std::vector<std::string> violations(const fs::path& root) {
  const Table table = read_table(root / "layers.txt");
  auto may_include = [&](const std::set<std::string>& allowed, const std::string& from) {
    return allowed.count(from) || (allowed.count("*") && is_drill_folder(root, table, from));
  };
  std::vector<std::string> found;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || folder.rfind("build", 0) == 0) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path())) {
      if (!e.is_regular_file() || !is_source(e.path())) continue;
      const std::string layer = is_test(e.path()) ? "tests" : folder;
      auto allowed = table.find(layer);
      if (allowed == table.end()) allowed = table.find("*");
      std::string where = fs::relative(e.path(), root).string();
      if (allowed == table.end()) {
        found.push_back(where + ": folder '" + layer + "' is not in layers.txt");
        continue;
      }
      for (const auto& [from, text] : quoted_includes(e.path()))
        if (from != layer && from != folder && !may_include(allowed->second, from))
          found.push_back(where + ":" + text + " (" + layer + " may not include from " + from + ")");
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Layering, EveryIncludeOfTheSourcesKeepsToTheTable) {
  std::vector<std::string> found = violations(SOLNIKA_SOURCE_DIR);
  EXPECT_TRUE(found.empty()) << joined(found);
}

// The check itself, on a small tree: a planted include from a layer above,
// one drill reading another, and a folder the table does not know.
TEST(Layering, APlantedViolationFails) {
  const fs::path root =
      fs::temp_directory_path() /
      ("solnika_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("layers.txt",
        "runtime:\ndrill: runtime\ncase1: runtime drill\ncase2: runtime drill\ntests: runtime drill case1\n");
  write("runtime/form.h", "#include \"runtime/text.h\"\n#include <string>\n");
  write("drill/drill_form.h", "#include \"runtime/form.h\"\n");
  write("case1/case1_test.cpp", "#include \"tests/support/x.h\"\n#include \"case1/case1.h\"\n");
  EXPECT_TRUE(violations(root).empty()) << joined(violations(root));

  write("runtime/render.cpp", "  #include \"drill/palette.h\"\n");
  write("case2/case2.cpp", "#include \"case1/case1.h\"\n");
  write("extra/thing.h", "#include \"runtime/form.h\"\n");
  std::vector<std::string> found = violations(root);
  ASSERT_EQ(found.size(), 3u) << joined(found);
  std::string all = joined(found);
  EXPECT_NE(all.find("runtime/render.cpp:1: drill/palette.h (runtime may not include from drill)"),
            std::string::npos);
  EXPECT_NE(all.find("case2/case2.cpp:1: case1/case1.h (case2 may not include from case1)"),
            std::string::npos);
  EXPECT_NE(all.find("folder 'extra' is not in layers.txt"), std::string::npos);

  // With a rule for every other folder, a new one keeps to it.
  write("layers.txt",
        "runtime:\ndrill: runtime\ncase1: runtime drill\ncase2: runtime drill\n*: runtime drill\n");
  fs::remove(root / "runtime/render.cpp");
  fs::remove(root / "case2/case2.cpp");
  write("case1/case1_test.cpp", "#include \"case1/case1.h\"\n");
  write("extra/other.cpp", "#include \"drill/drill_form.h\"\n#include \"forms/registry.h\"\n");
  found = violations(root);
  ASSERT_EQ(found.size(), 1u) << joined(found);
  EXPECT_NE(found[0].find("extra/other.cpp:2: forms/registry.h (extra may not include from forms)"),
            std::string::npos)
      << found[0];

  // "*" in a list: every drill's folder (one the table does not name), and
  // still nothing else above the layer.
  write("layers.txt",
        "runtime:\ndrill: runtime\nserver: runtime\n*: runtime drill\nforms: runtime drill *\n");
  fs::remove(root / "extra/other.cpp");
  write("forms/registry.cpp", "#include \"case1/case1.h\"\n#include \"extra/thing.h\"\n");
  EXPECT_TRUE(violations(root).empty()) << joined(violations(root));
  write("forms/catalogue.cpp", "#include \"case2/case2.h\"\n#include \"server/serve.h\"\n");
  write("case2/case2.h", "#include \"forms/registry.h\"\n");
  found = violations(root);
  ASSERT_EQ(found.size(), 2u) << joined(found);
  all = joined(found);
  EXPECT_NE(all.find("forms/catalogue.cpp:2: server/serve.h (forms may not include from server)"),
            std::string::npos);
  EXPECT_NE(all.find("case2/case2.h:1: forms/registry.h (case2 may not include from forms)"),
            std::string::npos);
  fs::remove_all(root);
}

// The server's rooms under the real table: neither the record nor the
// session reaches into the network server, and the session reaches neither
// the record nor the teacher's side, which may use both.
TEST(Layering, TheServerRoomsKeepApartUnderTheRealTable) {
  const fs::path root =
      fs::temp_directory_path() /
      ("solnika_rooms_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy_file(fs::path(SOLNIKA_SOURCE_DIR) / "layers.txt", root / "layers.txt");
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("teacher/roster.h", "#include \"session/pupil_events.h\"\n#include \"record/record_store.h\"\n");
  write("server/server.cpp", "#include \"teacher/roster.h\"\n#include \"record/record_csv.h\"\n");
  write("record/record_store.h", "#include \"session/pupil_events.h\"\n");
  write("session/server_test.cpp", "#include \"server/server.h\"\n");
  EXPECT_TRUE(violations(root).empty()) << joined(violations(root));

  struct Planted {
    const char* file;
    const char* include;
    const char* says;
  };
  const Planted planted[] = {
      {"record/record_csv.cpp", "server/server.h", "record may not include from server"},
      {"session/web_session.cpp", "server/limits.h", "session may not include from server"},
      {"session/protocol.cpp", "record/record_sql.h", "session may not include from record"},
      {"session/announcement.cpp", "teacher/roster.h", "session may not include from teacher"},
      {"record/record_store.cpp", "teacher/teacher_key.h", "record may not include from teacher"},
      {"teacher/roster.cpp", "server/http_pages.h", "teacher may not include from server"},
  };
  for (const Planted& p : planted) {
    write(p.file, std::string("#include \"") + p.include + "\"\n");
    std::vector<std::string> found = violations(root);
    ASSERT_EQ(found.size(), 1u) << p.file << "\n" << joined(found);
    EXPECT_NE(found[0].find(std::string(p.file) + ":1: " + p.include + " (" + p.says + ")"),
              std::string::npos)
        << found[0];
    fs::remove(root / p.file);
  }
  fs::remove_all(root);
}

}  // namespace
