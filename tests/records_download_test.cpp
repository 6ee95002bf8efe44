// A teacher's download of the record is built apart from the pupils: while
// a term's CSV is still being written, a pupil on the server's one thread
// goes on getting the answer to each key, and the download comes whole
// once written.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/raw_http.h"
#include "tests/support/test_server.h"
#include "tests/support/ws_client.h"

namespace {

using namespace std::chrono_literals;

// A record that is written only once the test lets it go on.
class HeldRecord {
 public:
  void write(std::ostream& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    begun_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    out << "kept,row\n1,2\n";
  }
  bool wait_begun() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return begun_; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool begun_ = false, released_ = false;
};

TEST(RecordsDownload, APupilIsAnsweredWhileTheTeachersRecordIsStillBeingWritten) {
  HeldRecord record;
  web::ServerConfig config = wstest::scripted_config();
  config.write_records = [&record](std::ostream& out, bool, const std::string&) { record.write(out); };
  wstest::TestServer server(std::move(config));  // one thread for everything
  wstest::PageClient page;
  ASSERT_TRUE(page.open(server.port())) << page.ws().error();
  page.settle(50ms);

  std::string download;
  std::thread teacher([&] {
    download = wstest::exchange(
        server.port(),
        "GET /teacher/records.csv?scope=all HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
            "\r\nAuthorization: Bearer " + server.teacher_key().hex() + "\r\nConnection: close\r\n\r\n");
  });
  // Whatever happens below, the record is let go, so the teacher's thread ends.
  struct Release {
    HeldRecord& record;
    std::thread& teacher;
    ~Release() {
      record.release();
      teacher.join();
    }
  } release{record, teacher};
  ASSERT_TRUE(record.wait_begun());

  // The record is being written: the pupil's Tab still moves the focus.
  std::size_t before = page.messages;
  ASSERT_TRUE(page.send(web::KeyMessage{web::KeyCode::Tab}));
  EXPECT_TRUE(page.read_until([&](const web::WireGrid&) { return page.messages > before; }, 5s))
      << "the pupil waited for the teacher's download";

  record.release();
  teacher.join();
  teacher = std::thread([] {});  // joined again by the guard
  EXPECT_EQ(wstest::status(download), 200);
  EXPECT_EQ(wstest::body(download), "kept,row\n1,2\n");
}

}  // namespace
