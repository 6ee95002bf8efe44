/*
 * Checks the conversions between numbers and their full-width text, the reading of numbers, the
 * rounding and the tidying of entry boxes. Tables pin single inputs to exact results, and sweeps
 * over generated inputs check what must hold in general. For the boxes, typed_texts makes the
 * inputs, all_boxes lists the boxes with their rules, and normalize sends each pair to the kind A
 * or kind D function. The sweeps work out what they expect from numval, zenkaku and the minus
 * functions, so a failure in those tables is best looked at first.
 */
#include "drill/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "drill/glyphs.h"
#include "runtime/text.h"

namespace drill {
namespace {

// The two ends of the range are not symmetric: the magnitude of kMin is kMax + 1, which no long
// long holds. Cases with kMin therefore fail if a magnitude is ever taken by plain signed
// negation.
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

struct TextCase {
  std::string in;
  std::string want;
};

TEST(NumberTextZenkaku, Table) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"0123456789", "０１２３４５６７８９"},
      {"-", "－"},
      {" ", "　"},
      {"-5", "－５"},
      {"+!.~", "＋！．～"},
      {"Az", "Ａｚ"},
      {"a b", "ａ　ｂ"},
      // Already full width, glyphs and other text: unchanged.
      {"１２－＋　", "１２－＋　"},
      {rt::utf8_encode(drill::kGlyphX) + rt::utf8_encode(drill::kGlyphSq),
       rt::utf8_encode(drill::kGlyphX) + rt::utf8_encode(drill::kGlyphSq)},
      {"漢字é", "漢字é"},
      // The minus sign some input methods give for "－" becomes "－" too.
      {"−", "－"},
      {"−3", "－３"},
      // Half-width katakana and punctuation.
      {"｡｢｣､･ｰ", "。「」、・ー"},
      {"ｱｲｳｴｵ", "アイウエオ"},
      {"ｧｨｩｪｫｬｭｮｯｦﾝ", "ァィゥェォャュョッヲン"},
      {"ｻｼｽｾｿ", "サシスセソ"},
      {"ﾅﾆﾇﾈﾉﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜ", "ナニヌネノマミムメモヤユヨラリルレロワ"},
      {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ガギグゲゴ"},
      {"ｻﾞｼﾞｽﾞｾﾞｿﾞ", "ザジズゼゾ"},
      {"ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", "ダヂヅデド"},
      {"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞ", "バビブベボ"},
      {"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", "パピプペポ"},
      {"ｳﾞﾜﾞｦﾞ", "ヴヷヺ"},
      {"ﾃﾞｨｽｸ", "ディスク"},
      // Marks with nothing to merge into stay as full-width marks.
      {"ﾞﾟ", "゛゜"},
      {"ｱﾞ", "ア゛"},
      {"ｶﾟ", "カ゜"},
      {"ｯﾞ", "ッ゛"},
      {"ｶﾞﾞ", "ガ゛"},
      {"1ﾞ", "１゛"},
      {"カﾞ", "カ゛"},  // a full-width base is left alone
      // Control characters are dropped.
      {"1\t2\n\r", "１２"},
      {"\x1b[\x7f", "［"},
      {"\xc2\x85x", "ｘ"},  // U+0085
  };
  for (const auto& c : cases) EXPECT_EQ(zenkaku(c.in), c.want) << "input: " << c.in;
}

// Each character is converted alone, so ﾞ and ﾟ have no base to merge into and must come out as
// one wide character too.
TEST(NumberTextZenkaku, EveryAsciiAndHalfWidthKanaBecomesOneWideCharacter) {
  std::vector<char32_t> seen;
  std::u32string inputs;
  for (char32_t c = 0x20; c < 0x7F; ++c) inputs.push_back(c);
  for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) inputs.push_back(c);
  for (char32_t c : inputs) {
    const std::u32string out = rt::utf8_decode(zenkaku(rt::utf8_encode(c)));
    ASSERT_EQ(out.size(), 1u) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(rt::char_width(out[0]), 2) << std::hex << static_cast<unsigned>(c);
    EXPECT_NE(out[0], c);
    seen.push_back(out[0]);
  }
  // Sorting brings equal results side by side, so one adjacent_find shows whether two inputs were
  // given the same full-width form.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two inputs share a full-width form";
}

// The first pass leaves no half-width kana or marks, so the second finds nothing to merge. In "ﾂﾟ"
// the mark has no merged form and stays as "゜", which must not join its base later either.
TEST(NumberTextZenkaku, ConvertingTwiceChangesNothing) {
  for (const std::string s : {"12 -ab~", "ｶﾞｯﾂﾟﾎﾟ", "\t1\x7f", "ﾞﾞ", "１２"}) {
    const std::string once = zenkaku(s);
    EXPECT_EQ(zenkaku(once), once) << s;
  }
}

TEST(NumberTextNumtext, Table) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {0, "０"},
      {9, "９"},
      {12, "１２"},
      {1234567890, "１２３４５６７８９０"},
      {-12, "１２"},  // magnitude
      {kMax, "９２２３３７２０３６８５４７７５８０７"},
      {kMin, "９２２３３７２０３６８５４７７５８０８"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(numtext(n), want) << n;
}

// The half-width form is also passed through zenkaku, which must keep the sign's column: the blank
// becomes a full-width blank and "-" becomes "－". Zero takes the blank, as positive numbers do.
TEST(NumberTextSignedForm, Table) {
  struct Case {
    long long n;
    std::string half;
    std::string full;
  };
  const std::vector<Case> cases = {
      {0, " 0", "　０"},
      {12, " 12", "　１２"},
      {-12, "-12", "－１２"},
      {-1, "-1", "－１"},
      {kMax, " 9223372036854775807", "　９２２３３７２０３６８５４７７５８０７"},
      {kMin, "-9223372036854775808", "－９２２３３７２０３６８５４７７５８０８"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signed_form(c.n), c.half) << c.n;
    EXPECT_EQ(zenkaku(signed_form(c.n)), c.full) << c.n;
  }
}

// The comparisons are exact, not within a tolerance. A lone minus gives -0.0, which compares equal
// to 0. In the case with \x7f the literal is split because the 2 would otherwise be read as part
// of the hex escape.
TEST(NumberTextNumval, Table) {
  const std::string digits40 = "1234567890123456789012345678901234567890";
  // Forty digits are more than a double holds, so the compiler's rounding of this literal and
  // numval's reading of the text must arrive at the same double.
  const double value40 = 1234567890123456789012345678901234567890.0;
  const std::string full40 = zenkaku(digits40);
  // 400 nines pass the 301 digits numval collects and take its too-long path, while a 2 with 300
  // zeros is exactly 301 digits and is capped after conversion. The 500 zeros before 42 count for
  // nothing, since leading zeros are dropped before the length is checked.
  const std::string nines400(400, '9');
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 0},
      {"-", 0},
      {"－", 0},
      {"+", 0},
      {"＋", 0},
      {"   ", 0},
      {"abc", 0},
      {"ｘ", 0},
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"１２３", 123},
      {"-5", -5},
      {"－５", -5},
      {"−8", -8},  // U+2212
      // What input methods give for the minus key.
      {"ー1", -1},
      {"ｰ2", -2},
      {"‐3", -3},
      {"‑4", -4},
      {"–5", -5},
      {"﹣6", -6},
      {"　ー９", -9},
      {"+5", 5},
      {"＋５", 5},
      {"3.7", 3},
      {"-3.7", -3},
      {"５．５", 5},
      {"1e5", 1},
      {"１，０００", 1},
      {"5-3", 5},
      {"1２3", 123},
      {"  －１２abc", -12},
      {"　　１２", 12},
      {"　 -３4", -34},
      {"　－１", -1},
      {"- 5", 0},  // blanks only before the sign
      {"--5", 0},  // one sign at most
      {"-+5", 0},
      {"\t-1", -1},  // control characters are not shown, so not read
      {"1\x7f"
       "2",
       12},
      {digits40, value40},
      {full40, value40},
      {"－" + full40, -value40},
      {"1" + std::string(299, '0'), 1e299},
      {"1" + std::string(300, '0'), 1e300},
      {"2" + std::string(300, '0'), kNumvalLimit},
      {nines400, kNumvalLimit},
      {"-" + nines400, -kNumvalLimit},
      {std::string(500, '0') + "42", 42},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(numval(text), want) << "text: " << text.substr(0, 60);
}

TEST(NumberTextNumval, ReadsBackWrittenNumbers) {
  std::vector<long long> ns;
  for (long long n = -2000; n <= 2000; ++n) ns.push_back(n);
  // Stops at p = 10^17: the next power, 10^18, is already above kMax / 10, so p * 10 never
  // overflows. The neighbours of each power catch a digit lost or gained where the length changes.
  for (long long p = 10; p < kMax / 10; p *= 10) {
    for (long long n : {p - 1, p, p + 1}) {
      ns.push_back(n);
      ns.push_back(-n);
    }
  }
  // 2^53 + 1 has no double of its own, and kMax rounds up to 2^63. The expected value is the
  // number cast to double, so reading the text must round the same way as the cast.
  for (long long n : {32767LL, -32768LL, 2147483647LL, -2147483648LL, 1LL << 53, (1LL << 53) + 1, kMax, kMin})
    ns.push_back(n);
  for (long long n : ns) {
    const double want = static_cast<double>(n);
    // numtext writes no sign, so a negative number reads back as its magnitude; the two signed
    // forms below must bring the sign back.
    EXPECT_EQ(numval(numtext(n)), std::fabs(want)) << n;
    EXPECT_EQ(numval(zenkaku(signed_form(n))), want) << n;
    EXPECT_EQ(numval(signed_form(n)), want) << n;
  }
}

// Halves are decided by whether the floor is even: 2.5 has floor 2 and stays at 2, while -2.5 has
// floor -3, which is odd, and goes up to -2. 4503599627370497 is 2^52 + 1, where doubles are 1
// apart, so adding 0.5 to it would already round to the next even number.
TEST(NumberTextRounding, RoundHalfEven) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, long long>> cases = {
      {-3.5, -4},
      {5.5, 6},
      {2.5, 2},
      {1.5, 2},
      {0.5, 0},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {0.0, 0},
      {-0.0, 0},
      {2.4999999, 2},
      {2.5000001, 3},
      {-2.6, -3},
      {-2.4, -2},
      {0.49999999999999994, 0},  // where adding 0.5 and flooring goes wrong
      {4503599627370497.0, 4503599627370497LL},
      {9223372036854774784.0, 9223372036854774784LL},  // largest double below 2^63
      {9223372036854775808.0, kMax},
      {-9223372036854775808.0, kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {inf, kMax},
      {-inf, kMin},
      {std::nan(""), 0},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(round_half_even(x), want) << x;
}

// The floor goes down for negative numbers, so -0.5 gives -1 where a plain cast would give 0.
// Values beyond the range must be clamped before the cast, which is undefined for them.
TEST(NumberTextRounding, IntFloor) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, long long>> cases = {
      {3.7, 3},
      {3.0, 3},
      {0.99, 0},
      {-0.5, -1},
      {-3.0, -3},
      {-3.2, -4},
      {-0.0, 0},
      {9223372036854774784.0, 9223372036854774784LL},
      {1e19, kMax},
      {-1e19, kMin},
      {-9223372036854775808.0, kMin},
      {inf, kMax},
      {-inf, kMin},
      {std::nan(""), 0},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(int_floor(x), want) << x;
}

// "d" stands for a name box_rule does not know: it must get no rules, the same as a4.
TEST(NumberTextBoxRule, Table) {
  struct Case {
    std::string name;
    bool one_rule;
    bool minus_one_rule;
  };
  const std::vector<Case> cases = {
      {"kake", true, true}, {"a2", true, true},    {"a3", true, false},
      {"a4", false, false}, {"kake2", true, true}, {"d", false, false},
  };
  for (const auto& c : cases) {
    const BoxRule r = box_rule(c.name);
    EXPECT_EQ(r.one_rule, c.one_rule) << c.name;
    EXPECT_EQ(r.minus_one_rule, c.minus_one_rule) << c.name;
  }
}

struct BoxCase {
  std::string box;
  std::string in;
  std::string want;
};

// The 1 and -1 rules go by the number read, the widening by columns. "-12" is three columns and
// keeps its half-width digits. "ー12" is first read as "−12", also three columns, so only its minus
// is made wide: "－12".
TEST(NumberTextNormalizeA, Table) {
  const std::vector<BoxCase> cases = {
      {"a2", "1", ""},
      {"a2", "-1", "－"},
      {"a2", "-5", "－５"},
      {"a2", "12", "１２"},
      {"a2", "123", "123"},
      {"a2", "", ""},
      {"a2", "１", ""},
      {"a2", "－１", "－"},
      {"a2", "+1", ""},
      {"a2", "1.5", ""},  // read as 1
      {"a2", "-", "－"},
      {"a2", "-12", "-12"},
      {"a2", "x", "ｘ"},
      {"a3", "1", ""},
      {"a3", "-1", "－１"},
      {"a3", "-5", "－５"},
      {"a3", "123", "123"},
      {"a4", "1", "１"},
      {"a4", "-1", "－１"},
      {"a4", "12", "１２"},
      {"a4", "", ""},
      {"kake", "1", ""},
      {"kake", "-1", "－"},
      {"kake", "7", "７"},
      {"kake2", "1", ""},
      {"kake2", "-1", "－"},
      {"kake2", "24", "２４"},
      {"kake2", "−", "－"},
      {"a2", "−", "－"},
      {"a2", "−5", "－５"},
      {"a4", "−3", "－３"},
      // Every minus a kana-mode input method or an on-screen keyboard types
      // is tidied as the minus sign: a lone one, -1, a short number.
      {"a2", "ー", "－"},
      {"a2", "ー1", "－"},
      {"kake", "ｰ1", "－"},
      {"kake2", "‐1", "－"},
      {"a2", "‑4", "－４"},
      {"a3", "–1", "－１"},
      {"a4", "﹣3", "－３"},
      {"a4", "ー1", "－１"},
      {"a4", "ー12", "－12"},
      // A kana-mode minus before a full-width digit: "－", never a minus of another width.
      {"a4", "ー３", "－３"},
      {"a2", "ー３", "－３"},
  };
  // Both overloads are run on each case, so the one taking a BoxRule cannot pass its two flags on
  // in the wrong order unnoticed; a3, with only the 1 rule, tells them apart.
  for (const auto& c : cases) {
    const BoxRule r = box_rule(c.box);
    EXPECT_EQ(normalize_a(c.in, r.one_rule, r.minus_one_rule), c.want) << c.box << " " << c.in;
    EXPECT_EQ(normalize_a(c.in, r), c.want) << c.box << " " << c.in;
  }
}

// Even indexes widen only a single column, so "-2" stays half width in d(0), while d(1) turns "-3"
// into "－３". The 1 and -1 rules also belong to the even indexes alone: "1" empties d(0) but
// becomes "１" in d(1).
TEST(NumberTextNormalizeD, Table) {
  const std::vector<std::pair<int, TextCase>> cases = {
      {0, {"2", "２"}},
      {0, {"1", ""}},
      {0, {"-1", "－"}},
      {0, {"-2", "-2"}},
      {0, {"", ""}},
      {0, {"12", "12"}},
      {0, {"１", ""}},
      {0, {"－１", "－"}},
      {0, {"-", "－"}},
      {2, {"3", "３"}},
      {2, {"1", ""}},
      {2, {"-1", "－"}},
      {2, {"-2", "-2"}},
      {1, {"1", "１"}},
      {1, {"-3", "－３"}},
      {1, {"-1", "－１"}},
      {1, {"12", "１２"}},
      {1, {"123", "123"}},
      {1, {"", ""}},
      {3, {"-3", "－３"}},
      {3, {"1", "１"}},
      {3, {"-12", "-12"}},
      // A lone minus sign "−" is tidied like "-" and "－".
      {0, {"−", "－"}},
      {2, {"−", "－"}},
      {0, {"−2", "－2"}},
      {1, {"−3", "－３"}},
      // The same for the other minus signs input methods give.
      {0, {"ー", "－"}},
      {2, {"ｰ", "－"}},
      {0, {"ー1", "－"}},
      {2, {"‐1", "－"}},
      {0, {"ー2", "－2"}},
      {1, {"ー3", "－３"}},
      {3, {"﹣9", "－９"}},
      {1, {"–1", "－１"}},
      {3, {"‑12", "－12"}},
      {1, {"ー３", "－３"}},
      {3, {"−３", "－３"}},
  };
  for (const auto& [i, c] : cases) EXPECT_EQ(normalize_d(c.in, i), c.want) << "d(" << i << ") " << c.in;
}

// Every text of up to three characters from an alphabet of what a pupil
// might type, for the properties below.
std::vector<std::string> typed_texts() {
  // Sixteen entries give 1 + 16 + 256 + 4096 = 4369 texts. Another entry makes the sweeps grow
  // with the cube of the alphabet's size, multiplied by the nine boxes.
  const std::vector<std::string> alphabet = {"1",  "2",  "-",  "+",  " ", ".", "a", "\t",
                                             "１", "－", "　", "＋", "ｶ", "ﾞ", "−", "ー"};
  std::vector<std::string> out = {""};
  size_t begin = 0;
  for (int len = 1; len <= 3; ++len) {
    // From begin to end lie the texts of the previous length; each is extended by every entry. The
    // end is fixed before the loop adds to the vector, and indexes are used because push_back may
    // move the elements.
    const size_t end = out.size();
    for (size_t k = begin; k < end; ++k)
      for (const auto& a : alphabet) out.push_back(out[k] + a);
    begin = end;
  }
  return out;
}

struct Box {
  std::string name;
  int index;  // -1 for a kind A box
  bool one_rule;
  bool minus_one_rule;
};

std::vector<Box> all_boxes() {
  std::vector<Box> boxes;
  for (const char* name : {"kake", "a2", "a3", "a4", "kake2"}) {
    const BoxRule r = box_rule(name);
    boxes.push_back({name, -1, r.one_rule, r.minus_one_rule});
  }
  // normalize_d works out its rules from the index's parity and does not expose them, so they are
  // repeated here. If they change there, this line must follow, or the value sweep will expect the
  // wrong results.
  for (int i = 0; i < 4; ++i) boxes.push_back({"d" + std::to_string(i), i, i % 2 == 0, i % 2 == 0});
  return boxes;
}

// For a kind D box the two flags are not passed on; only the expectations in the value sweep use
// them.
std::string normalize(const Box& b, const std::string& text) {
  return b.index < 0 ? normalize_a(text, b.one_rule, b.minus_one_rule) : normalize_d(text, b.index);
}

// A result of the -1 rule must not be rewritten in turn: "-1" in a2 gives "－", which reads as 0,
// so neither rule applies the second time and it stays "－".
TEST(NumberTextNormalize, TwiceChangesNothing) {
  const auto texts = typed_texts();
  for (const Box& b : all_boxes()) {
    for (const auto& t : texts) {
      const std::string once = normalize(b, t);
      EXPECT_EQ(normalize(b, once), once) << b.name << " [" << t << "]";
    }
  }
}

TEST(NumberTextNormalize, KeepsTheValueUnlessARuleRewroteIt) {
  const auto texts = typed_texts();
  for (const Box& b : all_boxes()) {
    // The widest text, in columns, that the box still converts to full width: 2 for kind A, 1 for
    // d(0) and d(2), 2 for d(1) and d(3).
    const int limit = b.index < 0 ? 2 : (b.index % 2 == 0 ? 1 : 2);
    for (const auto& t : texts) {
      const double v = numval(t);
      const std::string r = normalize(b, t);
      // The rules go by value, so " 1", "+1" and "1.a" must all empty the box. The value is not
      // compared in these two branches, because both "" and "－" read back as 0.
      if (b.one_rule && v == 1) {
        EXPECT_EQ(r, "") << b.name << " [" << t << "]";
      } else if (b.minus_one_rule && v == -1) {
        EXPECT_EQ(r, "－") << b.name << " [" << t << "]";
      } else {
        EXPECT_EQ(numval(r), v) << b.name << " [" << t << "]";
        // Minus signs of input methods are read as "−" first, and shown as "－".
        const std::string m = minus_signs_read(t);
        // The width is measured after the minus signs are read, as the normalisations do. "−３" is
        // then three columns and only its minus is replaced.
        EXPECT_EQ(r, drill_minus(rt::text_width(m) <= limit ? zenkaku(m) : m)) << b.name << " [" << t << "]";
      }
      EXPECT_EQ(r.find("−"), std::string::npos) << b.name << " [" << t << "]";
      // This holds for a mark anywhere in the text, not only in the sign's place: "aー" in a4
      // becomes "ａ－".
      EXPECT_EQ(r.find("ー"), std::string::npos) << b.name << " [" << t << "]";
    }
  }
}

}  // namespace
}  // namespace drill
