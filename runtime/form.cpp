/*
 * Builds a form's live controls from its template and routes events to the handlers bound to them.
 * Handlers reach controls by name and array index. The on functions append to one list that
 * raise() searches from the front, so the first binding for a control and event wins and a later
 * duplicate never runs.
 */
#include "runtime/form.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/runtime.h"
#include "runtime/text.h"

namespace rt {

char32_t Control::access_key() const {
  std::u32string s = utf8_decode(caption);
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == U'&') {
      char32_t k = s[i + 1];
      return (k >= U'a' && k <= U'z') ? k - 32 : k;
    }
  }
  return 0;
}

// Keeps a reference to the template, which must outlive the form.
Form::Form(const FormSpec& spec) : caption(spec.caption), spec_(spec) {
  controls.reserve(spec.controls.size());
  for (const ControlSpec& s : spec.controls) {
    Control c;
    c.name = s.name;
    auto open = s.name.find('(');
    if (open != std::string::npos) {
      c.name = s.name.substr(0, open);
      // "d(12)" becomes name "d" and index 12: stoi stops at the closing bracket, and throws if no
      // number follows the opening one.
      c.index = std::stoi(s.name.substr(open + 1));
    }
    // Copies the raw caption too, so this must come before the caption is expanded or cleared
    // below.
    static_cast<ControlProperties&>(c) = s;
    if (s.kind == ControlKind::TextBox) {
      c.text = expand_glyphs(s.caption);
      c.caption.clear();
    } else {
      c.caption = expand_glyphs(s.caption);
    }
    c.tab_index = s.tab_index;
    c.tab_stop = s.kind != ControlKind::Label;
    controls.push_back(std::move(c));
  }
}

Control* Form::find(std::string_view name, int index) {
  for (Control& c : controls)
    if (c.is(name, index)) return &c;
  return nullptr;
}

Control& Form::operator()(std::string_view name, int index) {
  if (Control* c = find(name, index)) return *c;
  throw std::out_of_range("no control " + std::string(name) + " on form " + spec_.name);
}

std::vector<int> Form::tab_order() const {
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(controls.size()); ++i)
    if (controls[i].can_focus()) order.push_back(i);
  // Stable, so controls with equal tab_index keep template order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return controls[a].tab_index < controls[b].tab_index; });
  return order;
}

void FormModule::raise(const Control* control, Event event, EventArgs& args) {
  for (Binding& b : bindings_) {
    if (b.event != event) continue;
    // Load matches only without a control; other events need one, matched by name alone, so array
    // members share a handler and tell themselves apart by args.index.
    if (event == Event::Load ? control != nullptr : (control == nullptr || b.control != control->name))
      continue;
    args.index = control ? control->index : -1;
    b.fn(args);
    return;
  }
}

bool FormModule::click_ends_program(const Control& control) const {
  // Stops at the first Click binding, the one raise() would run.
  for (const Binding& b : bindings_)
    if (b.event == Event::Click && b.control == control.name) return b.ends_program;
  return false;
}

Control& FormModule::c(std::string_view name, int index) { return form_(name, index); }

void FormModule::on_load(std::function<void()> fn) {
  bindings_.push_back({"", Event::Load, [fn = std::move(fn)](EventArgs&) { fn(); }});
}

void FormModule::on(std::string_view control, Event event, Handler fn) {
  bindings_.push_back({std::string(control), event, std::move(fn)});
}

void FormModule::on_click(std::string_view control, std::function<void()> fn) {
  on(control, Event::Click, [fn = std::move(fn)](EventArgs&) { fn(); });
}

void FormModule::on_click_end(std::string_view control) {
  bindings_.push_back({std::string(control), Event::Click, [this](EventArgs&) { rt_.end(); }, true});
}

}  // namespace rt
