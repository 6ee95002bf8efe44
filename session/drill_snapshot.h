// A session's drill as bytes, and back: the form on screen, the drill's
// state, what the boxes hold, the focus and an open message box. What the
// record keeps of a drill that can be resumed, so that a server started
// anew gives the page its drill back. Everything else on screen follows
// from these by the forms' rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drill/drill_form.h"
#include "drill/live_drill.h"
#include "runtime/runtime.h"

namespace web {

// The bytes' layout; a later program that changes it counts it up, and
// bytes of another layout are not taken up (the page starts afresh).
inline constexpr unsigned char kSnapshotFormat = 1;

// A text box as the pupil left it.
struct BoxSnapshot {
  std::string name;
  int index = -1;
  std::string text;
  std::size_t cursor = 0;
  int fore = 0;
  bool operator==(const BoxSnapshot&) const = default;
};

struct DrillSnapshot {
  std::string form;                        // the form on screen: "Kaisi" or a drill's
  std::string focus_name;                  // the control with the focus, "" for none
  int focus_index = -1;                    // its index in its control array
  std::optional<drill::DrillState> drill;  // on a drill's form
  drill::AfterBox box_after = drill::AfterBox::None;
  std::vector<BoxSnapshot> boxes;    // the form's text boxes
  std::optional<std::string> modal;  // the open message box's text
  bool operator==(const DrillSnapshot&) const = default;
};

// What `runtime` shows now; nothing while it shows no form.
std::optional<DrillSnapshot> snapshot_of(rt::Runtime& runtime);

std::string encode_snapshot(const DrillSnapshot& s);
// Nothing for bytes that are not a snapshot of this layout, or that name a
// drill this program does not have.
std::optional<DrillSnapshot> decode_snapshot(const std::string& bytes);

// Puts `s` on a runtime that has shown nothing yet (its forms registered):
// the start menu, then the drill's form if it was on one, its state, boxes,
// focus and message box as they were. False, with nothing shown, when the
// snapshot's form is not one of the runtime's.
bool restore_snapshot(rt::Runtime& runtime, const DrillSnapshot& s);

}  // namespace web
