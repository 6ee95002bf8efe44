// The practice page's answers coming home: an upload is read and every
// answer judged again on the server (nothing of it trusted), kept in the
// record under the class list's pupil whose code it carries, each answer
// once however often it is sent; a record of the version before takes
// them after its migration; the server's endpoint refuses what is not a
// pupil's upload.
#include "server/practice_upload.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "record/record_history.h"
#include "record/record_reader.h"
#include "record/record_store.h"
#include "teacher/class_list.h"
#include "tests/support/commands.h"
#include "tests/support/raw_http.h"
#include "tests/support/sqlite_rows.h"
#include "tests/support/test_server.h"

namespace {

using json = nlohmann::json;
using sqltest::exec;
using sqltest::rows;
using sqltest::Rows;
using web::kMaxPracticeAnswers;
using web::kMaxPracticeBody;
using web::kPracticeClockAheadMs;
using web::kPracticeKeptMs;

// Every test judges times against this fixed instant instead of the real clock, so the age limits
// and the expected time strings stay exact: kNow - 60000 is kept as 2026-01-01T11:59:00.000Z.
constexpr std::int64_t kNow = 1767268800000;  // 2026-01-01 12:00:00 UTC

// x² + 5x + 6 answered (x＋2)(x＋3): right, unless changed.
json answer(std::string id = std::string(32, 'a')) {
  // The fields agree with one another: (x＋2)(x＋3) multiplies out to 1, 5, 6, the same as pa, pb,
  // pc. A test that changes one field therefore knows which one caused the result. The time lies a
  // minute before kNow, inside the accepted range.
  return {{"id", id},
          {"unix_ms", kNow - 60000},
          {"drill", "case1"},
          {"level", 1},
          {"question", 3},
          {"pa", 1},
          {"pb", 5},
          {"pc", 6},
          {"answer", "(x＋2)(x＋3)"},
          {"expansion", {1, 5, 6}},
          {"right", true},
          {"mistake", ""}};
}

// The body as the page posts it: one pupil's code for the whole upload, and the answers as an
// array. Tests against a real class list must pass their own code, since the default belongs to
// nobody there.
std::string upload(const std::vector<json>& answers, const std::string& code = "abcd-efgh") {
  return json{{"code", code}, {"answers", answers}}.dump();
}

TEST(PracticeUpload, RefusesEveryFieldOutOfBoundsAndTheUploadWithIt) {
  // Each row spoils one field of an otherwise good answer. The time rows step just one millisecond
  // past their limit, so a limit that is off by one shows up here.
  struct Case {
    const char* what;
    const char* field;
    json value;
  } cases[] = {
      {"an id not of 32 hex digits", "id", "ABCDEF"},
      {"an id of another character", "id", std::string(31, 'a') + "g"},
      {"a drill not of the catalogue", "drill", "case9"},
      {"a drill that is no string", "drill", 1},
      {"level 0", "level", 0},
      {"a level beyond the drill's", "level", 4},
      {"a level that is text", "level", "1"},
      {"question 0", "question", 0},
      {"a time too long ago", "unix_ms", kNow - kPracticeKeptMs - 1},
      {"a time ahead of the server's by more than a day", "unix_ms", kNow + kPracticeClockAheadMs + 1},
      {"no x² coefficient", "pa", 0},
      {"a problem beyond the drills'", "pc", 1000000},
      {"a fraction", "pb", 5.5},
      {"an expansion of two", "expansion", {1, 5}},
      {"an expansion beyond any", "expansion", {1, 5, std::int64_t{1} << 50}},
      {"an answer row with a control character", "answer", "(x＋2)\n(x＋3)"},
      {"an answer row too long", "answer", std::string(200, 'x')},
      {"no verdict", "right", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json a = answer();
    // A null value in the table means the field is left out altogether, not sent as null; the row
    // without a verdict uses this.
    if (c.value.is_null())
      a.erase(c.field);
    else
      a[c.field] = c.value;
    // A good answer with an id of its own goes in front of the spoiled one. The empty answers list
    // below then shows that one bad answer discards the good one too, not just itself.
    web::PracticeUpload u = web::read_practice_upload(upload({answer(std::string(32, 'b')), a}), kNow);
    EXPECT_NE(u.refused, "");
    EXPECT_TRUE(u.answers.empty());
  }
  // Faults of the upload as a whole: JSON cut short, no code, too many answers, too many bytes.
  EXPECT_NE(web::read_practice_upload("{\"code\":", kNow).refused, "");
  EXPECT_NE(web::read_practice_upload(json{{"answers", json::array()}}.dump(), kNow).refused, "");
  std::vector<json> many;
  // The <= makes kMaxPracticeAnswers + 1 answers, one more than an upload may hold.
  for (std::size_t i = 0; i <= kMaxPracticeAnswers; ++i) many.push_back(answer());
  EXPECT_NE(web::read_practice_upload(upload(many), kNow).refused, "");
  EXPECT_NE(web::read_practice_upload(std::string(kMaxPracticeBody + 1, ' '), kNow).refused, "");
}

TEST(PracticeUpload, JudgesEachAnswerAgainFromItsNumbers) {
  // said_right and mistake are what the page claims; right, wrong and kept_mistake are what the
  // server must conclude. wrong marks x², x and constant in that order: {1, -5, 6} against 1, 5, 6
  // gives {false, true, false}. An answer is right only if the page says so and all three numbers
  // match. For one that is not, a mistake name the drill does not know, or none, becomes "other".
  struct Case {
    const char* what;
    json expansion;
    bool said_right;
    std::string mistake;
    bool right;
    std::array<bool, 3> wrong;
    std::string kept_mistake;
  } cases[] = {
      {"right", {1, 5, 6}, true, "", true, {false, false, false}, ""},
      {"said right, the numbers wrong", {1, -5, 6}, true, "", false, {false, true, false}, "other"},
      {"said wrong, every number right (the form)",
       {1, 5, 6},
       false,
       "",
       false,
       {false, false, false},
       "other"},
      {"a pattern of the drill's",
       {1, -5, 6},
       false,
       "signs-reversed",
       false,
       {false, true, false},
       "signs-reversed"},
      {"a pattern of no drill", {1, -5, 6}, false, "made-up", false, {false, true, false}, "other"},
      {"beyond 32 bits: never right",
       {1, 5, std::int64_t{1} << 33},
       true,
       "",
       false,
       {false, false, true},
       "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json a = answer();
    a["expansion"] = c.expansion;
    a["right"] = c.said_right;
    a["mistake"] = c.mistake;
    web::PracticeUpload u = web::read_practice_upload(upload({a}), kNow);
    // Both checks stop the test on failure, because answers[0] below would otherwise be read from
    // an empty vector.
    ASSERT_EQ(u.refused, "");
    ASSERT_EQ(u.answers.size(), 1u);
    const web::Judged& j = u.answers[0].judged;
    EXPECT_EQ(j.verdict.right, c.right);
    EXPECT_EQ(j.wrong, c.wrong);
    EXPECT_EQ(j.mistake, c.kept_mistake);
    EXPECT_EQ(j.drill, "case1");
    EXPECT_EQ(u.answers[0].id, std::string(32, 'a'));
    EXPECT_EQ(u.code, "abcd-efgh");
  }
}

// Takes answers through the same reading as an upload, so the record is given judged answers and
// not ones built by hand. It uses EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value.
std::vector<web::PracticeAnswer> read(const std::vector<json>& answers) {
  web::PracticeUpload u = web::read_practice_upload(upload(answers), kNow);
  EXPECT_EQ(u.refused, "");
  return u.answers;
}

// practice_id tells the two kinds of row apart: it is NULL for a lesson's answer and holds the
// upload's id for a practice answer. Ordering by id gives the order in which the rows were added.
constexpr const char* kPracticeRows =
    "SELECT session, time, class, name, drill, correct, wrong_x, mistake, pupil, practice_id FROM expansions "
    "WHERE practice_id IS NOT NULL ORDER BY id";

// A record of the version before practice came home: its rows stay as they
// were, a copy is kept, and answers sent twice are one row each.
TEST(PracticeRecord, AVersion5RecordTakesPracticeOnceAfterItsMigration) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  {
    // The inner block destroys the store before the SQL below changes the same file directly.
    web::RecordStore store(file);
    web::Pupil p{1, "1-A", "山田"};
    store.joined(p, kNow - 3600000);
  }
  // The tables as version 5 had them.
  exec(file,
       "DROP INDEX expansions_by_practice_id; ALTER TABLE expansions DROP COLUMN practice_id;"
       " INSERT INTO expansions (session, time, class, name, drill, level, question, pa, pb, pc, answer, "
       "correct,"
       " wrong_form, wrong_x2, wrong_x, wrong_constant, mistake, hint) VALUES (1, '2026-01-01T11:00:00.000Z',"
       " '1-A', '山田', 'case1', 1, 1, 1, 5, 6, '(x＋2)(x＋3)', 1, 0, 0, 0, 0, '', '');"
       " PRAGMA user_version = 5;");
  // Read before the store opens the file again, as the yardstick for both the copy and the
  // migrated row.
  const Rows lesson = rows(file, "SELECT * FROM expansions");
  // The id 0 is only a placeholder; add_listed returns the real one, which must be set before
  // keep_practice so that the rows point to this pupil.
  web::ListedPupil who{0, "1-A", 12, "佐藤 華子", "abcdefgh"};
  json right = answer(std::string(32, '1'));
  json wrong = answer(std::string(32, '2'));
  wrong["unix_ms"] = kNow - 30000;
  wrong["expansion"] = {1, -5, 6};
  wrong["right"] = false;
  wrong["mistake"] = "signs-reversed";
  {
    // Opening the store on a file marked version 5 is what runs the migration; nothing else in the
    // test asks for it.
    web::RecordStore store(file);
    std::optional<std::int64_t> id = store.add_listed(who);
    ASSERT_TRUE(id);
    who.id = *id;
    EXPECT_EQ(store.keep_practice(who, read({right, wrong})), 2);
    // The same again, as a page whose response was lost sends it: nothing new.
    EXPECT_EQ(store.keep_practice(who, read({wrong, right})), 0);
    EXPECT_EQ(store.keep_practice(who, {}), 0);
  }
  // The copy made beside the record, with .v5 added to its name, must still have the old columns
  // and the old row.
  EXPECT_EQ(rows(file + ".v5", "SELECT * FROM expansions"), lesson);
  EXPECT_EQ(rows(file, "PRAGMA user_version"), (Rows{{"6"}}));
  Rows old = rows(file, "SELECT * FROM expansions WHERE practice_id IS NULL");
  ASSERT_EQ(old.size(), 1u);
  ASSERT_EQ(old[0].size(), lesson[0].size() + 1) << "one column added";
  // The new column comes last, so the row without its final value must equal the row from before.
  // The size check above makes sure that exactly one value is dropped.
  EXPECT_EQ(Rows::value_type(old[0].begin(), old[0].end() - 1), lesson[0]);
  const std::string pupil = std::to_string(who.id);
  // Practice belongs to no lesson, so session is NULL. The time is the answer's own, not the time
  // of the upload: the second was given 30 seconds before kNow, hence 11:59:30. Its -5 in place of
  // 5 sets wrong_x.
  EXPECT_EQ(rows(file, kPracticeRows), (Rows{{"NULL", "2026-01-01T11:59:00.000Z", "1-A", "佐藤 華子", "case1",
                                              "1", "0", "", pupil, std::string(32, '1')},
                                             {"NULL", "2026-01-01T11:59:30.000Z", "1-A", "佐藤 華子", "case1",
                                              "0", "1", "signs-reversed", pupil, std::string(32, '2')}}));
}

// The endpoint of the practice page, on a server with a record and a
// class list: a wrong code or class, another method, an origin not the
// server's, a body too large are refused and keep nothing.
TEST(PracticeEndpoint, KeepsAPupilsAnswersOnceAndRefusesTheRest) {
  cmdtest::ScratchDir dir;
  const std::string file = dir.path() + "/record.db";
  // Declared before the lists, the config and the server, which hold pointers or references to it,
  // so it is destroyed after them.
  web::RecordStore store(file);
  auto lists = std::make_shared<web::ClassLists>(&store);
  ASSERT_EQ(lists->put("3-1", {{12, "佐藤 華子"}}), web::ClassLists::Done::kDone);
  // The class list makes up the code itself, so the test has to ask for it before it can write an
  // upload that will be accepted.
  const std::string code = lists->pupils("3-1").at(0).code;
  wstest::ScriptedTime time;
  // Moves the scripted clock to kNow; otherwise the answers, dated a minute before kNow, could
  // fall outside the accepted times.
  time.advance(kNow - time.now());
  web::ServerConfig config = wstest::scripted_config(time);
  config.class_lists = lists;
  config.events = &store;
  config.keep_practice = [&store](const web::ListedPupil& who, const std::vector<web::PracticeAnswer>& a) {
    return store.keep_practice(who, a);
  };
  wstest::TestServer server(config);
  // The port is part of the origin, so the Origin header counts as the server's own only if it
  // names the same host and port as Host.
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  auto post = [&](const std::string& path, const std::string& body, const std::string& origin,
                  const std::string& method = "POST") {
    return wstest::exchange(server.port(), method + " " + path + " HTTP/1.1\r\nHost: " + host +
                                               "\r\nOrigin: " + origin +
                                               "\r\nContent-Type: application/json"
                                               "\r\nConnection: close\r\nContent-Length: " +
                                               std::to_string(body.size()) + "\r\n\r\n" + body);
  };
  const std::string own = "http://" + host;
  const std::string two = upload({answer(std::string(32, '1')), answer(std::string(32, '2'))}, code);
  // Apart from the fault named in its row, a request is made as a good one would be, so the status
  // shows which check stopped it: 403 for who is sending, 400 for what is sent, 413 for its size.
  struct Refused {
    const char* what;
    std::string path, body, origin, method;
    int status;
  } refused[] = {
      {"a code of nobody", "/c/3-1/practice/answers", upload({answer()}, "zzzz-zzzz"), own, "POST", 403},
      {"the code in another class", "/c/3-2/practice/answers", two, own, "POST", 403},
      {"the default class", "/practice/answers", two, own, "POST", 403},
      {"another site's page", "/c/3-1/practice/answers", two, "http://elsewhere.example", "POST", 403},
      {"an answer out of bounds", "/c/3-1/practice/answers", upload({answer("x")}, code), own, "POST", 400},
      {"a body too large", "/c/3-1/practice/answers", std::string(kMaxPracticeBody + 1, ' '), own, "POST",
       413},
      {"a body on another path", "/c/3-1/", "{}", own, "POST", 400},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(wstest::status(post(r.path, r.body, r.origin, r.method)), r.status);
  }
  // Checked before the first good upload, so a row left by any refused request would be seen.
  EXPECT_EQ(rows(file, "SELECT count(*) FROM expansions"), (Rows{{"0"}}));
  std::string res = post("/c/3-1/practice/answers", two, own);
  ASSERT_EQ(wstest::status(res), 200) << res;
  // The reply names the ids now in the record as well as the number of new rows.
  EXPECT_EQ(json::parse(wstest::body(res)),
            (json{{"kept", {std::string(32, '1'), std::string(32, '2')}}, {"added", 2}}));
  // The same upload again is a success and not an error, so a page that never got the first reply
  // can simply resend; added falls from 2 to 0.
  res = post("/c/3-1/practice/answers", two, own);
  ASSERT_EQ(wstest::status(res), 200) << res;
  EXPECT_EQ(json::parse(wstest::body(res))["added"], 0);
  // The upload carries only the code, so the name in each row must have come from the class list.
  // Two rows after two posts confirm that the second added none.
  EXPECT_EQ(rows(file, "SELECT name, practice_id FROM expansions ORDER BY id"),
            (Rows{{"佐藤 華子", std::string(32, '1')}, {"佐藤 華子", std::string(32, '2')}}));
}

// Without a record there is nowhere to keep them: the page keeps them.
TEST(PracticeEndpoint, AServerWithoutARecordKeepsNothing) {
  wstest::TestServer server;
  const std::string body = upload({answer()});
  // The Origin matches the Host, so the 404 cannot be mistaken for the refusal of another site's
  // page, which is a 403.
  std::string res = wstest::exchange(
      server.port(), "POST /practice/answers HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                         "\r\nOrigin: http://127.0.0.1:" + std::to_string(server.port()) +
                         "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n" + body);
  EXPECT_EQ(wstest::status(res), 404) << res;
}

}  // namespace
