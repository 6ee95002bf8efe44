// A drill that only the tests have, form single: (x－a)² at one level. It
// is built as a drill of the program is (its folder, one catalogue line in
// catalogue.cpp, one line in the build) and shows that such a drill gets
// the menu's button, the shared tests, the stress run, and its name in the
// record and on the teacher's page.
#pragma once

#include "drill/drill_form.h"

namespace single {

class Single : public drill::DrillForm {
 public:
  static const drill::Shape kShape;
  Single(rt::Runtime& r, rt::Form& f, drill::StateWatcher* watcher);

 private:
  void draw_problem();  // a from 1 to 9: x² － 2a x ＋ a²

  void load() override;
  void syutudai() override;
  void kenzan() override;
  void rules(drill::StateLook& look) const override;
};

// Its name in the record, the CSV and --report.
inline constexpr char kRecordName[] = "(x－a)²型 一段";

}  // namespace single
