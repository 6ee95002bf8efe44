/*
 * Runs handlers on a strand of a private thread, through an executor that can divert them into a
 * list. GateExecutor looks at the holding flag for each handler: it either posts the handler to
 * the strand or stores it, and release later posts the stored ones. The flag and the list are
 * shared between threads and guarded by one mutex.
 */
#include "tests/support/gated_executor.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wstest {

namespace net = boost::asio;

struct GatedThread::State {
  net::io_context io{1};
  net::strand<net::io_context::executor_type> strand = net::make_strand(io);
  // Without this guard, run would return as soon as no handler was waiting, and later posts would
  // have no thread to run them.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work{io.get_executor()};
  std::mutex mutex;
  bool holding = false;
  std::vector<std::function<void()>> held;
  std::thread thread;
};

namespace {

// Goes to the strand, or to the held ones while the gate holds. The
// GatedThread outlives whatever runs on it.
class GateExecutor {
 public:
  // Keeps a plain pointer, so copies of the executor share one gate and do not keep the state
  // alive.
  explicit GateExecutor(GatedThread::State* s) : s_(s) {}

  net::execution_context& query(net::execution::context_t) const noexcept { return s_->io; }
  static constexpr net::execution::blocking_t query(net::execution::blocking_t) noexcept {
    return net::execution::blocking.never;
  }
  // Nothing to change here: execute either stores the handler or posts it, and never runs it
  // inside the call.
  GateExecutor require(net::execution::blocking_t::never_t) const { return *this; }

  template <typename F>
  void execute(F f) const {
    // Handlers may be move-only: held behind a shared pointer.
    auto shared = std::make_shared<F>(std::move(f));
    std::function<void()> run = [shared] { (*shared)(); };
    {
      std::lock_guard<std::mutex> lock(s_->mutex);
      if (s_->holding) {
        s_->held.push_back(std::move(run));
        return;
      }
    }
    // Posted after the lock is gone; the strand keeps handlers from overlapping.
    net::post(s_->strand, std::move(run));
  }

  friend bool operator==(const GateExecutor& a, const GateExecutor& b) noexcept { return a.s_ == b.s_; }
  friend bool operator!=(const GateExecutor& a, const GateExecutor& b) noexcept { return a.s_ != b.s_; }

 private:
  GatedThread::State* s_;
};

}  // namespace

GatedThread::GatedThread() : state_(std::make_unique<State>()) {
  state_->thread = std::thread([s = state_.get()] { s->io.run(); });
}

GatedThread::~GatedThread() {
  release();
  // The thread can be joined only once run returns, so the guard is dropped and the context
  // stopped first. The state must last until the join, because the thread uses its io.
  state_->work.reset();
  state_->io.stop();
  state_->thread.join();
}

net::any_io_executor GatedThread::executor() { return net::any_io_executor(GateExecutor(state_.get())); }

void GatedThread::hold() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->holding = true;
}

void GatedThread::release() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->holding = false;
    // Swapping empties the shared list under the lock, so the posting below is done without
    // holding the mutex.
    held.swap(state_->held);
  }
  for (std::function<void()>& h : held) net::post(state_->strand, std::move(h));
}

// Polls every 2 ms, and checks the count before the deadline, so even a zero timeout looks at
// least once. It counts handlers held now, so a release sets the count back to zero.
bool GatedThread::wait_held(std::size_t n, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->held.size() >= n) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace wstest
