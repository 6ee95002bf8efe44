// A thread of its own for the teacher's downloads of the record: a term's
// CSV takes a while to build, and no session's thread may wait for it.
// Downloads take turns on it, one after the other.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <thread>

namespace web {

class RecordsWorker {
 public:
  RecordsWorker();
  // The download on its way is finished; those not begun are dropped.
  ~RecordsWorker();
  RecordsWorker(const RecordsWorker&) = delete;
  RecordsWorker& operator=(const RecordsWorker&) = delete;

  void post(std::function<void()> job);

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace web
