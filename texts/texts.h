// Every text the program shows a pupil outside the forms' own templates: the
// drills' message boxes, what the page's live region says, the terminal's
// and the page's notices, the texts a session ends with. Data only; every
// folder may include it. The page's texts reach the page at build time:
// tools/page_tables/ writes kPageTexts into index.html ({{key}}) and app.js
// (the TEXTS object).
//
// A new text is a named constant in its group below; a new text of the page
// is one too, and a row of kPageTexts, read in app.js as TEXTS.<key> (or in
// index.html as {{key}}). "{why}" in a page text is filled in by app.js.
#pragma once

namespace texts {

// The drills' labels over the problem and the check row, as their rules
// caption them: kLevel and the level, kQuestionBefore, the count and
// kQuestionAfter; kOutOfRange for a coefficient too long to show.
inline constexpr char kLevel[] = "レベル";
inline constexpr char kQuestionBefore[] = "第";
inline constexpr char kQuestionAfter[] = "問";
inline constexpr char kOutOfRange[] = "桁あふれ";

// The drills' message boxes.
inline constexpr char kRightAnswer[] = "正解です。";
inline constexpr char kWrongForm[] = "型が違います";

// The page's live region, after 展開: kRightAnswer, or kWrongAnswer and
// kWhichAreWrong with the wrong coefficients' names between kListSeparator.
inline constexpr char kWrongAnswer[] = "不正解です。";
inline constexpr char kWhichAreWrong[] = "違う係数：";
inline constexpr char kListSeparator[] = "、";
inline constexpr char kSquareCoefficient[] = "x²の係数";
inline constexpr char kXCoefficient[] = "xの係数";
inline constexpr char kConstantTerm[] = "定数項";

// The terminal, while it is smaller than the screen.
inline constexpr char kWidenTheTerminal[] = "画面を８０×２５以上に広げてください";

// How a browser tab's session ended, as the page shows it (before
// kPageEnded's advice). The server's also go out as the WebSocket's close reason.
inline constexpr char kProgramEnded[] = "終了しました。";
inline constexpr char kServerStopping[] = "server stopping";
inline constexpr char kIdleTimeout[] = "idle timeout";

// The page.
inline constexpr char kPageTitle[] = "ソルニカ";
inline constexpr char kPageScreenLabel[] = "ソルニカの画面";
inline constexpr char kPageKeysLabel[] = "入力";
inline constexpr char kPageNeedsScript[] = "このページには JavaScript が必要です。";
inline constexpr char kPageEnded[] = "{why} ページを読み込み直すと、もう一度始められます。";
inline constexpr char kPageDisconnected[] =
    "サーバーとの接続が切れました（{why}）。ページを読み込み直してください。";

struct PageText {
  const char* key;
  const char* text;
};
inline constexpr PageText kPageTexts[] = {
    {"title", kPageTitle},         {"screenLabel", kPageScreenLabel},
    {"keysLabel", kPageKeysLabel}, {"needsScript", kPageNeedsScript},
    {"ended", kPageEnded},         {"disconnected", kPageDisconnected},
};

}  // namespace texts
