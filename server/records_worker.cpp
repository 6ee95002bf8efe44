/*
 * Runs posted jobs in turn on one thread, which the destructor stops and joins.
 */
#include "server/records_worker.h"

#include <boost/asio/post.hpp>

namespace web {

// Without work_, run() would return before the first job.
RecordsWorker::RecordsWorker() : io_(1), work_(io_.get_executor()), thread_([this] { io_.run(); }) {}

RecordsWorker::~RecordsWorker() {
  work_.reset();
  io_.stop();
  thread_.join();
}

void RecordsWorker::post(std::function<void()> job) { boost::asio::post(io_, std::move(job)); }

}  // namespace web
