// A thread of its own to run a connection of the server on, whose handlers
// the test can hold back and then let go in the order they came: an order
// of events on two connections that loopback and the threads seldom give.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <memory>

namespace wstest {

class GatedThread {
 public:
  GatedThread();
  ~GatedThread();  // lets everything held go, then stops its thread
  GatedThread(const GatedThread&) = delete;
  GatedThread& operator=(const GatedThread&) = delete;

  // A strand on the thread that runs what it is given at once, or holds it
  // while held; whatever uses it must be gone before the GatedThread is.
  boost::asio::any_io_executor executor();
  void hold();
  // Lets everything held go to the strand in the order it came.
  void release();
  // Waits until at least `n` handlers are held; false when not within the time.
  bool wait_held(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace wstest
