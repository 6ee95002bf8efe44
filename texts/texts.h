// Every text the program shows a pupil outside the forms' own templates: the
// drills' message boxes, what the page's live region says, the terminal's
// and the page's notices, the texts a session ends with. Data only; every
// folder may include it. The page's texts reach the page at build time:
// tools/page_tables/ writes kPageTexts into index.html ({{key}}) and app.js
// (the TEXTS object).
//
// A new text is a named constant in its group below; a new text of the page
// is one too, and a row of kPageTexts, read in app.js as TEXTS.<key> (or in
// index.html as {{key}}).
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

// The record of --records: the drills' names (each drill's entry in
// forms/catalogue.cpp points at its own), the CSV's header and verdicts, and
// what solnika --report prints.
inline constexpr char kDrillTwoFactors[] = "(x＋a)(x＋b)型";
inline constexpr char kDrillSquare[] = "(x＋a)²型";
inline constexpr char kDrillDifferenceOfSquares[] = "(x＋a)(x－a)型";
inline constexpr char kDrillMixed[] = "混合問題";
inline constexpr const char* kCsvHeader[] = {"時刻",       "クラス",     "出席番号", "名前", "ドリル",
                                             "レベル",     "問題番号",   "問題",     "答え", "判定",
                                             "違った係数", "間違いの型", "ヒント"};
inline constexpr char kRecordRight[] = "正解";
inline constexpr char kRecordWrong[] = "不正解";
// kWrongForm for an answer of the wrong form.
inline constexpr char kReportTitle[] = "記録";
inline constexpr char kReportEmpty[] = "まだ何も記録されていません。";
inline constexpr char kReportClass[] = "クラス";
inline constexpr char kReportName[] = "名前";
inline constexpr char kReportNumber[] = "出席番号";
inline constexpr char kReportSessions[] = "回数";
inline constexpr char kReportAnswers[] = "解答";
inline constexpr char kReportRight[] = "正解";
inline constexpr char kReportWrong[] = "不正解";
inline constexpr char kReportLastSeen[] = "最後";
inline constexpr char kReportNoName[] = "（名前なし）";
inline constexpr char kReportDefaultClass[] = "（なし）";
// Each drill and level of a pupil: the drill's name, kLevel and the level,
// then kReportRight R kReportOutOf A.
inline constexpr char kReportOutOf[] = "／";
// Each pupil's wrong answers by pattern: kReportMistakes, then each
// pattern's name and count, the most frequent first, between kListSeparator.
inline constexpr char kReportMistakes[] = "間違いの型";

// What a wrong 展開 shows of the pupil's understanding, for the teacher: the
// patterns of the drills' tables by their ids (as the record keeps them),
// each with a short name and one line that explains it.
struct MistakeText {
  const char* id;
  const char* name;
  const char* explanation;
};
inline constexpr MistakeText kMistakes[] = {
    {"signs-reversed", "符号が両方逆",
     "２つの定数の符号を両方とも逆にしています（xの係数の符号が逆になります）。"},
    {"one-sign", "符号が片方違う",
     "２つの定数のうち片方の符号だけが違います（定数項の符号が逆になります）。"},
    {"other-pair", "別の数の組", "かけると定数項になりますが、たしてもxの係数にならない組を選んでいます。"},
    {"sum-product-swapped", "和と積が逆",
     "たして定数項、かけてxの係数になる組を選んでいます。和と積を取り違えています。"},
    {"constant-for-root", "平方根でなく定数項",
     "かっこの中に、定数項の平方根ではなく定数項そのものを書いています。"},
    {"x-for-half", "半分でなくxの係数", "かっこの中に、xの係数の半分ではなくxの係数そのものを書いています。"},
    {"equal-signs", "符号が同じ",
     "２つのかっこの符号を同じにしています。(x＋a)(x－a)では＋と－が１つずつです。"},
    {"no-common-factor", "共通因数がない", "共通因数をくくり出さずに、かっこの中だけを答えています。"},
    {"no-leading-coefficient", "xの係数がない", "かっこの中のxの係数を書き落としています。"},
    {"wrong-form", kWrongForm,
     "(x＋a)²の形で答える問題を２つのかっこで答えたか、２乗の形でない問題を２乗の形で答えています。"},
    {"blank", "空欄がある", "答えの定数の欄が空いたままです。"},
    {"other", "その他", "どの型にも当てはまらない間違いです。"},
};

// The hints the pupil's page shows beside the screen, when the teacher has
// turned them on, after a second wrong 展開 of one problem: by the pattern
// the last answer fits, with the problem's own numbers in place of {product}
// (the two bracket constants multiplied), {sum} (added), {factor} (the
// common factor) and {lead} (the brackets' x coefficients multiplied).
// kHintFactorFirst comes before the hint of a problem with a common factor.
struct HintText {
  const char* id;
  const char* text;
};
inline constexpr char kHintFindPair[] = "かけて{product}、たして{sum}になる２つの数を探そう";
inline constexpr HintText kHints[] = {
    {"blank", "空いている欄があります。かっこの中の数を全部入れよう"},
    {"signs-reversed", "xの係数の符号に注目。かけて{product}、たして{sum}になるように符号を決めよう"},
    {"one-sign", "定数項の符号に注目。かけて{product}になるように２つの数の符号を決めよう"},
    {"other-pair", kHintFindPair},
    {"sum-product-swapped",
     "かけると定数項、たすとxの係数。かけて{product}、たして{sum}になる２つの数を探そう"},
    {"constant-for-root", "かっこの中の数は、２乗して{product}になる数です"},
    {"x-for-half", "かっこの中の数は、同じ数を２つたして{sum}になる数です"},
    {"equal-signs", "かけて{product}になる２つの数は、片方が＋、もう片方が－です"},
    {"no-common-factor", "どの係数も{factor}で割り切れます。まず{factor}でくくり出そう"},
    {"no-leading-coefficient", "かっこの中のxの係数も書こう。２つをかけると{lead}です"},
    {"wrong-form", "かけて{product}、たして{sum}になる２つの数は同じ数です。２乗の形で答えよう"},
    {"other", kHintFindPair},
};
// wrong-form of a problem that is not a perfect square, answered as one.
inline constexpr char kHintNotASquare[] =
    "かけて{product}、たして{sum}になる２つの数は同じ数ではありません。かっこ２つで答えよう";
inline constexpr char kHintFactorFirst[] = "まず{factor}でくくってから、";

// The close reasons of a browser tab's WebSocket, for whoever reads the
// traffic; the page says each end in its own words (kPageEnded...).
inline constexpr char kProgramEnded[] = "終了しました。";
inline constexpr char kServerStopping[] = "server stopping";
inline constexpr char kIdleTimeout[] = "idle timeout";

// What the page's second live region says of the control with the focus:
// a button's caption and kButton (kSignButton before a sign button's ＋ or
// －), or what a box is for, kBoxOf, and what it holds (kEmptyBox when
// nothing) after kListSeparator.
inline constexpr char kButton[] = " ボタン";
inline constexpr char kSignButton[] = "符号 ";
inline constexpr char kBox[] = "入力欄";
inline constexpr char kBoxOf[] = "の入力欄";
inline constexpr char kEmptyBox[] = "空";
inline constexpr char kCommonFactor[] = "共通因数";
inline constexpr char kFirstBracketX[] = "一つ目のかっこのxの係数";
inline constexpr char kFirstBracketConstant[] = "一つ目のかっこの定数";
inline constexpr char kSecondBracketX[] = "二つ目のかっこのxの係数";
inline constexpr char kSecondBracketConstant[] = "二つ目のかっこの定数";

// The page.
inline constexpr char kPageTitle[] = "ソルニカ";
inline constexpr char kPageScreenLabel[] = "ソルニカの画面";
inline constexpr char kPageKeysLabel[] = "入力";
// The practice page's name, as a tablet's home screen shows it.
inline constexpr char kPagePracticeTitle[] = "ソルニカ 練習";
inline constexpr char kPageNeedsScript[] = "このページには JavaScript が必要です。";
// How a tab's session ended, by the end message's reason, and when it
// never got one; each with kPageStartAgain's button.
inline constexpr char kPageEnded[] = "終了しました。";
inline constexpr char kPageServerStopped[] = "サーバーが止まりました。";
inline constexpr char kPageIdle[] = "しばらく操作がなかったため、終了しました。";
inline constexpr char kPageRefused[] = "通信でエラーが起きたため、終了しました。";
inline constexpr char kPageGone[] = "時間がたったか、サーバーが起動し直したため、前の続きからはできません。";
inline constexpr char kPageUnreachable[] =
    "サーバーにつながりません（満員か、止まっています）。少したってから、もう一度始めてください。";
inline constexpr char kPageLost[] = "サーバーとの接続が切れました。";
inline constexpr char kPageReconnecting[] = "再接続中…";
// A tap or key while there is no link: refused, and said so.
inline constexpr char kPageWaitForLink[] = "つながるまで待ってから、もう一度押してください。";
inline constexpr char kPageStartAgain[] = "もう一度始める";
// The keypad of a touch device and the switches under the screen.
inline constexpr char kPagePad[] = "数字のキー";
inline constexpr char kPageMinus[] = "マイナス";
inline constexpr char kPageDelete[] = "一字消す";
inline constexpr char kPageNext[] = "次へ";
inline constexpr char kPageEnter[] = "決定";
inline constexpr char kPageMute[] = "音を消す";
inline constexpr char kPageUnmute[] = "音を出す";
// Over the screen of a phone held upright, where the screen is small.
inline constexpr char kPageTurnSideways[] =
    "スマートフォンを横向きにすると、画面が大きくなって見やすくなります。";
inline constexpr char kPageContrast[] = "くっきり";
// The same switch while it is on: a mark says so, not only its colour.
inline constexpr char kPageContrastOn[] = "✓ くっきり";
inline constexpr char kPageFullScreen[] = "全画面";
inline constexpr char kPageLeaveFullScreen[] = "全画面を終える";
// The name or seat number a pupil may give for the teacher's page, asked
// before the drill; the button in the bar shows it (kPageNameShown and the
// name) or offers to give one.
inline constexpr char kPageNameAsk[] = "名前または出席番号";
inline constexpr char kPageNameHint[] = "先生の画面に出ます。入れなくても始められます。";
inline constexpr char kPageNameStart[] = "始める";
inline constexpr char kPageNameSkip[] = "名前なしで始める";
inline constexpr char kPageNameShown[] = "名前：";
inline constexpr char kPageNameGive[] = "名前を入れる";
// A pupil of the class list joins with the code of their card (or its QR
// code, which needs no typing); the bar then shows kPageNameShown, the
// 出席番号, kPageNumberAfter and the name.
inline constexpr char kPageCodeAsk[] = "カードのコード";
inline constexpr char kPageCodeHint[] =
    "先生からカードをもらった人は、カードのコードを入れます（ＱＲコードから開いたときは入れなくてかまいません"
    "）。";
inline constexpr char kPageCodeWrong[] =
    "そのコードの人はいません。カードのコードを確かめて、もう一度入れてください。";
inline constexpr char kPageCodeNeeded[] = "このクラスは、カードのコードを入れて始めます。";
inline constexpr char kPageNumberAfter[] = "番";
// Beside the screen, never over it: a message from the teacher until the
// pupil closes it, the class's task and the pupil's progress (kPageTaskRight
// done kReportOutOf asked), and a hint when the teacher has turned them on.
inline constexpr char kPageFromTeacher[] = "先生から";
inline constexpr char kPageCloseMessage[] = "閉じる";
inline constexpr char kPageTask[] = "今日の課題";
inline constexpr char kPageTaskRight[] = "正解";
inline constexpr char kPageTaskDone[] = "達成！";
inline constexpr char kPageHint[] = "ヒント";

// The teacher's page: one tile per pupil of the class, the pupil's screen
// live, the class summary, a message to the class.
inline constexpr char kPageTeacherTitle[] = "ソルニカ 先生の画面";
inline constexpr char kPageTeacherClass[] = "クラス ";
inline constexpr char kPageTeacherDefaultClass[] = "クラスコードなし";
inline constexpr char kPageTeacherPupils[] = "生徒の一覧";
inline constexpr char kPageTeacherPeople[] = "人";
inline constexpr char kPageTeacherNobody[] =
    "まだ誰もつながっていません。生徒は、サーバーが表示したアドレスを開いてください。";
inline constexpr char kPageTeacherNoName[] = "名前なし";
inline constexpr char kPageTeacherNoDrill[] = "まだ展開していません";
inline constexpr char kPageTeacherRight[] = "正解";
inline constexpr char kPageTeacherWrong[] = "不正解";
inline constexpr char kPageTeacherLast[] = "最後の答え合わせ：";
inline constexpr char kPageTeacherLastKey[] = "最後の操作：";
inline constexpr char kPageTeacherNever[] = "なし";
inline constexpr char kPageTeacherNow[] = "たった今";
inline constexpr char kPageTeacherSecondsAgo[] = "秒前";
inline constexpr char kPageTeacherMinutesAgo[] = "分前";
inline constexpr char kPageTeacherHoursAgo[] = "時間前";
inline constexpr char kPageTeacherHelp[] = "！ 助けが必要";
inline constexpr char kPageTeacherAway[] = "接続が切れています";
inline constexpr char kPageTeacherSort[] = "並べ方";
inline constexpr char kPageTeacherSortName[] = "名前順";
inline constexpr char kPageTeacherSortNeed[] = "助けが必要な順";
inline constexpr char kPageTeacherSummary[] = "クラスのまとめ（サーバーの起動から）";
// Once the teacher started a lesson (kPageTeacherLessonStart), the summary
// and the tiles' counts are the lesson's, and the header says since when.
inline constexpr char kPageTeacherSummaryLesson[] = "クラスのまとめ（この授業）";
inline constexpr char kPageTeacherLessonStart[] = "授業を始める";
inline constexpr char kPageTeacherLessonSince[] = "授業の始め ";
// What a tile says of the pupil's work: the problem before it now, its last
// answer as written, the pattern that answer fits with the coefficients it
// got wrong after it (between kListSeparator, in brackets), and the right
// answers among the last ten (R kReportOutOf N).
inline constexpr char kPageTeacherProblem[] = "問題：";
inline constexpr char kPageTeacherAnswer[] = "答え：";
inline constexpr char kPageTeacherRecent[] = "直近の正解 ";
inline constexpr char kPageTeacherTermsOpen[] = "（";
inline constexpr char kPageTeacherTermsClose[] = "）";
// The last answer beside a pupil's screen: kPageTeacherLast, the problem,
// this, the answer, the verdict and what it got wrong.
inline constexpr char kPageTeacherAnswered[] = " → ";
// Sorted by need, the tiles move only every ten seconds and never under the
// pointer or the focus; this button moves them at once.
inline constexpr char kPageTeacherSortNow[] = "今すぐ並べ替える";
// In a pupil's screen: take the pupil's tile off the view (it comes back
// when the pupil answers again).
inline constexpr char kPageTeacherRemove[] = "このタイルを外す";
inline constexpr char kPageTeacherSummaryDrill[] = "問題の型";
inline constexpr char kPageTeacherSummaryAnswers[] = "答え合わせの回数";
inline constexpr char kPageTeacherSummaryNone[] = "まだ展開はありません。";
inline constexpr char kPageTeacherSay[] = "クラス全員へのメッセージ";
inline constexpr char kPageTeacherSaySend[] = "送る";
inline constexpr char kPageTeacherSent[] = "人に送りました。";
inline constexpr char kPageTeacherSayRefused[] =
    "送れませんでした。200字までの、表示できる文字で書いてください。";
inline constexpr char kPageTeacherWatchClose[] = "閉じる";
inline constexpr char kPageTeacherWatching[] = "の画面（見るだけ）";
inline constexpr char kPageTeacherWatchGone[] = "（終わりました）";
inline constexpr char kPageTeacherForbidden[] =
    "鍵が違います。サーバーを起動したときに表示された先生用のアドレスを、"
    "「#」のあとの鍵までそのまま開いてください。";
inline constexpr char kPageTeacherConnecting[] = "接続中…";
// Opened over plain HTTP from another machine than the server's.
inline constexpr char kPageTeacherPlainHttp[] =
    "この画面は暗号化されていない http で開かれています。先生の鍵と生徒の名前が、学校のネットワークを"
    "そのまま流れます。https で開けるようにしてください（/usr/share/doc/solnika/examples/nginx/"
    "solnika-tls.conf）。";
// The record (--records) as CSV files to save, and why there is none.
inline constexpr char kPageTeacherRecordsToday[] = "今日の記録（CSV）";
inline constexpr char kPageTeacherRecordsAll[] = "全部の記録（CSV）";
inline constexpr char kPageTeacherRecordsNone[] =
    "このサーバーは記録を残していません（--records FILE を付けて起動したときだけ残します）。";
inline constexpr char kPageTeacherRecordsFailed[] = "記録を取り出せませんでした。";
// The class map: pupils against the patterns of their wrong answers, each
// cell a count; a pattern chosen marks its pupils (kPageTeacherMapMark and
// the pattern's name on their tiles), a cell chosen lists its answers.
inline constexpr char kPageTeacherMap[] = "つまずきマップ";
inline constexpr char kPageTeacherMapCaption[] =
    "生徒ごとの不正解を、つまずきの型ごとに数えています（「授業を始める」を押してから。押す前はサーバーの起動"
    "から）。"
    "型を選ぶとその生徒に印がつき、数を選ぶとその答えが見られます。";
inline constexpr char kPageTeacherMapPupil[] = "生徒";
inline constexpr char kPageTeacherMapTotal[] = "不正解の計";
inline constexpr char kPageTeacherMapNone[] = "まだ不正解はありません。";
inline constexpr char kPageTeacherMapMarked[] = "に当てはまる生徒：";
inline constexpr char kPageTeacherMapMark[] = "◆ ";
inline constexpr char kPageTeacherMapAnswersOf[] = "の答え：";
inline constexpr char kPageTeacherMapTime[] = "時刻";
inline constexpr char kPageTeacherMapProblem[] = "問題";
inline constexpr char kPageTeacherMapAnswer[] = "答え";
inline constexpr char kPageTeacherMapWrongParts[] = "違った係数";
inline constexpr char kPageTeacherMapNoAnswers[] = "この型の答えは残っていません。";
// While the class has a task: the map counts only the task's drill and level.
inline constexpr char kPageTeacherMapTaskOnly[] = "今日の課題の分だけ数える";
// How pupils join the class: its pupils' page's address and a QR code of
// it, large on a projector; the class's name beside its code.
inline constexpr char kPageTeacherJoin[] = "生徒が開くアドレス";
inline constexpr char kPageTeacherJoinLarge[] = "大きく表示";
inline constexpr char kPageTeacherJoinQr[] = "このアドレスのQRコード";
inline constexpr char kPageTeacherJoinOther[] = "ほかのアドレス：";
inline constexpr char kPageTeacherJoinNoQr[] = "QRコードを作れませんでした（libqrencode がありません）。";
inline constexpr char kPageTeacherClassTitle[] = "クラスの名前";
inline constexpr char kPageTeacherClassTitleExample[] = "例：３年１組";
inline constexpr char kPageTeacherClassTitleSet[] = "決める";
inline constexpr char kPageTeacherClassTitleRefused[] =
    "その名前は使えません。30字までの、表示できる文字で書いてください。";
// While answers wait for the record's file (a full disk, say).
inline constexpr char kPageTeacherRecordBehind[] = "記録が遅れています";
// The class's history from the record, in charts each also readable as a
// table: the class by day and by week, each drill by week, the mistake
// patterns by week, and a small chart per pupil.
inline constexpr char kPageHistoryTitle[] = "これまでの記録";
inline constexpr char kPageHistoryDays[] = "期間";
inline constexpr char kPageHistoryDays28[] = "4週間";
inline constexpr char kPageHistoryDays91[] = "13週間（1学期）";
inline constexpr char kPageHistoryDays366[] = "1年";
inline constexpr char kPageHistoryShow[] = "記録を見る";
inline constexpr char kPageHistoryLoading[] = "記録を読んでいます…";
inline constexpr char kPageHistoryNone[] = "この期間の展開の記録はありません。";
inline constexpr char kPageHistoryClassByDay[] = "クラス全体（日ごと）";
inline constexpr char kPageHistoryClassByWeek[] = "クラス全体（週ごと）";
inline constexpr char kPageHistoryDrills[] = "問題の型ごと（週ごと）";
inline constexpr char kPageHistoryMistakes[] = "クラスの間違いの型（週ごと）";
inline constexpr char kPageHistoryNoMistakes[] = "この期間に型のわかる間違いはありません。";
inline constexpr char kPageHistoryPupils[] = "生徒ごと（日ごとの答え合わせと正答率）";
inline constexpr char kPageHistoryDay[] = "日";
inline constexpr char kPageHistoryWeek[] = "週";
inline constexpr char kPageHistoryWeekFrom[] = "〜";
inline constexpr char kPageHistoryAnswers[] = "答え合わせ";
inline constexpr char kPageHistoryRight[] = "正解";
inline constexpr char kPageHistoryRate[] = "正答率";
inline constexpr char kPageHistoryMinutes[] = "練習（分）";
inline constexpr char kPageHistoryTopLevel[] = "正解した最高レベル";
// The answers a pupil gave on the practice page away from the class, apart from the lessons'.
inline constexpr char kPageHistoryHome[] = "家での練習（授業とは別）";
inline constexpr char kPageHistoryHomeShort[] = "家での練習";
inline constexpr char kPageHistoryPatterns[] = "間違いの型";
inline constexpr char kPageHistoryAsTable[] = "表で見る";
inline constexpr char kPageHistoryAsChart[] = "グラフで見る";
inline constexpr char kPageHistoryPupilWeeks[] = "週ごとの記録";
inline constexpr char kPageHistoryPupilDays[] = "日ごとの記録";
inline constexpr char kPageHistoryMinutesNote[] =
    "練習の分数は、同じ日の答え合わせの間の時間（長くても3分）を足し、その日の最初の答え合わせを1分として数え"
    "ています。";
// The class list: typed in or read from a CSV file (出席番号 and name), a
// join code per pupil, the switch for pupils not on it, the cards to print.
inline constexpr char kPageTeacherList[] = "クラスの名簿";
inline constexpr char kPageTeacherListOnly[] = "名簿の生徒だけが参加できる（名前だけでは参加できない）";
inline constexpr char kPageTeacherListNumber[] = "出席番号";
inline constexpr char kPageTeacherListName[] = "名前";
inline constexpr char kPageTeacherListCode[] = "参加コード";
inline constexpr char kPageTeacherListActions[] = "操作";
inline constexpr char kPageTeacherListAdd[] = "名簿に入れる";
inline constexpr char kPageTeacherListImport[] = "CSV ファイルから読み込む（出席番号, 名前）";
// The words a CSV file's header may name its columns by, between commas
// (compared without case).
inline constexpr char kPageTeacherCsvNumberHeads[] = "出席番号,番号,番,no,no.,number";
inline constexpr char kPageTeacherCsvNameHeads[] = "名前,氏名,なまえ,name";
inline constexpr char kPageTeacherListNone[] = "名簿にはまだ誰もいません。";
inline constexpr char kPageTeacherListRead[] = "人を読み込みました。";
inline constexpr char kPageTeacherListUnreadable[] =
    "読み込めませんでした。1 列目に出席番号、2 列目に名前のある CSV ファイルを選んでください。";
inline constexpr char kPageTeacherListRefused[] =
    "名簿を変えられませんでした。出席番号は 1 から 9999、名前は 20 字までの表示できる文字です。";
inline constexpr char kPageTeacherListNotKept[] = "記録に書けなかったため、名簿を変えられませんでした。";
// The codes are hidden until asked for: the page may be on a projector.
inline constexpr char kPageTeacherListShowCodes[] =
    "参加コードを表示する（プロジェクターに映っていないときだけ）";
inline constexpr char kPageTeacherListCodeHidden[] = "＊＊＊＊-＊＊＊＊";
inline constexpr char kPageTeacherListRenew[] = "新しいコード";
inline constexpr char kPageTeacherListRemove[] = "名簿から外す";
// Asked before, after the pupil's number and name.
inline constexpr char kPageTeacherListRemoveAsk[] =
    " を名簿から外しますか？　カードのコードでは参加できなくなります（これまでの記録は残ります）。";
inline constexpr char kPageTeacherCardsAddress[] = "カードに載せる生徒用のアドレス";
inline constexpr char kPageTeacherCardsPrint[] = "参加カードを印刷";
// The address above names this computer only (the page was opened on the server's own machine).
inline constexpr char kPageTeacherCardsLoopback[] =
    "このアドレスは、サーバーのコンピューターの中でしか開けません。サーバーが起動したときに表示した、生徒用の"
    "アドレスに"
    "書き換えてから印刷してください。";
inline constexpr char kPageTeacherCardCode[] = "コード";
inline constexpr char kPageTeacherCardHow[] =
    "タブレットのカメラで QR コードを読むか、アドレスを開いてコードを入れてください。";
// The class's tools: today's task (a drill, a level, how many right
// answers), hints on or off, a message to the pupil being watched; on a
// tile, the task's progress (kPageTaskRight done kReportOutOf asked) and how
// many hints were shown (kPageTeacherHintsShown and the count, kPageTeacherTimes).
inline constexpr char kPageTeacherTask[] = "今日の課題";
inline constexpr char kPageTeacherTaskDrill[] = "問題の型";
inline constexpr char kPageTeacherTaskRight[] = "正解の数";
inline constexpr char kPageTeacherTaskSet[] = "課題を出す";
inline constexpr char kPageTeacherTaskClear[] = "課題を取り消す";
inline constexpr char kPageTeacherTaskNone[] = "課題はありません";
inline constexpr char kPageTeacherHints[] = "２回まちがえたらヒントを出す";
inline constexpr char kPageTeacherHintsShown[] = "ヒント";
inline constexpr char kPageTeacherTimes[] = "回";
inline constexpr char kPageTeacherSayOne[] = "この生徒へのメッセージ";

struct PageText {
  const char* key;
  const char* text;
};
inline constexpr PageText kPageTexts[] = {
    {"title", kPageTitle},
    {"screenLabel", kPageScreenLabel},
    {"keysLabel", kPageKeysLabel},
    {"needsScript", kPageNeedsScript},
    {"practiceTitle", kPagePracticeTitle},
    {"ended", kPageEnded},
    {"serverStopped", kPageServerStopped},
    {"idle", kPageIdle},
    {"refused", kPageRefused},
    {"gone", kPageGone},
    {"unreachable", kPageUnreachable},
    {"lost", kPageLost},
    {"reconnecting", kPageReconnecting},
    {"waitForLink", kPageWaitForLink},
    {"startAgain", kPageStartAgain},
    {"pad", kPagePad},
    {"minus", kPageMinus},
    {"delete", kPageDelete},
    {"next", kPageNext},
    {"enter", kPageEnter},
    {"mute", kPageMute},
    {"unmute", kPageUnmute},
    {"turnSideways", kPageTurnSideways},
    {"contrast", kPageContrast},
    {"contrastOn", kPageContrastOn},
    {"fullScreen", kPageFullScreen},
    {"leaveFullScreen", kPageLeaveFullScreen},
    {"nameAsk", kPageNameAsk},
    {"nameHint", kPageNameHint},
    {"nameStart", kPageNameStart},
    {"nameSkip", kPageNameSkip},
    {"nameShown", kPageNameShown},
    {"nameGive", kPageNameGive},
    {"codeAsk", kPageCodeAsk},
    {"codeHint", kPageCodeHint},
    {"codeWrong", kPageCodeWrong},
    {"codeNeeded", kPageCodeNeeded},
    {"numberAfter", kPageNumberAfter},
    {"fromTeacher", kPageFromTeacher},
    {"closeMessage", kPageCloseMessage},
    {"task", kPageTask},
    {"taskRight", kPageTaskRight},
    {"taskDone", kPageTaskDone},
    {"hint", kPageHint},
    {"teacherTitle", kPageTeacherTitle},
    {"teacherClass", kPageTeacherClass},
    {"teacherDefaultClass", kPageTeacherDefaultClass},
    {"teacherPupils", kPageTeacherPupils},
    {"teacherPeople", kPageTeacherPeople},
    {"teacherNobody", kPageTeacherNobody},
    {"teacherNoName", kPageTeacherNoName},
    {"teacherNoDrill", kPageTeacherNoDrill},
    {"teacherRight", kPageTeacherRight},
    {"teacherWrong", kPageTeacherWrong},
    {"teacherLast", kPageTeacherLast},
    {"teacherLastKey", kPageTeacherLastKey},
    {"teacherNever", kPageTeacherNever},
    {"teacherNow", kPageTeacherNow},
    {"teacherSecondsAgo", kPageTeacherSecondsAgo},
    {"teacherMinutesAgo", kPageTeacherMinutesAgo},
    {"teacherHoursAgo", kPageTeacherHoursAgo},
    {"teacherHelp", kPageTeacherHelp},
    {"teacherAway", kPageTeacherAway},
    {"teacherSort", kPageTeacherSort},
    {"teacherSortName", kPageTeacherSortName},
    {"teacherSortNeed", kPageTeacherSortNeed},
    {"teacherSummary", kPageTeacherSummary},
    {"teacherSummaryDrill", kPageTeacherSummaryDrill},
    {"teacherSummaryLesson", kPageTeacherSummaryLesson},
    {"teacherLessonStart", kPageTeacherLessonStart},
    {"teacherLessonSince", kPageTeacherLessonSince},
    {"teacherProblem", kPageTeacherProblem},
    {"teacherAnswer", kPageTeacherAnswer},
    {"teacherRecent", kPageTeacherRecent},
    {"teacherTermsOpen", kPageTeacherTermsOpen},
    {"teacherTermsClose", kPageTeacherTermsClose},
    {"teacherAnswered", kPageTeacherAnswered},
    {"teacherSortNow", kPageTeacherSortNow},
    {"teacherRemove", kPageTeacherRemove},
    {"termX2", kSquareCoefficient},
    {"termX", kXCoefficient},
    {"termConstant", kConstantTerm},
    {"listSeparator", kListSeparator},
    {"teacherSummaryAnswers", kPageTeacherSummaryAnswers},
    {"teacherSummaryNone", kPageTeacherSummaryNone},
    {"teacherSay", kPageTeacherSay},
    {"teacherSaySend", kPageTeacherSaySend},
    {"teacherSent", kPageTeacherSent},
    {"teacherSayRefused", kPageTeacherSayRefused},
    {"teacherWatchClose", kPageTeacherWatchClose},
    {"teacherWatching", kPageTeacherWatching},
    {"teacherWatchGone", kPageTeacherWatchGone},
    {"teacherForbidden", kPageTeacherForbidden},
    {"teacherConnecting", kPageTeacherConnecting},
    {"teacherPlainHttp", kPageTeacherPlainHttp},
    {"teacherRecordsToday", kPageTeacherRecordsToday},
    {"teacherRecordsAll", kPageTeacherRecordsAll},
    {"teacherRecordsNone", kPageTeacherRecordsNone},
    {"teacherRecordsFailed", kPageTeacherRecordsFailed},
    {"teacherMap", kPageTeacherMap},
    {"teacherMapCaption", kPageTeacherMapCaption},
    {"teacherMapPupil", kPageTeacherMapPupil},
    {"teacherMapTotal", kPageTeacherMapTotal},
    {"teacherMapNone", kPageTeacherMapNone},
    {"teacherMapMarked", kPageTeacherMapMarked},
    {"teacherMapMark", kPageTeacherMapMark},
    {"teacherMapAnswersOf", kPageTeacherMapAnswersOf},
    {"teacherMapTime", kPageTeacherMapTime},
    {"teacherMapProblem", kPageTeacherMapProblem},
    {"teacherMapAnswer", kPageTeacherMapAnswer},
    {"teacherMapWrongParts", kPageTeacherMapWrongParts},
    {"teacherMapNoAnswers", kPageTeacherMapNoAnswers},
    {"teacherMapTaskOnly", kPageTeacherMapTaskOnly},
    {"teacherJoin", kPageTeacherJoin},
    {"teacherJoinLarge", kPageTeacherJoinLarge},
    {"teacherJoinQr", kPageTeacherJoinQr},
    {"teacherJoinOther", kPageTeacherJoinOther},
    {"teacherJoinNoQr", kPageTeacherJoinNoQr},
    {"teacherClassTitle", kPageTeacherClassTitle},
    {"teacherClassTitleExample", kPageTeacherClassTitleExample},
    {"teacherClassTitleSet", kPageTeacherClassTitleSet},
    {"teacherClassTitleRefused", kPageTeacherClassTitleRefused},
    {"squareCoefficient", kSquareCoefficient},
    {"xCoefficient", kXCoefficient},
    {"constantTerm", kConstantTerm},
    {"listSeparator", kListSeparator},
    {"teacherRecordBehind", kPageTeacherRecordBehind},
    {"historyTitle", kPageHistoryTitle},
    {"historyDays", kPageHistoryDays},
    {"historyDays28", kPageHistoryDays28},
    {"historyDays91", kPageHistoryDays91},
    {"historyDays366", kPageHistoryDays366},
    {"historyShow", kPageHistoryShow},
    {"historyLoading", kPageHistoryLoading},
    {"historyNone", kPageHistoryNone},
    {"historyClassByDay", kPageHistoryClassByDay},
    {"historyClassByWeek", kPageHistoryClassByWeek},
    {"historyDrills", kPageHistoryDrills},
    {"historyMistakes", kPageHistoryMistakes},
    {"historyNoMistakes", kPageHistoryNoMistakes},
    {"historyPupils", kPageHistoryPupils},
    {"historyDay", kPageHistoryDay},
    {"historyWeek", kPageHistoryWeek},
    {"historyWeekFrom", kPageHistoryWeekFrom},
    {"historyAnswers", kPageHistoryAnswers},
    {"historyRight", kPageHistoryRight},
    {"historyRate", kPageHistoryRate},
    {"historyMinutes", kPageHistoryMinutes},
    {"historyTopLevel", kPageHistoryTopLevel},
    {"historyHome", kPageHistoryHome},
    {"historyHomeShort", kPageHistoryHomeShort},
    {"historyPatterns", kPageHistoryPatterns},
    {"historyAsTable", kPageHistoryAsTable},
    {"historyAsChart", kPageHistoryAsChart},
    {"historyPupilWeeks", kPageHistoryPupilWeeks},
    {"historyPupilDays", kPageHistoryPupilDays},
    {"historyMinutesNote", kPageHistoryMinutesNote},
    {"teacherList", kPageTeacherList},
    {"teacherListOnly", kPageTeacherListOnly},
    {"teacherListNumber", kPageTeacherListNumber},
    {"teacherListName", kPageTeacherListName},
    {"teacherListCode", kPageTeacherListCode},
    {"teacherListActions", kPageTeacherListActions},
    {"teacherListAdd", kPageTeacherListAdd},
    {"teacherListImport", kPageTeacherListImport},
    {"teacherListNone", kPageTeacherListNone},
    {"teacherCsvNumberHeads", kPageTeacherCsvNumberHeads},
    {"teacherCsvNameHeads", kPageTeacherCsvNameHeads},
    {"teacherListRead", kPageTeacherListRead},
    {"teacherListUnreadable", kPageTeacherListUnreadable},
    {"teacherListRefused", kPageTeacherListRefused},
    {"teacherListNotKept", kPageTeacherListNotKept},
    {"teacherListShowCodes", kPageTeacherListShowCodes},
    {"teacherListCodeHidden", kPageTeacherListCodeHidden},
    {"teacherListRenew", kPageTeacherListRenew},
    {"teacherListRemove", kPageTeacherListRemove},
    {"teacherListRemoveAsk", kPageTeacherListRemoveAsk},
    {"teacherCardsAddress", kPageTeacherCardsAddress},
    {"teacherCardsPrint", kPageTeacherCardsPrint},
    {"teacherCardsLoopback", kPageTeacherCardsLoopback},
    {"teacherCardCode", kPageTeacherCardCode},
    {"teacherCardHow", kPageTeacherCardHow},
    {"teacherTask", kPageTeacherTask},
    {"teacherTaskDrill", kPageTeacherTaskDrill},
    {"teacherTaskRight", kPageTeacherTaskRight},
    {"teacherTaskSet", kPageTeacherTaskSet},
    {"teacherTaskClear", kPageTeacherTaskClear},
    {"teacherTaskNone", kPageTeacherTaskNone},
    {"teacherHints", kPageTeacherHints},
    {"teacherHintsShown", kPageTeacherHintsShown},
    {"teacherTimes", kPageTeacherTimes},
    {"teacherSayOne", kPageTeacherSayOne},
    {"outOf", kReportOutOf},
    {"level", kLevel},
    {"questionBefore", kQuestionBefore},
    {"questionAfter", kQuestionAfter},
};

}  // namespace texts
