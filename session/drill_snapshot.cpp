/*
 * Carries what a pupil sees on the active form into bytes and back into another run time.
 * snapshot_of collects it and encode_snapshot writes it; decode_snapshot checks the bytes, and
 * restore_snapshot shows the forms and fills them in. The bytes hold no field names, so put_state
 * and get_state, and likewise the encoder and decoder, must go through the same fields in the same
 * order and widths. A change to one side needs the same change on the other.
 */
#include "session/drill_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "forms/catalogue.h"
#include "runtime/text.h"

namespace web {

namespace {

constexpr const char* kMenu = "Kaisi";

// Little-endian numbers, strings after their length.
struct Writer {
  std::string out;
  void u8(unsigned v) { out.push_back(static_cast<char>(v & 0xff)); }
  void i64(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>(u >> (8 * i)));
  }
  // Keeps the low 16 bits: -1 goes out as ff ff, and Reader::i16 makes it -1 again.
  void i16(int v) {
    auto u = static_cast<std::uint16_t>(v);
    u8(u);
    u8(u >> 8);
  }
  void flag(bool b) { u8(b ? 1 : 0); }
  // The length is four bytes and counts bytes, not characters: "ab" is 02 00 00 00 61 62.
  void text(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) u8(n >> (8 * i));
    out.append(s);
  }
};

// Every read checks that the bytes hold it; one that does not spoils the rest.
struct Reader {
  // A view of the caller's bytes, shortened by each read; they must outlive the Reader.
  std::string_view in;
  bool ok = true;
  unsigned u8() {
    // Past the end each read gives 0. Nothing sets ok back to true, so a caller may read on and
    // check it once at the end.
    if (in.empty()) {
      ok = false;
      return 0;
    }
    auto v = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    return v;
  }
  std::int64_t i64() {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= std::uint64_t{u8()} << (8 * i);
    return static_cast<std::int64_t>(u);
  }
  std::int16_t i16() {
    unsigned lo = u8(), hi = u8();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  bool flag() {
    unsigned v = u8();
    if (v > 1) ok = false;
    return v == 1;
  }
  std::string text() {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t{u8()} << (8 * i);
    // The length is compared with what is left before anything is copied, so a damaged one cannot
    // ask for a huge string.
    if (!ok || n > in.size()) {
      ok = false;
      return {};
    }
    std::string s(in.substr(0, n));
    in.remove_prefix(n);
    return s;
  }
  // An enumeration's value, up to `last`.
  unsigned choice(unsigned last) {
    // A value that is too large is still returned; it is ok that makes decode_snapshot turn the
    // whole snapshot down.
    unsigned v = u8();
    if (v > last) ok = false;
    return v;
  }
};

void put_state(Writer& w, const drill::DrillState& s) {
  for (int v : {s.level, s.qnum1, s.qnum2, s.qnum3, s.pa, s.pb, s.pc}) w.i16(v);
  w.u8(static_cast<unsigned>(s.kind));
  for (int v : {s.factors.g, s.factors.k, s.factors.r1, s.factors.r2}) w.i16(v);
  for (int v : {s.sign1, s.sign2, s.ksign1, s.ksign2, s.ansform, s.sqans, s.sqprob}) w.i16(v);
  w.flag(s.expansion.has_value());
  if (s.expansion)
    for (const drill::Coefficient& c : {s.expansion->a, s.expansion->b, s.expansion->c}) {
      w.flag(c.in_range);
      w.i64(c.value);
    }
  w.flag(s.verdict.has_value());
  if (s.verdict) {
    for (drill::Mark m : {s.verdict->x2, s.verdict->x, s.verdict->constant}) w.u8(static_cast<unsigned>(m));
    w.flag(s.verdict->right);
  }
  w.flag(s.check_title);
  w.text(s.mistake);
  w.flag(s.up_raised);
  w.flag(s.x2_label_shown);
  w.flag(s.top_level_left);
  // One more than the mark's number, so that 0 is free to mean no mark.
  for (const std::optional<drill::Mark>& m : s.marks) w.u8(m ? 1 + static_cast<unsigned>(*m) : 0);
  w.flag(s.answer_form_captioned);
}

// The highest mark get_state accepts. One added after Overflow would be written but refused on
// reading until this names it.
constexpr unsigned kLastMark = static_cast<unsigned>(drill::Mark::Overflow);

// The drill's own id of a mistake: the state points into its table. An id
// its table has not (a pattern a later program dropped) is kept as kOther.
std::string_view mistake_id(std::string_view form, const std::string& id) {
  if (id.empty()) return {};
  // The view returned is of the table's id, not of the argument: get_state passes a temporary that
  // is gone once its statement ends.
  for (const drill::Pattern& p : forms::mistakes_of(form))
    if (p.id == id) return p.id;
  return drill::mistake::kOther;
}

// False means a form, level or counter that no drill has. Bytes that ran out or held a bad choice
// show in r.ok, which the caller must check as well.
bool get_state(Reader& r, std::string_view form, drill::DrillState& s) {
  for (std::int16_t* v : {&s.level, &s.qnum1, &s.qnum2, &s.qnum3, &s.pa, &s.pb, &s.pc}) *v = r.i16();
  s.kind = static_cast<drill::ProblemKind>(
      r.choice(static_cast<unsigned>(drill::ProblemKind::DifferenceOfSquares)));
  for (std::int16_t* v : {&s.factors.g, &s.factors.k, &s.factors.r1, &s.factors.r2}) *v = r.i16();
  for (std::int16_t* v : {&s.sign1, &s.sign2, &s.ksign1, &s.ksign2, &s.ansform, &s.sqans, &s.sqprob})
    *v = r.i16();
  if (r.flag()) {
    drill::Expansion e;
    for (drill::Coefficient* c : {&e.a, &e.b, &e.c}) {
      c->in_range = r.flag();
      c->value = r.i64();
    }
    s.expansion = e;
  }
  if (r.flag()) {
    drill::Verdict v;
    for (drill::Mark* m : {&v.x2, &v.x, &v.constant}) *m = static_cast<drill::Mark>(r.choice(kLastMark));
    v.right = r.flag();
    s.verdict = v;
  }
  s.check_title = r.flag();
  s.mistake = mistake_id(form, r.text());
  s.up_raised = r.flag();
  s.x2_label_shown = r.flag();
  s.top_level_left = r.flag();
  for (std::optional<drill::Mark>& m : s.marks) {
    // Undoes the shift of put_state: 0 leaves the mark unset, 1 is the mark numbered 0. Hence the
    // limit is one above kLastMark.
    unsigned v = r.choice(kLastMark + 1);
    m.reset();
    if (v > 0) m = static_cast<drill::Mark>(v - 1);
  }
  s.answer_form_captioned = r.flag();
  // A level the drill has not, or a counter below zero, is no drill's state.
  const forms::DrillEntry* entry = forms::find_drill(form);
  if (!entry || s.level < 1 || s.level > entry->shape->levels) return false;
  return s.qnum1 >= 0 && s.qnum2 >= 0 && s.qnum3 >= 0;
}

// A text box as its form starts it: empty, in its template's colour.
bool plain(const rt::Control& c, const rt::ControlSpec& spec) {
  // An empty box in another colour is not plain and has to be kept.
  return c.text.empty() && c.cursor == 0 && c.fore == spec.fore;
}

// Null when the form's module is not a drill, as on the menu.
drill::DrillForm* drill_on(rt::Form& form) { return dynamic_cast<drill::DrillForm*>(form.module()); }

}  // namespace

std::optional<DrillSnapshot> snapshot_of(rt::Runtime& runtime) {
  rt::Form* form = runtime.active();
  if (!form) return std::nullopt;
  DrillSnapshot s;
  s.form = form->name();
  if (const rt::Control* focus = form->focused()) {
    s.focus_name = focus->name;
    s.focus_index = focus->index;
  }
  if (const drill::DrillForm* d = drill_on(*form)) {
    s.drill = d->state();
    s.box_after = d->box_after();
  }
  // Only the boxes that are not as the form starts them: most are empty.
  for (std::size_t i = 0; i < form->controls.size(); ++i) {
    // The form's controls and those of its spec are matched by position.
    const rt::Control& c = form->controls[i];
    if (c.kind == rt::ControlKind::TextBox && !plain(c, form->spec().controls[i]))
      s.boxes.push_back({c.name, c.index, c.text, c.cursor, c.fore});
  }
  if (runtime.modal_open()) s.modal = runtime.modal_text();
  return s;
}

std::string encode_snapshot(const DrillSnapshot& s) {
  Writer w;
  w.u8(kSnapshotFormat);
  w.text(s.form);
  w.text(s.focus_name);
  w.i16(s.focus_index);
  w.flag(s.drill.has_value());
  if (s.drill) put_state(w, *s.drill);
  w.u8(static_cast<unsigned>(s.box_after));
  // The count goes first, since nothing marks the end of the boxes.
  w.i16(static_cast<int>(s.boxes.size()));
  for (const BoxSnapshot& b : s.boxes) {
    w.text(b.name);
    w.i16(b.index);
    w.text(b.text);
    w.i16(static_cast<int>(b.cursor));
    w.i16(b.fore);
  }
  w.flag(s.modal.has_value());
  if (s.modal) w.text(*s.modal);
  // A member of a local is not moved by a plain return; the move saves a copy.
  return std::move(w.out);
}

std::optional<DrillSnapshot> decode_snapshot(const std::string& bytes) {
  Reader r{bytes};
  // Bytes of another format are turned down before any field is read, as their layout may differ.
  if (r.u8() != kSnapshotFormat) return std::nullopt;
  DrillSnapshot s;
  s.form = r.text();
  s.focus_name = r.text();
  s.focus_index = r.i16();
  if (r.flag()) {
    drill::DrillState state;
    if (!get_state(r, s.form, state)) return std::nullopt;
    s.drill = state;
  }
  s.box_after =
      static_cast<drill::AfterBox>(r.choice(static_cast<unsigned>(drill::AfterBox::TitleThenFocus)));
  const int boxes = r.i16();
  // Stops at the first read that fails, so a large false count does not run on; a negative count
  // gives no boxes.
  for (int i = 0; r.ok && i < boxes; ++i) {
    BoxSnapshot b;
    b.name = r.text();
    b.index = r.i16();
    b.text = r.text();
    // Through uint16_t, so that a cursor of 40000 comes back as 40000 and not as -25536.
    b.cursor = static_cast<std::uint16_t>(r.i16());
    b.fore = r.i16();
    s.boxes.push_back(std::move(b));
  }
  if (r.flag()) s.modal = r.text();
  // A drill's state belongs on a drill's form, and the menu has none.
  const bool is_drill = forms::find_drill(s.form) != nullptr;
  // Bytes left over are refused too: they mean that the fields were not read as they were written.
  if (!r.ok || !r.in.empty() || s.drill.has_value() != is_drill || (!is_drill && s.form != kMenu))
    return std::nullopt;
  return s;
}

bool restore_snapshot(rt::Runtime& runtime, const DrillSnapshot& s) {
  // Checked before anything is shown, so a form the run time lacks leaves it as it was.
  if (!runtime.has_form(kMenu) || !runtime.has_form(s.form)) return false;
  // As the pupil came there: the menu, then the drill its button opens.
  runtime.show(kMenu);
  if (s.form != kMenu) {
    runtime.hide(kMenu);
    runtime.show(s.form);
  }
  rt::Form* form = runtime.active();
  if (!form) return false;
  drill::DrillForm* d = drill_on(*form);
  // Before the boxes are filled, so that the snapshot has the last word on their text and colour.
  if (d && s.drill) d->restore(*s.drill);
  for (std::size_t i = 0; i < form->controls.size(); ++i) {
    rt::Control& c = form->controls[i];
    if (c.kind != rt::ControlKind::TextBox) continue;
    // The snapshot leaves out plain boxes, so each box is first made plain; otherwise one it does
    // not name could keep other text.
    c.text.clear();
    c.cursor = 0;
    c.fore = form->spec().controls[i].fore;
  }
  for (const BoxSnapshot& b : s.boxes) {
    rt::Control* c = form->find(b.name, b.index);
    // A box the form does not have is passed over, and the rest is still restored.
    if (!c || c->kind != rt::ControlKind::TextBox) continue;
    c->text = b.text;
    // The cursor counts characters, so the text is decoded to measure it: a cursor of 5 in "12"
    // becomes 2.
    c->cursor = std::min(b.cursor, rt::utf8_decode(c->text).size());
    c->fore = b.fore;
  }
  // An empty name is no focus to place. The pointer's distance from the first control is the index
  // place_focus takes.
  if (rt::Control* focus = s.focus_name.empty() ? nullptr : form->find(s.focus_name, s.focus_index))
    runtime.place_focus(*form, static_cast<int>(focus - form->controls.data()));
  // The message box comes last, over a form already filled in. One with a step to follow is
  // reopened through the drill, which is handed that step; any other is a plain message box.
  if (s.modal) {
    if (d && s.box_after != drill::AfterBox::None)
      d->reopen_box(*s.modal, s.box_after);
    else
      runtime.msgbox(*s.modal);
  }
  return true;
}

}  // namespace web
