// What a drill must have sounded and shown after 展開: the scale with
// "正解です。" for a right answer, the low tone otherwise, with no message or
// the form's own (the mixed drill's "型が違います"); either way the focus
// is on 出題 afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless.h"

namespace drilltest {

inline std::vector<std::string> message_texts(const rt::HeadlessRig& rig) {
  std::vector<std::string> texts;
  for (const auto& m : rig.term.messages) texts.push_back(m.text);
  return texts;
}

// Whether `text` stood in one row of the screen while message `i` was up.
inline bool on_screen_with_message(const rt::HeadlessRig& rig, std::size_t i, const std::string& text) {
  if (i >= rig.term.messages.size()) return false;
  for (const std::string& row : rig.term.messages[i].screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

inline void expect_focus_on_syutudai(rt::HeadlessRig& rig, const std::string& what) {
  ASSERT_NE(rig.rt.active(), nullptr) << what;
  ASSERT_NE(rig.rt.active()->focused(), nullptr) << what;
  EXPECT_EQ(rig.rt.active()->focused()->name, "syutudai") << what;
}

// The scale, three octaves in the background, and "正解です。" alone.
inline void expect_right(rt::HeadlessRig& rig, const std::string& what) {
  EXPECT_EQ(message_texts(rig), std::vector<std::string>{"正解です。"}) << what;
  std::vector<std::string> music;
  for (auto& p : rig.sound.played) music.push_back(p.music[0] == 'X' ? "X" : p.music);
  EXPECT_EQ(music, (std::vector<std::string>{"L16", "MBO 0", "X", "MBO 1", "X", "MBO 2", "X"})) << what;
  EXPECT_EQ(rig.sound.all_notes().size(), 21u) << what;
  EXPECT_TRUE(rig.sound.tones.empty()) << what;
  expect_focus_on_syutudai(rig, what);
}

// The low tone alone, and `messages`: none unless the form says why.
inline void expect_wrong(rt::HeadlessRig& rig, const std::string& what,
                         const std::vector<std::string>& messages = {}) {
  EXPECT_EQ(message_texts(rig), messages) << what;
  EXPECT_TRUE(rig.sound.played.empty()) << what;
  expect_focus_on_syutudai(rig, what);
  ASSERT_EQ(rig.sound.tones.size(), 1u) << what;
  EXPECT_EQ(rig.sound.tones[0].hz, 220) << what;
  EXPECT_EQ(rig.sound.tones[0].ticks, 5) << what;
}

inline void expect_verdict(rt::HeadlessRig& rig, bool right, const std::string& what) {
  if (right)
    expect_right(rig, what);
  else
    expect_wrong(rig, what);
}

}  // namespace drilltest
