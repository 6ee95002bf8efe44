// A drill template that lacks a control the drill base needs is refused when
// the form is registered, naming the form and the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "backends/headless.h"
#include "case1/case1.h"
#include "case3/case3.h"

namespace {

rt::FormSpec without(rt::FormSpec spec, const std::string& control) {
  auto& cs = spec.controls;
  cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const rt::ControlSpec& c) { return c.name == control; }),
           cs.end());
  return spec;
}

TEST(DrillTemplate, AMissingControlFailsAtRegistration) {
  for (const char* control : {"kekka3", "syutudai", "d(1)", "FUGOU1", "kake2", "mon"}) {
    rt::HeadlessRig rig;
    rt::FormSpec spec = without(drill::DrillForm::screen_of<case1::Case1>(), control);
    spec.name = "broken";
    try {
      drill::DrillForm::register_form<case1::Case1>(rig.rt, nullptr, &spec);
      ADD_FAILURE() << "registered without " << control;
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("'broken'"), std::string::npos) << message;
      EXPECT_NE(message.find(std::string("'") + control + "'"), std::string::npos) << message;
    }
    EXPECT_FALSE(rig.rt.has_form("broken")) << control;
  }
}

TEST(DrillTemplate, ControlsOnlySomeDrillsHaveMayBeAbsent) {
  // case3 has no x term on its problem row and no a3: it registers and opens.
  rt::HeadlessRig rig;
  EXPECT_NO_THROW(drill::DrillForm::register_form<case3::Case3>(rig.rt, nullptr));
  rig.rt.show("case3");
  ASSERT_NE(rig.rt.active(), nullptr);
  EXPECT_EQ(rig.rt.active()->name(), "case3");
}

}  // namespace
