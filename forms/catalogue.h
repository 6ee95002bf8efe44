// The one list of the program's drills. Each entry says everything the rest
// of the program needs of a drill: its form, the start menu's button that
// opens it, its name in the record, and how to register it. The start menu,
// the registration of the forms, the record's CSV and --report, and the
// teacher's page all take their drills from here; a new drill is its
// folder, one line in forms/catalogue.cpp and one line in the build.
#pragma once

#include <span>
#include <string_view>

#include "drill/drill_form.h"
#include "runtime/runtime.h"

namespace forms {

using RegisterDrill = void (*)(rt::Runtime&, drill::StateWatcher*);

struct DrillEntry {
  const drill::Shape* shape;  // its screen, which names the form
  const char* button;         // the start menu's button that opens it
  const char* caption;        // that button's caption, its access key after "&"
  const char* record_name;    // the drill as the record, the CSV and --report name it
  RegisterDrill register_form;
  // The drill's table of mistakes, which its 展開 names a wrong answer by;
  // null for a drill that has none.
  drill::PatternTable (*mistakes)() = nullptr;

  const char* form() const { return shape->name; }
};

// The entry of the drill form class `Form`.
template <typename Form>
constexpr DrillEntry drill_entry(const char* button, const char* caption, const char* record_name,
                                 drill::PatternTable (*mistakes)() = nullptr) {
  return {&Form::kShape,
          button,
          caption,
          record_name,
          [](rt::Runtime& rt, drill::StateWatcher* watcher) {
            drill::DrillForm::register_form<Form>(rt, watcher);
          },
          mistakes};
}

// The program's drills, in the start menu's order.
std::span<const DrillEntry> program_drills();

// The drills of this build: the program's, and in a test build that adds a
// drill of its own (by linking its own definition of this function, which
// then takes the place of forms/drills.cpp), that one after them.
std::span<const DrillEntry> drills();

// The entry of the form named `form`, or null.
const DrillEntry* find_drill(std::string_view form);

// The table of mistakes of the drill form `form`; empty for a form that has none.
drill::PatternTable mistakes_of(std::string_view form);

}  // namespace forms
