#include "record/record_schema.h"

#include <iterator>
#include <string>
#include <vector>

#include "record/record_sql.h"
#include "runtime/messages.h"

namespace web::records {

using texts::Say;

// The class lists (version 5): a pupil of a list keeps their id, and every
// session and 展開 of theirs names it, whichever device they joined from.
// A pupil taken off the list stays, `removed`, for the rows that name them.
#define SOLNIKA_CLASS_LISTS                                                            \
  "CREATE TABLE pupils ("                                                              \
  " id INTEGER PRIMARY KEY,"                                                           \
  " class TEXT NOT NULL,"                                                              \
  " number INTEGER NOT NULL," /* 出席番号 */                                       \
  " name TEXT NOT NULL,"                                                               \
  " code TEXT NOT NULL," /* the join code on the pupil's card */                       \
  " removed INTEGER NOT NULL DEFAULT 0"                                                \
  ");"                                                                                 \
  "CREATE TABLE classes ("                                                             \
  " class TEXT PRIMARY KEY,"                                                           \
  " list_only INTEGER NOT NULL" /* 1: pupils not on the list may not join by a name */ \
  ");"

// A drill whose page holds a resume key, as it stands after its last step,
// one row to its session (one B-tree: a step writes one page); a row goes
// when the drill ends or its resume time runs out.
#define DRILL_STATES_TABLE                                                                \
  "CREATE TABLE drill_states ("                                                           \
  " session INTEGER PRIMARY KEY REFERENCES sessions(id),"                                 \
  " key_hash BLOB NOT NULL," /* SHA-256 of the page's resume key, never the key itself */ \
  " saved TEXT NOT NULL,"    /* the last step kept */                                     \
  " state BLOB NOT NULL"     /* session/drill_snapshot.h */                               \
  ");"

// Answers given on the practice page away from the server (version 6):
// each comes with the id the page gave it, kept once whatever the page
// sends again; a row of a lesson has none.
#define PRACTICE_IDS                                    \
  "ALTER TABLE expansions ADD COLUMN practice_id TEXT;" \
  "CREATE UNIQUE INDEX expansions_by_practice_id ON expansions(practice_id);"

const char kCreateTables[] = SOLNIKA_CLASS_LISTS
    "CREATE TABLE sessions ("
    " id INTEGER PRIMARY KEY,"
    " class TEXT NOT NULL,"  // the class code, '' for the default class
    " name TEXT NOT NULL,"   // as the pupil gave it, or the list's; '' when none
    " started TEXT NOT NULL,"
    " ended TEXT,"                          // NULL while it runs, or when the server was killed
    " pupil INTEGER REFERENCES pupils(id)"  // the pupil of the class list, NULL for a name
    ");"
    "CREATE TABLE expansions ("
    " id INTEGER PRIMARY KEY,"
    " session INTEGER REFERENCES sessions(id),"
    " time TEXT NOT NULL,"
    " class TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " drill TEXT NOT NULL,"  // the form, as forms/catalogue.h names the drill
    " level INTEGER NOT NULL,"
    " question INTEGER NOT NULL,"  // 第N問 of the level
    " pa INTEGER NOT NULL, pb INTEGER NOT NULL, pc INTEGER NOT NULL,"
    " answer TEXT NOT NULL,"  // the answer row as the pupil saw it
    " correct INTEGER NOT NULL,"
    " wrong_form INTEGER NOT NULL,"  // every coefficient right, but not the answer's form
    " wrong_x2 INTEGER NOT NULL, wrong_x INTEGER NOT NULL, wrong_constant INTEGER NOT NULL,"
    " mistake TEXT,"  // the pattern a wrong answer fits (drill/misconception.h); '' when right
    " hint TEXT,"     // the hint the pupil's page was given after this answer; '' when none
    " pupil INTEGER REFERENCES pupils(id)"
    ");"
    "CREATE INDEX expansions_by_time ON expansions(time);" DRILL_STATES_TABLE PRACTICE_IDS
    "PRAGMA user_version = 6;"
    "PRAGMA application_id = 1399811182;";
static_assert(kSchemaVersion == 6 && kApplicationId == 1399811182, "kCreateTables sets both");

namespace {

// One step per version, each bringing the version before it to the next:
// kSteps[v - 1] takes version v to v + 1.
constexpr const char* kSteps[] = {
    // Version 1 kept no mistake: its rows read NULL there.
    "ALTER TABLE expansions ADD COLUMN mistake TEXT;",
    // Version 2 kept no hints: its rows read NULL there.
    "ALTER TABLE expansions ADD COLUMN hint TEXT;",
    // Version 3 kept no drills beyond the process.
    DRILL_STATES_TABLE,
    // Version 4 kept no class lists: its rows name no pupil of one.
    SOLNIKA_CLASS_LISTS
    "ALTER TABLE sessions ADD COLUMN pupil INTEGER REFERENCES pupils(id);"
    "ALTER TABLE expansions ADD COLUMN pupil INTEGER REFERENCES pupils(id);",
    // Version 5 kept no practice at home: its rows are all of lessons.
    PRACTICE_IDS,
};

#undef SOLNIKA_CLASS_LISTS
#undef PRACTICE_IDS
static_assert(std::size(kSteps) == kSchemaVersion - 1, "a new version adds its step here");

}  // namespace

const char* migration_from(int from) {
  // The steps from each older version on, then the version they reach.
  static const std::vector<std::string> kFrom = [] {
    std::vector<std::string> all;
    for (std::size_t first = 0; first < std::size(kSteps); ++first) {
      std::string sql;
      for (std::size_t i = first; i < std::size(kSteps); ++i) sql += kSteps[i];
      all.push_back(sql + "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
    }
    return all;
  }();
  if (from < 1 || from >= kSchemaVersion) return nullptr;
  return kFrom[static_cast<std::size_t>(from - 1)].c_str();
}

namespace {

Holds of_error(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
      return Holds::kNotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Holds::kLocked;
    default:
      return Holds::kUnreadable;
  }
}

}  // namespace

Inspection inspect(sqlite3* db) {
  Inspection out;
  auto failed = [&](int code) {
    out.holds = of_error(code);
    out.error = sqlite3_errstr(code);
    return out;
  };
  // The first read of the file: a file of anything else fails here.
  sql::Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
  if (!tables.ok()) return failed(tables.prepare_status());
  bool sessions = false, expansions = false, any = false;
  int rc;
  while ((rc = tables.step()) == SQLITE_ROW) {
    std::string name = tables.text(0);
    any = true;
    sessions |= name == "sessions";
    expansions |= name == "expansions";
  }
  if (rc != SQLITE_DONE) return failed(rc);
  auto pragma = [&](const char* text, int& value) {
    sql::Statement s(db, text);
    int r = s.ok() ? s.step() : s.prepare_status();
    if (r != SQLITE_ROW) return r;
    value = static_cast<int>(s.integer(0));
    return SQLITE_OK;
  };
  int version = 0, application = 0;
  if ((rc = pragma("PRAGMA user_version", version)) != SQLITE_OK) return failed(rc);
  if ((rc = pragma("PRAGMA application_id", application)) != SQLITE_OK) return failed(rc);
  if (!any && version == 0 && application == 0) {
    out.holds = Holds::kNothing;
  } else if (application != kApplicationId || !sessions || !expansions) {
    out.holds = Holds::kOtherTables;
  } else if (version >= 1 && version < kSchemaVersion && migration_from(version)) {
    out.holds = Holds::kOlderVersion;
    out.version = version;
  } else if (version != kSchemaVersion) {
    out.holds = Holds::kOtherVersion;
    out.version = version;
  } else {
    out.holds = Holds::kRecord;
  }
  return out;
}

std::string refusal(const std::string& path, const Inspection& why) {
  switch (why.holds) {
    case Holds::kNotADatabase:
      return rt::say(Say::kRecordNotADatabase, {path});
    case Holds::kOtherTables:
      return rt::say(Say::kRecordOtherTables, {path});
    case Holds::kOlderVersion:
    case Holds::kOtherVersion:
      return rt::say(Say::kRecordOtherVersion,
                     {path, std::to_string(why.version), std::to_string(kSchemaVersion)});
    case Holds::kLocked:
      return rt::say(Say::kRecordLocked, {path});
    case Holds::kNothing:
      return rt::say(Say::kRecordEmpty, {path});
    case Holds::kRecord:
    case Holds::kUnreadable:
      break;
  }
  return rt::say(Say::kCannotRead, {path, why.error});
}

}  // namespace web::records
