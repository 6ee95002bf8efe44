#include "runtime/runtime.h"

#include <algorithm>

#include "runtime/placement.h"
#include "runtime/render.h"
#include "runtime/text.h"

namespace rt {

namespace {
// A text box holds at most this many characters: enough for any number a
// pupil types, and it keeps pasted junk bounded.
constexpr std::size_t kMaxTextChars = 255;

bool is_dismiss_key(const InputEvent& e) {
  return e.key == Key::Enter || e.key == Key::Escape || (e.key == Key::Char && e.ch == U' ');
}
}  // namespace

Runtime::Runtime(Display& display, SoundOut& sound, Random& random, Clock& clock)
    : display_(display), sound_(sound), random_(random), clock_(clock) {}

Runtime::~Runtime() = default;

void Runtime::register_form(const FormSpec& spec, ModuleFactory factory) {
  classes_[spec.name] = FormClass{std::make_shared<const FormSpec>(spec), nullptr, std::move(factory)};
}

void Runtime::register_form(const std::string& name, SpecSource spec, ModuleFactory factory) {
  classes_[name] = FormClass{nullptr, spec, std::move(factory)};
}

Form* Runtime::form(const std::string& name) {
  auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second.get();
}

Form& Runtime::load(const std::string& name) {
  if (Form* f = form(name)) return *f;
  FormClass& cls = classes_.at(name);
  auto f = std::make_unique<Form>(cls.template_spec());
  Form& ref = *f;
  loaded_[name] = std::move(f);
  ref.module_ = cls.factory(*this, ref);
  raise(ref, nullptr, Event::Load);
  return ref;
}

void Runtime::show(const std::string& name) {
  if (!has_form(name)) return;
  Form& f = load(name);
  f.visible = true;
  active_ = &f;
  focus_first(f);
}

void Runtime::hide(const std::string& name) {
  Form* f = form(name);
  if (!f) return;
  f->visible = false;
  if (active_ == f) active_ = nullptr;
}

void Runtime::unload(const std::string& name) {
  auto it = loaded_.find(name);
  if (it == loaded_.end()) return;
  if (active_ == it->second.get()) active_ = nullptr;
  it->second->visible = false;
  // A handler of the form may still be running (メニュ－ unloads its own
  // form): then it is freed once the event is over.
  if (depth_ > 0) unloaded_.push_back(std::move(it->second));
  loaded_.erase(it);
}

void Runtime::raise(Form& form, Control* control, Event event, EventArgs& args) {
  if (!form.module_) return;
  ++depth_;
  form.module_->raise(control, event, args);
  --depth_;
}

void Runtime::raise(Form& form, Control* control, Event event) {
  EventArgs args;
  raise(form, control, event, args);
}

void Runtime::set_focus(Control& target) {
  for (auto& [name, fp] : loaded_) {
    Form& f = *fp;
    if (f.controls.empty() || &target < &f.controls.front() || &target > &f.controls.back()) continue;
    int idx = static_cast<int>(&target - &f.controls.front());
    if (idx == f.focus_ || !target.can_focus()) return;
    int old = f.focus_;
    f.focus_ = idx;
    if (target.kind == ControlKind::TextBox) target.cursor = utf8_decode(target.text).size();
    if (old >= 0) raise(f, &f.controls[old], Event::LostFocus);
    // A LostFocus handler may itself have moved the focus elsewhere.
    if (f.focus_ == idx) raise(f, &f.controls[idx], Event::GotFocus);
    return;
  }
}

bool Runtime::place_focus(Form& form, int index) {
  if (index < 0 || index >= static_cast<int>(form.controls.size()) || !form.controls[index].can_focus())
    return false;
  form.focus_ = index;
  return true;
}

void Runtime::focus_first(Form& form) {
  std::vector<int> order = form.tab_order();
  if (!order.empty()) set_focus(form.controls[order.front()]);
}

void Runtime::move_focus(Form& form, int step) {
  std::vector<int> order = form.tab_order();
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), form.focus_);
  std::size_t pos;
  if (it != order.end()) {
    pos = (static_cast<std::size_t>(it - order.begin()) + order.size() + step) % order.size();
  } else {
    // The focused control is gone: continue from its TabIndex.
    int from = form.focus_ >= 0 ? form.controls[form.focus_].tab_index : -1;
    pos = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
      if (form.controls[order[i]].tab_index > from) {
        pos = i;
        break;
      }
    if (step < 0) pos = (pos + order.size() - 1) % order.size();
  }
  set_focus(form.controls[order[pos]]);
}

void Runtime::fix_focus(Form& form) {
  if (form.focus_ < 0 || !form.controls[form.focus_].can_focus()) move_focus(form, 1);
}

void Runtime::click(Form& form, Control& control) {
  if (!control.can_click()) return;
  if (control.can_focus()) set_focus(control);
  if (control.kind == ControlKind::CommandButton && !ended_ && active_ == &form)
    raise(form, &control, Event::Click);
}

bool Runtime::access_key(Form& form, char32_t key, bool plain) {
  if (key >= U'a' && key <= U'z') key -= 32;
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(form.controls.size()); ++i) {
    const Control& c = form.controls[i];
    if (c.kind != ControlKind::CommandButton || !c.can_click() || c.access_key() != key) continue;
    if (plain && form.module() && form.module()->click_ends_program(c)) continue;
    candidates.push_back(i);
  }
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](int a, int b) { return form.controls[a].tab_index < form.controls[b].tab_index; });
  click(form, form.controls[candidates.front()]);
  return true;
}

// A typed character goes in at the cursor of a box whose text is valid
// UTF-8 without decoding the text: false, having changed nothing, where the
// text is not valid.
bool Runtime::type_into(Control& box, char32_t ch) {
  std::size_t chars = 0, at = std::string::npos;
  for (std::size_t i = 0; i < box.text.size();) {
    if (chars == box.cursor) at = i;
    unsigned char b = static_cast<unsigned char>(box.text[i]);
    if (b < 0x80) {
      ++i;
    } else {
      std::size_t from = i;
      if (utf8_next(box.text, i) == 0xFFFD && box.text.compare(from, i - from, "\xEF\xBF\xBD") != 0)
        return false;
    }
    ++chars;
  }
  if (at == std::string::npos) at = box.text.size();
  box.cursor = std::min(box.cursor, chars);
  if (chars >= kMaxTextChars || !fits_text_box(ch)) return true;
  std::string bytes;
  append_utf8(bytes, ch);
  box.text.insert(at, bytes);
  ++box.cursor;
  return true;
}

void Runtime::key_in_textbox(Form& form, Control& box, const InputEvent& e) {
  char32_t typed = 0;
  if (e.key == Key::Char) {
    if (!fits_text_box(e.ch)) return;  // dropped before any handler sees it
    EventArgs args;
    args.key_ascii = static_cast<int>(e.ch);
    raise(form, &box, Event::KeyPress, args);
    if (args.key_ascii == 0 || form.focused() != &box) return;
    // The handler may have changed the text, and the character.
    typed = static_cast<char32_t>(args.key_ascii);
    if (type_into(box, typed)) return;
  }
  std::u32string s = utf8_decode(box.text);
  box.cursor = std::min(box.cursor, s.size());
  auto insert = [&](std::u32string_view chars) {
    for (char32_t ch : chars) {
      if (s.size() >= kMaxTextChars) break;
      if (!fits_text_box(ch)) continue;
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(box.cursor), ch);
      ++box.cursor;
    }
  };
  switch (e.key) {
    case Key::Char:  // into a text that is not valid UTF-8, which it is made again
      insert(std::u32string(1, typed));
      break;
    case Key::Paste:
      insert(utf8_decode(e.text));
      break;
    case Key::Enter: {
      EventArgs args;
      args.key_ascii = 13;
      raise(form, &box, Event::KeyPress, args);
      return;
    }
    case Key::Backspace:
      if (box.cursor > 0) s.erase(--box.cursor, 1);
      break;
    case Key::Delete:
      if (box.cursor < s.size()) s.erase(box.cursor, 1);
      break;
    case Key::Left:
      if (box.cursor > 0) --box.cursor;
      return;
    case Key::Right:
      if (box.cursor < s.size()) ++box.cursor;
      return;
    case Key::Home:
      box.cursor = 0;
      return;
    case Key::End:
      box.cursor = s.size();
      return;
    default:
      return;
  }
  box.text = utf8_encode(s);
}

void Runtime::mouse(Form& form, const InputEvent& e) {
  if (!e.press || e.button != 0) return;
  const CellPos origin = frame_origin(form.spec());
  for (auto it = form.controls.rbegin(); it != form.controls.rend(); ++it) {
    Control& c = *it;
    int top = origin.row + c.top, left = origin.col + c.left;
    if (e.row < top || e.row >= top + c.height || e.col < left || e.col >= left + c.width) continue;
    if (!c.visible) continue;
    if (c.kind == ControlKind::Label) continue;  // labels let the click through
    if (!c.enabled) return;
    if (c.kind == ControlKind::CommandButton) {
      click(form, c);
    } else if (c.can_focus()) {
      set_focus(c);
    }
    return;
  }
}

void Runtime::dispatch(const InputEvent& e) {
  if (ended_) return;
  sounded_in_event_ = false;
  if (e.key == Key::EndOfInput || e.key == Key::Interrupt) {
    ended_ = true;
    return;
  }
  if (modal_)
    to_modal(e);
  else if (active_)
    to_form(*active_, e);
  end_of_event();
  if (depth_ == 0 && !ended_) present();
}

// While the message box is up, only its dismissal counts; then what its
// opener left to do runs, as part of this event.
void Runtime::to_modal(const InputEvent& e) {
  const bool ok = is_dismiss_key(e) || (e.key == Key::Mouse && e.press && e.button == 0 &&
                                        msgbox_ok_hit(modal_->text, e.row, e.col));
  if (!ok) return;
  std::function<void()> after = std::move(modal_->after);
  modal_.reset();
  if (after) {
    ++depth_;
    after();
    --depth_;
  }
}

void Runtime::to_form(Form& form, const InputEvent& e) {
  Control* focus = form.focused();
  bool on_box = focus && focus->kind == ControlKind::TextBox;
  bool on_button = focus && focus->kind == ControlKind::CommandButton;
  switch (e.key) {
    case Key::Tab:
      move_focus(form, 1);
      break;
    case Key::BackTab:
      move_focus(form, -1);
      break;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
      if (on_box)
        key_in_textbox(form, *focus, e);
      else
        move_focus(form, (e.key == Key::Up || e.key == Key::Left) ? -1 : 1);
      break;
    case Key::Alt:
      access_key(form, e.ch, false);
      break;
    case Key::Enter:
      if (on_button)
        click(form, *focus);
      else if (on_box)
        key_in_textbox(form, *focus, e);
      break;
    case Key::Char:
      if (on_box) {
        key_in_textbox(form, *focus, e);
      } else if (on_button) {
        if (e.ch == U' ')
          click(form, *focus);
        else
          access_key(form, e.ch, true);
      }
      break;
    case Key::Mouse:
      mouse(form, e);
      break;
    default:
      if (on_box) key_in_textbox(form, *focus, e);
      break;
  }
}

void Runtime::end_of_event() {
  if (depth_ > 0) return;
  if (active_ && !ended_) fix_focus(*active_);
  unloaded_.clear();
}

void Runtime::msgbox(const std::string& text, std::function<void()> after) {
  modal_ = Modal{text, std::move(after)};
}

// Sound follows the pupil: the first sound of an event replaces whatever an
// earlier event left sounding or queued, and the requests of one event (the
// strings of a scale) follow one another. So the sound is never more than
// one event's worth behind the screen, however fast the keys come.
void Runtime::sound_request() {
  if (sounded_in_event_) return;
  sounded_in_event_ = true;
  sound_.stop();
}

void Runtime::play(const std::string& music) {
  sound_request();
  bool background = false;
  std::vector<Note> notes = music_.parse(music, background);
  sound_.play(music, notes, background);
}

std::string Runtime::varptr(const std::string& var) { return music_.ref(&var); }

void Runtime::tone(double hz, double ticks) {
  sound_request();
  sound_.tone(hz, ticks);
}

const ScreenBuffer& Runtime::screen() {
  // Only what the event changed is drawn again; everything when the form,
  // its caption or the message box changed.
  const std::string* modal = modal_ ? &modal_->text : nullptr;
  Clip clip;
  if (!damage_.changes(active_, modal != nullptr, clip))
    cursor_ = render(active_, modal, screen_);
  else if (!clip.empty())
    cursor_ = render(active_, modal, screen_, &clip);
  damage_.remember(active_, modal != nullptr);
  return screen_;
}

void Runtime::present() {
  // screen() sets the cursor: it must run before the cursor is read, which
  // as two arguments of one call they would not be sure to.
  const ScreenBuffer& s = screen();
  display_.present(s, cursor_);
}

}  // namespace rt
