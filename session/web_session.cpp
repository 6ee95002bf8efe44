#include "session/web_session.h"

#include <random>

#include "drill/hint.h"
#include "forms/registry.h"
#include "session/announcement.h"
#include "session/drill_snapshot.h"
#include "session/plain_text.h"
#include "texts/texts.h"

namespace web {

SessionDeps system_deps() {
  SessionDeps d{std::make_unique<rt::SeededRandom>(), std::make_unique<rt::SystemClock>()};
  // Drills seed from the clock's seconds: without a start of their own, two
  // pupils opening a drill in the same second would get the same problems.
  std::random_device device;
  d.random->seed(static_cast<double>(device() >> 1));
  return d;
}

WebSession::WebSession(Outbox& out, SessionDeps deps, bool mute)
    : deps_(std::move(deps)),
      display_(relay_),
      sound_(relay_, mute),
      runtime_(display_, sound_, *deps_.random, *deps_.clock) {
  relay_.to = &out;
  forms::register_forms(runtime_, &drill_);
}

void WebSession::attach(Outbox& out) {
  relay_.to = &out;
  sound_.audio_lost();
  focus_index_ = -2;  // told again, at once: a reloaded page says where it is
  display_.repaint();
  runtime_.present();
  if (runtime_.ended()) return;
  tell_focus();
  // What shows beside the screen, for a page that may have been reloaded.
  if (task_) tell_task();
  if (!hint_.empty()) relay_.send(encode_hint(hint_));
  for (const std::string& n : unsent_notes_) relay_.send(encode_teacher(n));
  unsent_notes_.clear();
}

void WebSession::notice(const std::string& text) {
  if (runtime_.ended()) return;
  if (relay_.to)
    relay_.send(encode_teacher(text));
  else
    unsent_notes_.push_back(text);
}

void WebSession::set_task(std::uint64_t version, const std::optional<ClassTask>& task) {
  if (version < task_version_) return;
  task_version_ = version;
  if (task == task_) return;
  task_ = task;
  task_done_ = 0;
  if (!runtime_.ended()) tell_task();
}

void WebSession::set_hints(std::uint64_t version, bool on) {
  if (version < hints_version_) return;
  hints_version_ = version;
  hints_ = on;
  if (!on) show_hint("");
}

void WebSession::tell_task() {
  std::optional<TaskProgress> shown;
  if (task_) shown = TaskProgress{task_->drill, task_->level, task_->right, task_done_};
  relay_.send(encode_task(shown));
}

void WebSession::show_hint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  relay_.send(encode_hint(hint_));
}

void WebSession::follow_problem() {
  std::optional<Problem> now;
  if (const drill::DrillForm* d = drill_.drill(runtime_)) {
    const drill::DrillState& s = d->state();
    now = Problem{d->form_name(), s.level, s.question_count(), s.pa, s.pb, s.pc};
  }
  if (now == problem_) return;
  problem_ = std::move(now);
  wrong_here_ = 0;
  show_hint("");
}

void WebSession::add_tap(const std::shared_ptr<ScreenTap>& tap, TapStart start) {
  std::lock_guard<std::mutex> lock(relay_.taps_mutex);
  if (start == TapStart::WholeScreenNow) tap->screen(display_.whole_screen());
  relay_.taps.push_back(tap);
  relay_.tapped = true;
}

void WebSession::remove_tap(const ScreenTap* tap) {
  std::lock_guard<std::mutex> lock(relay_.taps_mutex);
  std::erase_if(relay_.taps, [&](const std::shared_ptr<ScreenTap>& t) { return t.get() == tap; });
  relay_.tapped = !relay_.taps.empty();
}

WebSession::~WebSession() {
  if (events_) events_->left(pupil_, deps_.clock->unix_ms());
}

void WebSession::start() {
  if (events_) events_->joined(pupil_, deps_.clock->unix_ms());
  runtime_.show("Kaisi");
  runtime_.present();
  after_event();
}

void WebSession::join_listed(std::int64_t listed, int number, const std::string& name) {
  if (pupil_.listed == listed && pupil_.number == number && pupil_.name == name) return;
  pupil_.listed = listed;
  pupil_.number = number;
  pupil_.name = name;
  if (events_) events_->renamed(pupil_, deps_.clock->unix_ms());
}

bool WebSession::restore(const std::string& state) {
  std::optional<DrillSnapshot> s = decode_snapshot(state);
  if (!s || !restore_snapshot(runtime_, *s)) return false;
  if (events_) events_->joined(pupil_, deps_.clock->unix_ms());
  // What the page was told already is not said again.
  follow_problem();
  verdict_ = shown_verdict(runtime_, drill_);
  modal_said_ = runtime_.modal_open();
  keyed_ = keeper_ != nullptr;
  if (std::optional<DrillSnapshot> now = snapshot_of(runtime_)) saved_ = encode_snapshot(*now);
  return true;
}

void WebSession::keyed(const KeyHash& hash) {
  if (!keeper_ || runtime_.ended()) return;
  keeper_->keyed(pupil_, hash);
  keyed_ = true;
  save_state();
}

void WebSession::save_state() {
  if (!keyed_) return;
  std::optional<DrillSnapshot> s = snapshot_of(runtime_);
  if (!s) return;
  std::string bytes = encode_snapshot(*s);
  if (bytes == saved_) return;
  saved_ = std::move(bytes);
  keeper_->saved(pupil_, saved_, deps_.clock->unix_ms());
}

void WebSession::receive(const ClientMessage& m) {
  if (runtime_.ended()) return;
  if (std::holds_alternative<AudioReadyMessage>(m)) {
    sound_.audio_ready();
    return;
  }
  if (const auto* n = std::get_if<NameMessage>(&m)) {
    // A pupil of the list is named by the list.
    if (pupil_.listed != 0) return;
    // A name that would not show as what it says is ignored: the old one stays.
    std::optional<std::string> name = plain_text(n->utf8, kMaxNameChars);
    if (name && *name != pupil_.name) {
      pupil_.name = std::move(*name);
      if (events_) events_->renamed(pupil_, deps_.clock->unix_ms());
    }
    return;
  }
  // Who the pupil of a class list is, the server says (join_listed).
  if (std::holds_alternative<JoinMessage>(m)) return;
  if (std::holds_alternative<ResizeMessage>(m)) {
    // The page laid itself out anew: it gets the whole screen.
    display_.repaint();
    runtime_.present();
  }
  relay_.holding = true;
  for (const rt::InputEvent& e : to_events(m)) {
    if (e.key == rt::Key::Redraw) display_.repaint();
    runtime_.dispatch(e);
    if (runtime_.ended()) break;
  }
  after_event();
  relay_.release();
}

// After each message: the end, or what the live region is to say.
void WebSession::after_event() {
  if (runtime_.ended()) {
    if (!end_sent_) relay_.send(encode_end(EndReason::ProgramEnded, texts::kProgramEnded));
    end_sent_ = true;
    return;
  }
  follow_problem();
  // Kept before the answer is: the record holds the answer and the state
  // after it together.
  save_state();
  // 展開 sounds the scale or the tone each time: a verdict is said again
  // when pressed again, even if it came out the same.
  tell_posed();
  std::optional<drill::Verdict> v = shown_verdict(runtime_, drill_);
  bool sounded = sound_.take_requested();
  if (v && sounded) tell_judged(*v);
  std::string said;
  if (v && (sounded || v != verdict_)) {
    said = verdict_text(*v);
    announce(said);
  }
  verdict_ = v;
  // A message box is read out once, when it opens (unless the verdict said it).
  bool modal = runtime_.modal_open();
  if (modal && !modal_said_ && runtime_.modal_text() != said) announce(runtime_.modal_text());
  modal_said_ = modal;
  tell_focus();
}

// A move of the focus is told apart from the verdicts, so neither is lost.
void WebSession::tell_focus() {
  const rt::Form* form = runtime_.active();
  int index = form ? form->focus_index() : -1;
  if (form != focus_form_ || index != focus_index_) {
    focus_form_ = form;
    focus_index_ = index;
    relay_.send(encode_focus(focus_text(runtime_)));
  }
}

// Each 展開: the task's count, the hint of a second wrong answer to one
// problem, and what the listeners hear of it.
void WebSession::tell_judged(const drill::Verdict& v) {
  const drill::DrillForm* d = drill_.drill(runtime_);
  if (!d) return;
  const drill::DrillState& s = d->state();
  if (v.right) {
    show_hint("");
    if (task_ && task_->drill == d->form_name() && task_->level == s.level) {
      ++task_done_;
      tell_task();
    }
  } else if (++wrong_here_ >= 2 && hints_) {
    show_hint(drill::hint_for(s));
  }
  if (!events_) return;
  Judged j;
  j.unix_ms = deps_.clock->unix_ms();
  j.drill = d->form_name();
  j.level = s.level;
  j.question = s.question_count();
  j.pa = s.pa;
  j.pb = s.pb;
  j.pc = s.pc;
  j.answer = d->answer_as_shown();
  j.verdict = v;
  if (s.expansion) j.expansion = {s.expansion->a.value, s.expansion->b.value, s.expansion->c.value};
  j.wrong = {v.x2 != drill::Mark::Right, v.x != drill::Mark::Right, v.constant != drill::Mark::Right};
  j.mistake = std::string(s.mistake);
  if (!v.right && wrong_here_ >= 2) j.hint = hint_;
  if (task_) {
    j.task = task_->id;
    j.task_done = task_done_;
  }
  events_->judged(pupil_, j);
}

// A drill's problem, told when it is not the one told last; the menu keeps
// the last one told (the drill's own problem comes back with the drill).
void WebSession::tell_posed() {
  if (!events_) return;
  const drill::DrillForm* d = drill_.drill(runtime_);
  if (!d) return;
  const drill::DrillState& s = d->state();
  Posed now{std::string(d->form_name()), s.level, s.question_count(), s.pa, s.pb, s.pc};
  if (posed_ == now) return;
  posed_ = now;
  events_->posed(pupil_, now);
}

void WebSession::announce(const std::string& text) { relay_.send(encode_announce(text)); }

}  // namespace web
