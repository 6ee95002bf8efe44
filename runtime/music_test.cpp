/*
 * Checks Music by playing strings and comparing the notes with ones worked out apart from the
 * parser, from a frequency table and plain durations. A table of cases covers single commands,
 * each on a new Music; the later tests keep one object through several calls to check what carries
 * over, what X plays and where nesting stops. Random bytes then test the limits on pitch, time and
 * octave, and a short fanfare uses the pieces together.
 */
#include "runtime/music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace rt {
namespace {

// Equal temperament from the octave starting at middle C, as printed in
// any table of note frequencies.
constexpr double kOctave0[12] = {261.626, 277.183, 293.665, 311.127, 329.628, 349.228,
                                 369.994, 391.995, 415.305, 440.000, 466.164, 493.883};

// A note `semitone` half steps above middle C.
Note pitched(int semitone, double seconds, double sounding) {
  // Rounds down for negatives too, where plain division would give 0: semitone -1 becomes octave
  // -1, step 11, so 493.883 / 2 Hz.
  int octave = semitone >= 0 ? semitone / 12 : -((11 - semitone) / 12);
  int step = semitone - octave * 12;
  return Note{kOctave0[step] * std::exp2(octave), seconds, sounding};
}

Note rest(double seconds) { return Note{0, seconds, 0}; }

// Half steps above middle C of a natural in an octave.
int semi(char letter, int octave) {
  // A letter's place in the string is its semitone, with blanks standing for the sharps: E is at
  // 4, F at 5. Only the seven capitals work, as find() gives npos for others.
  const std::string names = "C D EF G A B";
  return static_cast<int>(names.find(letter)) + 12 * octave;
}

void expect_notes(const std::vector<Note>& got, const std::vector<Note>& want, const std::string& what) {
  // A failed ASSERT leaves this helper only, not the test that called it; it keeps the loop from
  // indexing past the end of `got`.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    // The table above has six figures.
    EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 5e-6) << what << " note " << i;
    EXPECT_NEAR(got[i].seconds, want[i].seconds, 1e-9) << what << " note " << i;
    EXPECT_NEAR(got[i].sounding, want[i].sounding, 1e-9) << what << " note " << i;
  }
}

struct Case {
  std::string music;
  std::vector<Note> want;
};

// At T120 a quarter lasts 0.5 s and sounds for 7/8 of it.
const std::vector<Case> kCases = {
    {"C", {pitched(0, 0.5, 0.4375)}},
    {"cdefgab",
     {pitched(0, .5, .4375), pitched(2, .5, .4375), pitched(4, .5, .4375), pitched(5, .5, .4375),
      pitched(7, .5, .4375), pitched(9, .5, .4375), pitched(11, .5, .4375)}},
    {"A8", {pitched(9, 0.25, 0.21875)}},
    {"C16", {pitched(0, 0.125, 0.109375)}},
    {"C1 C2 C64", {pitched(0, 2, 1.75), pitched(0, 1, 0.875), pitched(0, 1.0 / 32, 7.0 / 256)}},
    {"C4.", {pitched(0, 0.75, 0.65625)}},
    {"C4..", {pitched(0, 0.875, 0.765625)}},
    {"C.", {pitched(0, 0.75, 0.65625)}},
    {"C#D+E-", {pitched(1, .5, .4375), pitched(3, .5, .4375), pitched(3, .5, .4375)}},
    {"B#C-", {pitched(12, .5, .4375), pitched(-1, .5, .4375)}},
    {"O2A", {pitched(semi('A', 2), .5, .4375)}},
    {"O 2 A", {pitched(semi('A', 2), .5, .4375)}},
    {"o9a", {pitched(semi('A', 6), .5, .4375)}},
    {"O99999999999999999999 A", {pitched(semi('A', 6), .5, .4375)}},
    {"O3<A>>A", {pitched(semi('A', 2), .5, .4375), pitched(semi('A', 4), .5, .4375)}},
    {"<A", {pitched(9, .5, .4375)}},
    {"O6>A", {pitched(semi('A', 6), .5, .4375)}},
    {"P4R8P", {rest(0.5), rest(0.25), rest(0.5)}},
    {"P4.", {rest(0.75)}},
    {"L8CD4E", {pitched(0, .25, .21875), pitched(2, .5, .4375), pitched(4, .25, .21875)}},
    {"L0C L65C", {pitched(0, .5, .4375), pitched(0, .5, .4375)}},
    {"C0 C65", {pitched(0, .5, .4375), pitched(0, .5, .4375)}},
    {"C99999999999999999999999", {pitched(0, .5, .4375)}},
    {"T60C", {pitched(0, 1, 0.875)}},
    {"T240C", {pitched(0, 0.25, 0.21875)}},
    {"T32C T255C", {pitched(0, 1.875, 1.640625), pitched(0, 60.0 / 255, 52.5 / 255)}},
    {"T31C T256C", {pitched(0, .5, .4375), pitched(0, .5, .4375)}},
    {"N1 N10 N0 N84", {pitched(0, .5, .4375), pitched(9, .5, .4375), rest(.5), pitched(83, .5, .4375)}},
    {"N85 N", {}},
    {"L8N10.", {pitched(9, 0.375, 0.328125)}},
    {"MSC MLC MNC", {pitched(0, .5, .375), pitched(0, .5, .5), pitched(0, .5, .4375)}},
    {"MS P4", {rest(0.5)}},
    {"c 8 #", {pitched(0, .25, .21875)}},
    {"C\t#\n8 .", {pitched(1, .375, .328125)}},
    {"Z?!J\xff\x80 H C", {pitched(0, .5, .4375)}},
    {"M MZ C MQ", {pitched(0, .5, .4375)}},
    {"X XC X\x01", {pitched(0, .5, .4375)}},
    {"CX\x01\x07\x07", {pitched(0, .5, .4375)}},
    {"X\x01\x99\x99\x99\x99"
     "D",
     {pitched(2, .5, .4375)}},
    {"\x01"
     "CCCC"
     "E",
     {pitched(4, .5, .4375)}},
    {std::string("C\0D", 3), {pitched(0, .5, .4375), pitched(2, .5, .4375)}},
    {"", {}},
};

TEST(Music, StringsGiveNotes) {
  for (const Case& c : kCases) {
    // A new object for each case, so an O or L in one string cannot change the next.
    Music m;
    // Starts as true so that the check below fails if parse() does not write it.
    bool background = true;
    expect_notes(m.parse(c.music, background), c.want, "\"" + c.music + "\"");
    EXPECT_FALSE(background) << c.music;
  }
}

TEST(Music, StateCarriesOverBetweenCalls) {
  Music m;
  bool bg = false;
  EXPECT_TRUE(m.parse("O3 L8 T60 MS", bg).empty());
  EXPECT_EQ(m.octave(), 3);
  EXPECT_EQ(m.length(), 8);
  EXPECT_EQ(m.tempo(), 60);
  // An eighth at T60 lasts 0.5 s, and staccato sounds 3/4 of that, 0.375 s.
  expect_notes(m.parse("C", bg), {pitched(semi('C', 3), 0.5, 0.375)}, "after O3 L8 T60 MS");
  m.reset();
  expect_notes(m.parse("C", bg), {pitched(0, 0.5, 0.4375)}, "after reset");
}

TEST(Music, BackgroundFlagIsTheModeAfterTheString) {
  struct Step {
    const char* music;
    bool background;
  };
  // One Music through all the steps: the mode persists.
  const Step steps[] = {{"C", false},    {"MB C", true},  {"C", true},   {"MF", false},
                        {"MBMF", false}, {"MFCMB", true}, {"mf", false}, {"Mb", true}};
  Music m;
  for (const Step& s : steps) {
    // The opposite of what is expected, so a parse() that left it alone would fail.
    bool bg = !s.background;
    m.parse(s.music, bg);
    EXPECT_EQ(bg, s.background) << s.music;
    EXPECT_EQ(m.background(), s.background) << s.music;
  }
}

TEST(Music, XPlaysNestedStrings) {
  Music m;
  std::string a = "CD";
  // This token and the one for b must both be made before the single parse(), since a parse in
  // between would forget the first.
  std::string b = "E X" + m.ref(&a) + " F";
  bool bg = false;
  std::vector<Note> notes = m.parse("X" + m.ref(&b) + "G", bg);
  expect_notes(notes,
               {pitched(4, .5, .4375), pitched(0, .5, .4375), pitched(2, .5, .4375), pitched(5, .5, .4375),
                pitched(7, .5, .4375)},
               "nested X");
}

TEST(Music, XSharesStateWithTheOuterString) {
  Music m;
  std::string inner = "O2 L8 C";
  bool bg = false;
  std::vector<Note> notes = m.parse("X" + m.ref(&inner) + "D", bg);
  // The D is also an eighth in octave 2: what the inner string sets stays set after X returns.
  expect_notes(notes, {pitched(semi('C', 2), .25, .21875), pitched(semi('D', 2), .25, .21875)}, "state");
}

TEST(Music, SelfReferenceStopsAtTheNestingLimit) {
  Music m;
  std::string s = "C";
  // The token stands for the address of s, so s can still grow after it is made, even by its own
  // token.
  s += "X" + m.ref(&s);
  bool bg = false;
  std::vector<Note> notes = m.parse("X" + m.ref(&s), bg);
  // The outer string plays no C itself. Depths 1 to 8 play one each, and the X at depth 8 is
  // refused.
  EXPECT_EQ(notes.size(), static_cast<std::size_t>(Music::kMaxNesting));
  for (const Note& n : notes) EXPECT_NEAR(n.hz, kOctave0[0], 0.01);
}

TEST(Music, MutualReferenceStopsAtTheNestingLimit) {
  Music m;
  std::string a, b;
  // b is still empty here; its text is read during parse(), after the next line has filled it.
  a = "C X" + m.ref(&b);
  b = "D X" + m.ref(&a);
  bool bg = false;
  std::vector<Note> notes = m.parse("X" + m.ref(&a), bg);
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(Music::kMaxNesting));
  // a runs at depths 1, 3, 5 and 7 and b at those between, so even places hold C and odd ones D.
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(notes[i].hz, kOctave0[i % 2 ? 2 : 0], 0.01);
}

TEST(Music, BranchingSelfReferenceEndsQuickly) {
  Music m;
  std::string s = "C";
  std::string token = m.ref(&s);
  // s grows to 1 + 40 * 6 = 241 bytes, and each level could branch 40 ways.
  for (int i = 0; i < 40; ++i) s += "X" + token;
  bool bg = false;
  auto start = std::chrono::steady_clock::now();
  std::vector<Note> notes = m.parse("X" + token, bg);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 40 to the 8th strings if nothing stopped it.
  EXPECT_GT(notes.size(), static_cast<std::size_t>(Music::kMaxNesting));
  // A note costs at least one byte of work, so the limit on bytes also limits the notes.
  EXPECT_LE(notes.size(), Music::kMaxWork);
  EXPECT_LT(took, 2.0);
}

TEST(Music, ReferencesAreForgottenAfterParse) {
  Music m;
  std::string a = "CDE";
  std::string play = "X" + m.ref(&a);
  bool bg = false;
  EXPECT_EQ(m.parse(play, bg).size(), 3u);
  // The table was emptied by the first parse, so the token is read past whole and plays nothing.
  EXPECT_TRUE(m.parse(play, bg).empty());
  // A fresh reference to the same string works again, and is a new token.
  std::string again = "X" + m.ref(&a);
  EXPECT_NE(again, play);
  EXPECT_EQ(m.parse(again, bg).size(), 3u);
}

TEST(Music, RefOfNullIsEmpty) {
  Music m;
  EXPECT_EQ(m.ref(nullptr), "");
  bool bg = false;
  // The string is just "XC": X finds no mark after it and leaves the C to be played.
  expect_notes(m.parse("X" + m.ref(nullptr) + "C", bg), {pitched(0, .5, .4375)}, "X of null");
}

TEST(Music, AnyBytesAreSafe) {
  // A fixed seed, so that a failing round comes back on the next run with the same library.
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int> len(0, 80);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string alphabet = "CDEFGABPRLOTNMXcdefgab#+-.<> 0123456789FBNLS\x01";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // One object for all the rounds, so each starts from whatever octave, length, tempo and style
  // the last one left.
  Music m;
  std::vector<std::string> vars(4);
  for (int round = 0; round < 5000; ++round) {
    std::string s;
    for (int i = len(rng); i > 0; --i) {
      // Of 256 values, 20 give a reference, 120 a character the language knows and 116 any byte at
      // all.
      int r = byte(rng);
      if (r < 20) {
        s += "X" + m.ref(&vars[r % vars.size()]);
      } else if (r < 140) {
        s += alphabet[pick(rng)];
      } else {
        s += static_cast<char>(byte(rng));
      }
    }
    // Stored before the parse, so a token in s for this slot makes the string play itself. vars
    // keeps its size, so the pointers held by ref() stay good.
    vars[round % vars.size()] = s;
    bool bg = false;
    for (const Note& n : m.parse(s, bg)) {
      // The lowest note is C- in octave 0, about 246.9 Hz; the highest is B in octave 6, about
      // 31609 Hz.
      ASSERT_TRUE(n.hz == 0 || (n.hz > 246 && n.hz < 33500)) << n.hz;
      ASSERT_GT(n.seconds, 0);
      // A whole note at T32 lasts 4 * 60 / 32 = 7.5 s, and dots can at most double it.
      ASSERT_LE(n.seconds, 2 * 4 * 60.0 / 32);
      ASSERT_GE(n.sounding, 0);
      ASSERT_LE(n.sounding, n.seconds);
    }
    ASSERT_GE(m.octave(), 0);
    ASSERT_LE(m.octave(), 6);
  }
}

TEST(Music, RightAnswerFanfare) {
  Music m;
  const std::string scale = "CDEFGAB";
  std::vector<Note> all;
  bool bg = false;
  // No notes yet, but the length set here holds for all three rounds below.
  EXPECT_TRUE(m.parse("L16", bg).empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(m.parse("MBO " + std::string(1, static_cast<char>('0' + i)), bg).empty());
    EXPECT_TRUE(bg);
    // A new token every round, because each parse() forgets the ones before it.
    std::vector<Note> notes = m.parse("X" + m.ref(&scale), bg);
    EXPECT_TRUE(bg);
    all.insert(all.end(), notes.begin(), notes.end());
  }
  std::vector<Note> want;
  for (int octave = 0; octave < 3; ++octave)
    for (char letter : scale) want.push_back(pitched(semi(letter, octave), 0.125, 0.109375));
  expect_notes(all, want, "fanfare");
  ASSERT_EQ(all.size(), 21u);
  EXPECT_NEAR(all.front().hz, 261.63, 0.01);
  // B of octave 2 is 493.883 * 4 = 1975.532 Hz.
  EXPECT_NEAR(all.back().hz, 1975.53, 0.01);
}

}  // namespace
}  // namespace rt
