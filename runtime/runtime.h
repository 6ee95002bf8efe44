// The forms run time: loads forms from their templates, routes input to the
// focused control, raises events in the modules, draws the active form and
// serves the requests of handlers (message box, notes, tone, random numbers,
// clock, end). One thread; each handler runs to completion.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock_random.h"
#include "runtime/damage.h"
#include "runtime/display.h"
#include "runtime/form.h"
#include "runtime/music.h"
#include "runtime/sound.h"

namespace rt {

class Runtime {
 public:
  Runtime(Display& display, SoundOut& sound, Random& random, Clock& clock);
  ~Runtime();

  void register_form(const FormSpec& spec, ModuleFactory factory);
  // The same with the template built by `spec` when the form is first
  // loaded: a start shows the menu alone, and builds no drill's screen.
  using SpecSource = const FormSpec& (*)();
  void register_form(const std::string& name, SpecSource spec, ModuleFactory factory);
  bool has_form(const std::string& name) const { return classes_.count(name) != 0; }

  // Form operations of handlers.
  void show(const std::string& name);
  void hide(const std::string& name);
  void unload(const std::string& name);
  void set_focus(Control& control);
  // Opens the message box and returns at once; while it is open, keys and
  // clicks go to it, and `after` runs once the pupil has dismissed it: what
  // the opening handler does after the box goes there.
  void msgbox(const std::string& text, std::function<void()> after = {});
  // Puts the focus of `form` on its control `index` as it stood before
  // (a session taken up again): no LostFocus or GotFocus is raised, and a
  // text box's cursor is left where it is. False for a control that cannot
  // take the focus now.
  bool place_focus(Form& form, int index);
  void play(const std::string& music);
  std::string varptr(const std::string& var);  // a reference to put after "X"
  void tone(double hz, double ticks);
  void prepare_sound() { sound_.prepare(); }  // a form that makes sound was opened
  void randomize(double seed) { random_.seed(seed); }
  double rnd() { return random_.next(); }
  std::string time_text() { return clock_.time_text(); }
  void end() { ended_ = true; }

  // Driving the run time: whoever reads the events (the terminal's loop, the
  // headless rig, a network session) hands each to dispatch, which handles it
  // at once and presents the screen. present() shows the first screen.
  void dispatch(const InputEvent& event);
  void present();
  bool ended() const { return ended_; }

  // What tests and backends look at.
  Form* form(const std::string& name);  // loaded forms only
  Form* active() { return active_; }
  bool modal_open() const { return modal_.has_value(); }
  const std::string& modal_text() const { return modal_->text; }
  const ScreenBuffer& screen();
  CursorPos cursor() const { return cursor_; }

 private:
  struct FormClass {
    std::shared_ptr<const FormSpec> spec;  // the template given, or null
    SpecSource source = nullptr;           // else what builds it
    ModuleFactory factory;
    const FormSpec& template_spec() const { return spec ? *spec : source(); }
  };
  Form& load(const std::string& name);
  void raise(Form& form, Control* control, Event event, EventArgs& args);
  void raise(Form& form, Control* control, Event event);
  void click(Form& form, Control& control);
  void move_focus(Form& form, int step);
  void focus_first(Form& form);
  void fix_focus(Form& form);
  void key_in_textbox(Form& form, Control& box, const InputEvent& event);
  static bool type_into(Control& box, char32_t ch);
  // Presses the button whose access key is `key`; a `plain` letter (no Alt)
  // never presses one that ends the program.
  bool access_key(Form& form, char32_t key, bool plain);
  void mouse(Form& form, const InputEvent& event);
  void to_form(Form& form, const InputEvent& event);
  void to_modal(const InputEvent& event);
  void end_of_event();
  void sound_request();

  Display& display_;
  SoundOut& sound_;
  Random& random_;
  Clock& clock_;
  Music music_;
  std::map<std::string, FormClass> classes_;
  std::map<std::string, std::unique_ptr<Form>> loaded_;
  std::vector<std::unique_ptr<Form>> unloaded_;  // freed once no handler of theirs runs
  Form* active_ = nullptr;
  struct Modal {
    std::string text;
    std::function<void()> after;
  };
  std::optional<Modal> modal_;
  bool ended_ = false;
  bool sounded_in_event_ = false;
  int depth_ = 0;
  ScreenBuffer screen_;
  CursorPos cursor_;
  Damage damage_;  // what screen_ was drawn from
};

}  // namespace rt
