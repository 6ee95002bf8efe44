// A loaded form: its controls made from the template, the module that
// handles its events, and where its focus is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/control.h"
#include "runtime/form_spec.h"

namespace rt {

class Runtime;

enum class Event { Load, Click, GotFocus, LostFocus, KeyPress };

struct EventArgs {
  int index = -1;     // the member of a control array that raised the event
  int key_ascii = 0;  // KeyPress: the character code, 13 for Enter; a handler may change it
};

using Handler = std::function<void(EventArgs&)>;

class Form;

// Base of every form module: the module's variables are members of the
// subclass, its handlers are bound to control events by name. A module lives
// from Load to Unload.
class FormModule {
 public:
  FormModule(Runtime& rt, Form& form) : rt_(rt), form_(form) {}
  virtual ~FormModule() = default;
  FormModule(const FormModule&) = delete;
  FormModule& operator=(const FormModule&) = delete;

  // Runs the handler bound to (control, event), if any.
  void raise(const Control* control, Event event, EventArgs& args);
  // Whether a click on `control` ends the program (bound by on_click_end).
  bool click_ends_program(const Control& control) const;

 protected:
  Control& c(std::string_view name, int index = -1);
  Runtime& rt() { return rt_; }
  Form& form() { return form_; }
  void on_load(std::function<void()> fn);
  // Binds a handler; for a control array it serves every member.
  void on(std::string_view control, Event event, Handler fn);
  void on_click(std::string_view control, std::function<void()> fn);
  // Binds Click of `control` to ending the program. Such a button answers to
  // its Alt key, a click, Enter and Space, never to its plain letter typed
  // while a button has the focus: a stray letter must not end the program.
  void on_click_end(std::string_view control);

 private:
  struct Binding {
    std::string control;
    Event event;
    Handler fn;
    bool ends_program = false;
  };
  Runtime& rt_;
  Form& form_;
  std::vector<Binding> bindings_;
};

using ModuleFactory = std::function<std::unique_ptr<FormModule>(Runtime&, Form&)>;

class Form {
 public:
  explicit Form(const FormSpec& spec);

  const FormSpec& spec() const { return spec_; }
  const std::string& name() const { return spec_.name; }
  std::string caption;
  std::vector<Control> controls;  // template order, which is also drawing order
  bool visible = false;

  Control* find(std::string_view name, int index = -1);
  Control& operator()(std::string_view name, int index = -1);
  Control* focused() { return focus_ < 0 ? nullptr : &controls[focus_]; }
  FormModule* module() { return module_.get(); }
  int focus_index() const { return focus_; }

  // Focusable controls in TabIndex order.
  std::vector<int> tab_order() const;

 private:
  friend class Runtime;
  const FormSpec& spec_;
  int focus_ = -1;
  std::unique_ptr<FormModule> module_;
};

}  // namespace rt
