// What a drill must have sounded and shown after 展開: the scale with
// "正解です。" for a right answer, the low tone and no message otherwise.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/headless.h"

namespace drilltest {

inline void expect_verdict(const rt::HeadlessRig& rig, bool right, const std::string& what) {
  if (right) {
    ASSERT_EQ(rig.term.messages.size(), 1u) << what;
    EXPECT_EQ(rig.term.messages[0].text, "正解です。") << what;
    std::vector<std::string> music;
    for (auto& p : rig.sound.played) music.push_back(p.music[0] == 'X' ? "X" : p.music);
    EXPECT_EQ(music, (std::vector<std::string>{"L16", "MBO 0", "X", "MBO 1", "X", "MBO 2", "X"})) << what;
    EXPECT_EQ(rig.sound.all_notes().size(), 21u) << what;
    EXPECT_TRUE(rig.sound.tones.empty()) << what;
  } else {
    EXPECT_TRUE(rig.term.messages.empty()) << what;
    ASSERT_EQ(rig.sound.tones.size(), 1u) << what;
    EXPECT_EQ(rig.sound.tones[0].hz, 220) << what;
    EXPECT_EQ(rig.sound.tones[0].ticks, 5) << what;
    EXPECT_TRUE(rig.sound.played.empty()) << what;
  }
}

}  // namespace drilltest
