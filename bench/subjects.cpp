/*
 * Describes the programs to compare and drives each through a terminal session. Constructing a
 * Session starts the program and waits for a settled first screen; after that each answer()
 * measures the bytes between sending keys and the next silence, and quit() ends the program. The
 * offset noted by answer() is what last_answer() reads from. A Session holds its Subject by
 * reference, so the Subject must outlive it.
 */
#include "bench/subjects.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace bench {

Subject solnika(const std::string& binary) { return {"solnika", {binary}, "終   了", "\x1bx"}; }

Subject dialog_menu() {
  return {"dialog",
          {"/usr/bin/dialog", "--menu", "Choose one", "15", "50", "5", "1", "One", "2", "Two", "3", "Three",
           "4", "Four", "5", "Five"},
          "Five",
          "\r"};
}

Subject dialog_input() {
  return {"dialog", {"/usr/bin/dialog", "--inputbox", "Number", "8", "40"}, "Number", "\r"};
}

Subject floor_program(const std::string& binary) { return {"floor", {binary}, "lazy dog", "q"}; }

Session::Session(const Subject& s, const Env& env, const std::vector<std::string>& wrapper, Pace pace)
    : subject_(s), pace_(pace), term_(std::make_unique<ptytest::PtyTerminal>(25, 80)) {
  // The wrapper comes first, so that it is the program started and the subject's command line
  // becomes its arguments.
  std::vector<std::string> argv = wrapper;
  argv.insert(argv.end(), s.argv.begin(), s.argv.end());
  term_->start(argv, env);
  // The first output may be slow (valgrind); after it, a pause ends the screen.
  term_->wait_until([&] { return term_->bytes_received() > 0; }, pace.start);
  term_->wait_quiet(pace.quiet, pace.start);
  if (!term_->find_text(s.ready_text) && !term_->wait_for_text(s.ready_text, pace.start))
    throw std::runtime_error(s.name + " showed no first screen:\n" + term_->screen_text());
  // Taken from the last output, not from the present time, so the silence waited through is not
  // counted as start-up.
  startup_ms_ =
      std::chrono::duration<double, std::milli>(term_->last_output_at() - term_->started_at()).count();
  // The ready text may have come after the first pause with more output behind it; settling again
  // keeps those bytes out of the first answer's count.
  term_->wait_quiet(pace.quiet, pace.start);
}

std::size_t Session::answer(std::string_view keys) {
  // Noted before the keys are sent, so that an immediate reply is counted too.
  std::size_t before = answer_from_ = term_->bytes_received();
  term_->send(keys);
  term_->wait_until([&] { return term_->bytes_received() > before; }, pace_.answer);
  term_->wait_quiet(pace_.quiet, pace_.start);
  trace(subject_.name, keys, last_answer());
  return term_->bytes_received() - before;
}

std::string_view Session::last_answer() const {
  // Runs to the end of the output, so bytes that arrive after answer() returned are included.
  // Before the first answer it is everything written so far.
  return std::string_view(term_->output()).substr(answer_from_);
}

void trace(const std::string& who, std::string_view keys, std::string_view bytes) {
  // The environment is read once, at the first call; changing BENCH_TRACE later has no effect.
  static const bool on = std::getenv("BENCH_TRACE") != nullptr;
  if (on)
    std::cerr << who << " [" << ptytest::visible(keys) << "] " << bytes.size()
              << " B: " << ptytest::visible(bytes) << "\n";
}

bool Session::quit() {
  term_->send(subject_.quit_keys);
  return term_->wait_exit(pace_.start).has_value();
}

}  // namespace bench
