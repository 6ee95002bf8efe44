// The teacher's key: fresh each time, compared whole, and kept in a file
// only its owner may read.
#include "teacher/teacher_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A directory of the test's own, removed with its contents at the end. mkdtemp fills in the X's in
// place, which is why `tmpl` is a modifiable string.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "solnika-key-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string file(const std::string& name, const std::string& text, fs::perms mode) const {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    // Set after writing, so the mode is exactly the one asked for, whatever the umask gave the new
    // file.
    fs::permissions(p, mode);
    return p.string();
  }
};

TEST(TeacherKey, ANewKeyEachTimeWrittenAs32HexDigitsAndComparedWhole) {
  web::TeacherKey a = web::new_teacher_key(), b = web::new_teacher_key();
  EXPECT_NE(a.hex(), b.hex());
  ASSERT_EQ(a.hex().size(), 32u);
  EXPECT_EQ(a.hex().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(web::teacher_key_matches(a, a.hex()));
  ASSERT_TRUE(web::parse_teacher_key(a.hex()));
  EXPECT_EQ(web::parse_teacher_key(a.hex())->bytes, a.bytes);
  std::string h = a.hex();
  // One digit short, one too many, none at all, and the right digits rotated by one place.
  for (std::string wrong : {h.substr(0, 31), h + "0", std::string(), h.substr(1) + h[0]}) {
    SCOPED_TRACE(wrong);
    // Rotating a key whose digits are all the same gives that key back, which would rightly match.
    if (wrong == h) continue;
    EXPECT_FALSE(web::teacher_key_matches(a, wrong));
  }
  // The first and last digits, where a loop with a wrong bound would miss a difference. The new
  // digit always differs: '0' becomes '1', and anything else becomes '0'.
  for (std::size_t at : {std::size_t{0}, std::size_t{31}}) {
    std::string one_off = h;
    one_off[at] = one_off[at] == '0' ? '1' : '0';
    EXPECT_FALSE(web::teacher_key_matches(a, one_off)) << at;
  }
}

TEST(TeacherKey, AMissingKeyFileIsMadeOwnerOnlyAndReadAgainNextTime) {
  Scratch s;
  std::string path = (s.dir / "teacher.key").string();
  web::TeacherKey made = web::key_from_file(path);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, made.hex() + "\n");
  // The file exists by now, so this call goes through the reading path and its permission check.
  EXPECT_EQ(web::key_from_file(path).hex(), made.hex()) << "the same key at the next start";
}

TEST(TeacherKey, AKeyFileOthersMayReadOrThatHoldsNoKeyIsRefused) {
  Scratch s;
  const std::string key = web::new_teacher_key().hex();
  const auto owner = fs::perms::owner_read | fs::perms::owner_write;
  // Shows that the key and mode used below are acceptable in themselves. The file also stays as
  // the target of the link at the end.
  EXPECT_EQ(web::key_from_file(s.file("plain", key, owner)).hex(), key) << "no newline is fine too";
  struct Case {
    std::string name, text;
    fs::perms mode;
    std::string why;
  };
  // Each row departs from a good file in one way. "upper" keeps the length at 32, so only the
  // capitals are wrong; "blank" and "crlf" leave 33 characters once the newline is dropped; "two"
  // is 66 bytes, more than the reader takes in.
  const std::vector<Case> cases = {
      {"group", key + "\n", owner | fs::perms::group_read, "group or others"},
      {"others", key + "\n", owner | fs::perms::others_read, "group or others"},
      {"empty", "", owner, "does not hold a key"},
      {"short", key.substr(1) + "\n", owner, "does not hold a key"},
      {"upper", "ABCDEF" + key.substr(6) + "\n", owner, "does not hold a key"},
      {"two", key + "\n" + key + "\n", owner, "does not hold a key"},
      {"blank", key + " \n", owner, "does not hold a key"},
      {"crlf", key + "\r\n", owner, "does not hold a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = s.file(c.name, c.text, c.mode);
    try {
      web::key_from_file(path);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      // Matters for the rows whose file holds the whole key, such as "group" and "crlf".
      EXPECT_EQ(std::string(e.what()).find(key), std::string::npos) << "the key is never said";
    }
  }
  // A directory, and a link (which could point anywhere), are not key files.
  fs::create_directory(s.dir / "dir");
  // A directory can be opened for reading, so it is the regular-file check that refuses it.
  EXPECT_THROW(web::key_from_file((s.dir / "dir").string()), std::runtime_error);
  fs::create_symlink(s.dir / "plain", s.dir / "link");
  // The target is a good key file, so the refusal is due to the link alone.
  EXPECT_THROW(web::key_from_file((s.dir / "link").string()), std::runtime_error);
}

}  // namespace
