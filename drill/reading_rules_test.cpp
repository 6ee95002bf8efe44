// How 展開 reads the answer row and writes the check row, the same in every
// drill of the catalogue with a common factor and x coefficient boxes: a
// half-width "-" reads -1 in an x coefficient box and 0 in the common factor
// box, long results are written in half width, and numbers beyond 32 bits
// are out of range, never wrapped. Each drill's own table tests only its own
// problems and verdicts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless.h"
#include "drill/drill_form.h"
#include "forms/catalogue.h"
#include "forms/registry.h"
#include "tests/support/drill_entry_print.h"

namespace {

// One row of the table: what is typed (never tidied) into the common factor,
// each bracket's x coefficient and its constant (both brackets alike, so that
// a squared bracket and two factors read the same), and the check row.
struct Reading {
  const char* what;
  std::string kake2, x, constant;
  std::vector<std::string> captions;  // kekka1, tasi, kekka2, tase, kekka3
};

const std::vector<Reading> kReadings = {
    {"a half-width - in an x coefficient box reads -1", "2", "-", "3", {"　２", "－", "１２", "＋", "１８"}},
    {"a half-width - in kake2 reads 0", "-", "", "3", {"　０", "＋", "０", "＋", "０"}},
    {"large results in half-width", "", "50", "12345", {" 2500", "＋", " 1234500", "＋", "152399025"}},
    {"a product beyond 32 bits", "2", "", "70000", {"　２", "＋", " 280000", "＋", "桁あふれ"}},
    {"numbers beyond 32 bits are out of range, not wrapped",
     "2",
     "",
     "99999999999999999999999999999999999999",
     {"　２", "＋", "桁あふれ", "＋", "桁あふれ"}},
};

class ReadingRules : public ::testing::TestWithParam<forms::DrillEntry> {};

TEST_P(ReadingRules, TheAnswerRowIsReadAndTheCheckRowWrittenAlike) {
  const forms::DrillEntry& d = GetParam();
  const int top = d.shape->levels;
  if (top == 1) GTEST_SKIP() << "no common factor box";
  const std::string caption = d.caption;
  const char32_t menu_key = static_cast<char32_t>(std::tolower(caption[caption.find('&') + 1]));
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.what);
    rt::HeadlessRig rig;
    forms::register_forms(rig.rt);
    rig.rt.show("Kaisi");
    rig.term.alt(menu_key);
    rig.term.alt(top == 3 ? U't' : U'u');  // the top level, with every box
    rt::Form& f = *rig.rt.active();
    ASSERT_EQ(f.name(), d.form());
    auto& drill = static_cast<drill::DrillForm&>(*f.module());
    ASSERT_EQ(drill.state().level, top);
    for (const char* sign : {"FUGOU1", "FUGOU2"})
      if (f.find(sign) && drill.state().sign2 < 0 && std::string(sign) == "FUGOU2") rig.term.click(f(sign));
    f("kake2").text = r.kake2;
    f("d", 0).text = r.x;
    f("d", 1).text = r.constant;
    if (rt::Control* second = f.find("d", 2)) second->text = r.x;
    if (rt::Control* second = f.find("d", 3)) second->text = r.constant;
    rig.term.alt(U'c');
    EXPECT_EQ((std::vector<std::string>{f("kekka1").caption, f("tasi").caption, f("kekka2").caption,
                                        f("tase").caption, f("kekka3").caption}),
              r.captions);
  }
}

std::string test_name(const ::testing::TestParamInfo<forms::DrillEntry>& info) { return info.param.form(); }

INSTANTIATE_TEST_SUITE_P(Catalogue, ReadingRules,
                         ::testing::ValuesIn(forms::drills().begin(), forms::drills().end()), test_name);

}  // namespace
