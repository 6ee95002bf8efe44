// What the program says to whoever runs it rather than to a pupil: a
// teacher at a terminal, an administrator reading the service's journal.
// --help, the errors, the server's lines. One table per language, with
// every key in each; {1}, {2}... stand for what a text is about, in the
// order the language puts them. runtime/messages.h picks the table by the
// locale and fills the text in.
#pragma once

namespace texts {

// Names each message of the console by a key and keeps its wording in two tables, one Japanese and
// one English, so code that has something to say passes a key and the values for {1}, {2} and so
// on. A number means the same value in both languages even where the languages place it
// differently, so a caller fills a text without knowing which one is in use. Some texts are whole
// lines that begin with "solnika: "; others are fragments that go into a placeholder of another
// text, and these carry neither the program's name nor a line end. A new key needs a place here
// before the last enumerator and an entry in both tables.
enum class Say {
  // The one text that ends with its own line feed; the others leave the line end to whoever prints
  // them. Its {1} is the path of the service's settings file, named in the passage on --settings.
  kUsage,
  // The command line.
  kSeeHelp,
  // From here to the --teacher-url options the texts have no "solnika: " in front. They fit into
  // {1} of kSeeHelp, which adds the name and the hint: '--x' gives "solnika: unknown argument
  // '--x' (see solnika --help)".
  kUnknownArgument,
  // {1} is the argument as it was typed, quoted so that an empty or odd value still shows where it
  // begins and ends.
  kServeTakesAddress,
  // Only the upper bound is a placeholder; the lower bound 1 is written out in both languages.
  kThreadsTakeANumber,
  // {1} is the option's own name, not the file's, so one text can serve several options.
  kTakesAFileName,
  kAllowHostTakesAName,
  // {1} is the option's name, {2} the least and {3} the greatest value it takes. The bounds come
  // from the caller, so a changed limit needs no new wording here.
  kLimitTakesANumber,
  kLimitsOnlyWithServe,
  kRecordsOnlyWithServe,
  kReportGoesAlone,
  kPracticeTakesAFolder,
  kPracticeGoesAlone,
  // The code becomes a part of the path /c/CODE/, and letters, digits, '_' and '-' stand in a URL
  // path without escaping. The length of 1 to 32 is written into both texts and has to be kept in
  // step with the check.
  kClassTakesACode,
  kTeacherUrlGoesAlone,
  kTeacherUrlOptionsOnlyWith,
  // A whole line with the program's name already in it, so putting it into kSeeHelp would print
  // the name twice. {1} is the folder and {2} the reason.
  kCannotMakeFolder,
  // Unlike kCannotMakeFolder this has no place for a reason; a second value would have nowhere to
  // go.
  kCannotWriteFile,
  // Both standard input and standard output have to be terminals: a full-screen program reads keys
  // from one and draws on the other, so redirecting either is enough to bring this up.
  kNeedsATerminal,
  // The terminal.
  kTerminalInUse,
  // From kTerminalInUse to kNoPipe the texts are bare reasons without the program's name; whoever
  // prints one has to put the name in front.
  kTermNotSet,
  // For a terminal type that is known but has no way to move the cursor, without which a screen
  // cannot be drawn in place. {1} is the value of TERM.
  kTermCannotPlaceCursor,
  // The wider case: it names two possible causes, an unknown type or one without cursor
  // addressing, for when the two cannot be told apart.
  kTermUnusable,
  kNoPipe,
  // The server's start, its lines while it serves, its stop.
  kFewFiles,
  // {1} is the address asked for and {2} the reason, such as a port that is already taken.
  kCannotListen,
  // {1} has to be something a browser can open, as the text tells the reader to open it.
  kServing,
  // For a server listening on every network while none is up. kEveryNetworkPupilsOpen is the
  // counterpart when there are addresses to show.
  kEveryNetworkNoneUp,
  // admin_texts.h has a constant of this name in the same namespace; the two do not clash because
  // this enum is scoped. The forms differ too: those texts use %s and end with a line feed, these
  // use {1} and do not, so they cannot be swapped without changing the code that prints them.
  kNoAddressOfItsOwn,
  // solnika --teacher-url.
  kTeacherAddresses,
  // {1} is the key file. The remedy in the text is to start the service, since it is the service
  // that makes the key and not --teacher-url.
  kNoKeyYet,
  // The text around {1} has no verb, so {1} has to tell by itself what went wrong, as a filled
  // kKeyFile does; a bare path would leave the line without a statement.
  kKeyNotReadable,
  // {1} is the settings file and {2} what is wrong in it.
  kBadSettings,
  // Indented by two spaces and without the program's name, so that it reads as an entry in the
  // list under the heading kTeacherAddresses, in place of an address.
  kNoMachineAddress,
  // A heading that ends with a colon: the addresses are no part of the text and have to follow it.
  kEveryNetworkPupilsOpen,
  // Also a heading; {1} is the address that the code below it holds, so that a reader can tell
  // several codes apart.
  kAsQrCode,
  kKeepingAnswers,
  // Says nothing about a key, so {1} has to be complete as it is given. The next two texts are for
  // when the key must not stand in the line.
  kTeacherAddress,
  // {1} is the address without its key and {2} the file that holds it. The key goes after '#', and
  // a browser does not send that part of an address to the server in its request.
  kTeacherKeyInFile,
  // Here {1} is again an address without the key, but there is no file to point to, so the text
  // names the option that would keep one.
  kTeacherKeyOnTerminalOnly,
  kHowToStop,
  kStoppingAtOnce,
  // {1} is the number of sessions still open. kStoppingAtOnce has no number, as it tells of a stop
  // that does not wait.
  kStopping,
  kStopped,
  // Refusals: the first of a kind from an address, then how many more came.
  kRefusedHost,
  // {1} is the address the request came from and {2} the site whose page opened the WebSocket. 403
  // is an HTTP status: the handshake is refused before there is a connection.
  kRefusedOrigin,
  // 4403 is no HTTP status but a WebSocket close code, from the range 4000 to 4999 left to
  // applications.
  kRefusedTeacherKey,
  // {2} is the limit in force, shown with its option so that the administrator knows which setting
  // to raise.
  kRefusedFull,
  // {2} is one of the three kRule texts, filled in first. With 40 for its own {1},
  // kRuleTooManyEvents becomes "over --max-events 40 events a second", and the line reads
  // "solnika: ended a tab of {1} (over --max-events 40 events a second)".
  kEndedForRule,
  kRuleTooManyEvents,
  // {1} is the limit in bytes and not the size of the message that broke it.
  kRuleTooLarge,
  kRuleNotProtocol,
  // {2} is one of the kKind texts, {3} how many more were refused and {4} the seconds they came
  // in. English puts {3} before {2}: 12 refusals in 60 seconds read "12 more of the same (403,
  // another site) in 60 seconds".
  kRefusedAgain,
  // A sum over other addresses, so it names neither an address nor a kind; {1} is the count here,
  // where in kRefusedAgain it is the address.
  kRefusedOthers,
  // The five kKind texts are short names for the refusals above, one for each of kRefusedHost,
  // kRefusedOrigin, kRefusedTeacherKey, kRefusedFull and kEndedForRule. A new refusal that is to
  // be counted needs one as well.
  kKindHost,
  kKindOrigin,
  kKindTeacherKey,
  kKindFull,
  // Covers the three rules together: the count of repeats does not tell which rule ended the tabs.
  kKindEnded,
  // The teacher's key file.
  kKeyFile,
  // This and the six after it are endings for {2} of kKeyFile. Here {1} is the system's reason and
  // not the file, which kKeyFile names: "Permission denied" in kKeyCannotOpen gives "cannot open
  // it: Permission denied", and that goes after the path. The inner text has to be filled on its
  // own, as both use {1}.
  kKeyCannotCreate,
  kKeyCannotWrite,
  kKeyCannotOpen,
  kKeyCannotRead,
  kKeyNotAFile,
  // Mode 600 leaves reading and writing to the owner and takes both from group and others, which
  // is what the text asks for.
  kKeyOthersMayRead,
  // 32 hex digits are 128 bits. The form is written out in both languages, so a change of the
  // key's length or letters has to reach both.
  kKeyNoKey,
  // The record.
  kRecordCannotWrite,
  // {1} is the number of writes that wait and {2} the record. The wait has a limit: what comes
  // after these is dropped, and kRecordWritingAgainSomeLost can later tell how much.
  kRecordWritesWait,
  // Mind the order: {1} is the record and {2} the count, the reverse of kRecordWritesWait and
  // kRecordAnswersNotWritten.
  kRecordWritingAgain,
  // The same with {3} for the answers that were dropped; for a count of zero kRecordWritingAgain
  // says it without the last part.
  kRecordWritingAgainSomeLost,
  kRecordAnswersNotWritten,
  // This and the next six are noun phrases for {1} of kRecordCannotWrite, as are
  // kRecordRemovePupil and kRecordRemoveOld. The English ones bring their own article where they
  // need it: "cannot write a session to the record". Japanese names the record {2} first and then
  // {1}, which is why the phrases have no particle of their own.
  kRecordSession,
  kRecordName,
  kRecordExpansion,
  kRecordSessionEnd,
  kRecordClassList,
  kRecordPractice,
  kRecordDrillState,
  // {1} counts drills whose state outlived a restart of the server; they wait for the pupils'
  // pages to connect again.
  kDrillsTakenUp,
  // {1} is what could not be loaded, not the record. Only the resuming of drills is affected by
  // the wording; it does not say that answers are lost.
  kCannotHashKeys,
  kRecordNotADatabase,
  // For a file that SQLite can read but that holds another program's tables; kRecordNotADatabase
  // is for one that is no database at all.
  kRecordOtherTables,
  // {2} is the version found in the file and {3} the one this program reads; swapped, the line
  // would send the reader after the wrong one.
  kRecordOtherVersion,
  kRecordLocked,
  kRecordEmpty,
  // Names another server as the holder, while kRecordLocked is for a lock whose holder is only
  // known to be some other program.
  kRecordInUse,
  // From here to kCannotReadTwice {1} is the path and {2}, where there is one, the reason. The
  // kKey texts of like names have the reason in {1}, so the two sets take different arguments.
  kNotARegularFile,
  kCannotOpen,
  kCannotCreate,
  kCannotLock,
  kCannotRead,
  // In WAL mode SQLite lets others read the database while one connection writes, which a report
  // or a copy made beside a running server relies on.
  kCannotKeepWal,
  kCannotSetUp,
  kCannotWriteTo,
  // About a second connection to the same file, as is kCannotReadTwice: the first one opened, so
  // the path itself is not what is wrong.
  kCannotOpenTwice,
  kCannotReadTwice,
  // The only {1} is the reason; the record is not named. A checkpoint moves what has gathered in
  // the WAL file back into the database file.
  kCannotStartCheckpointer,
  // {2} is the first name tried for the copy. The names after it were taken too, so no existing
  // file was given up for the copy.
  kCopyNamesTaken,
  kCannotCopy,
  // A record in PostgreSQL; keeping and removing.
  kRecordConnectionString,
  // Has no placeholder, since an echo of the string could put a password on the screen or in the
  // journal. A caller should not add the string to the line either.
  kRecordConnectionStringUnreadable,
  // {1} names the database; the caution about passwords in kRecordConnectionStringUnreadable holds
  // for what is put here too.
  kRecordUnreachable,
  // The record's tables are named sessions and expansions, so a database that has others by those
  // names cannot take it. The names stand in both texts and have to follow the tables.
  kRecordPostgresOtherTables,
  kRecordRemovePupil,
  kRecordRemoveOld,
  // 36500 days are 100 years of 365 days. Both bounds are part of the wording, unlike those of
  // kLimitTakesANumber, so a change of the range means editing both languages.
  kKeepDaysTakesANumber,
  kKeepDaysOnlyWithRecords,
  // Kept apart from kTakesAFileName because the file meant is the copy and not the record, which
  // --records names.
  kBackupTakesAFileName,
  kBackupGoesWithRecords,
  // A record in PostgreSQL has no file to copy, so the text sends the reader to that database's
  // own tool.
  kBackupOnlyOfAFile,
  // {1} is the record and {2} the copy, the same order as in kCannotCopy.
  kBackupMade,
  // A bare reason without the program's name or a placeholder, fit to stand where another text has
  // a place for one.
  kRecordWritesWaitFirst,
  // Enumerators count from zero, so this equals the number of texts as long as it stays last and
  // none is given a value. It has no entry in the tables.
  kCount  // not a text: how many there are
};

// Carries the key beside its text, so an entry can be checked against the enumerator it is for
// instead of being trusted by its place.
struct SayText {
  Say key;
  // Points at a string literal, which lives as long as the program; nothing has to free it. It is
  // UTF-8 and still holds its placeholders.
  const char* text;
};

// The entries stand in the order of the enumerators, from kUsage to kRecordWritesWaitFirst, so the
// place of an entry equals the value of its key. Keep that when adding one. Adjacent literals are
// joined without a space or a line feed between them, so a long text broken over source lines
// needs its own.
inline constexpr SayText kSayJapanese[] = {
    {Say::kUsage,
     "使い方: solnika [--mute] [--marks] [--contrast]\n"
     "        solnika --serve [アドレス:ポート] [--mute] [--records ファイル] [制限]\n"
     "        solnika --report ファイル\n"
     "        solnika --records ファイル --backup 写し\n"
     "        solnika --teacher-url [--class コード] [--settings ファイル]\n"
     "        solnika --export-practice フォルダー\n"
     "        solnika --help | --version\n"
     "二次式の因数分解を練習する、端末の全画面のドリルです。\n"
     "\n"
     "  --mute     音も端末のベルも出さない（ドリルはそのまま）\n"
     "  --marks    検算の違う係数に、色のほか下線も引く\n"
     "             （色のない端末とブラウザーでは、いつも引きます）\n"
     "  --contrast コントラストの高い色：暗い地にすべて明るい文字\n"
     "             （プロジェクター向け。ブラウザーのページには切り替えがあります）\n"
     "  --serve    端末ではなくブラウザーにドリルを出す（タブごとに一つのドリル）。\n"
     "             アドレスがなければ 127.0.0.1:8080 で待ち受けます\n"
     "             （0.0.0.0:8080 なら、このマシンのどのネットワークからも届きます）\n"
     "  --records ファイル\n"
     "             --serve と一緒に：生徒の「展開」をすべてと、セッションの始まり\n"
     "             と終わりを SQLite のデータベースに残す（持ち主だけが読める\n"
     "             ファイルにします）。付けなければ何も残りません。ファイルの代わりに\n"
     "             postgresql://… か libpq の接続文字列（host=… dbname=…）なら\n"
     "             PostgreSQL に残します（いくつものサーバーで一つの記録）\n"
     "  --keep-days 日数\n"
     "             --records と一緒に：その日数より古い記録を消す（起動時と\n"
     "             1 時間ごと）。付けなければ消しません\n"
     "  --report ファイル\n"
     "             記録ファイルを生徒ごとにまとめて表示し、終わる\n"
     "  --backup 写し\n"
     "             --records ファイル の一貫した写しを作って終わる（サーバーが\n"
     "             書いている最中でもよい。持ち主だけが読めるファイルにします）\n"
     "  --teacher-url\n"
     "             サービス solnika-serve の先生の画面のアドレスを、鍵ファイルの鍵を\n"
     "             付けて表示する（そのファイルを読める人のために）。--class コード で\n"
     "             クラス /c/コード/ の画面、--settings ファイル でサービスのもの\n"
     "             （{1}）とは別の設定を使います\n"
     "  --export-practice フォルダー\n"
     "             練習のページ（ブラウザーの中だけで動くドリル。オフラインでも\n"
     "             動きます。--serve では /practice/ にあります）をフォルダーに\n"
     "             書き出して終わる。どのウェブサーバーからでも出せます\n"
     "  --help     この説明を表示して終わる\n"
     "  --version  版を表示して終わる\n"
     "\n"
     "--serve の制限（[ ] 内は既定値）:\n"
     "  --max-sessions 数           同時に開けるタブ [200]\n"
     "  --max-message バイト        ページから届くメッセージ一つの大きさ [4096]\n"
     "  --max-events 数             タブごとの 1 秒あたりのイベント（その倍までの\n"
     "                              まとまりは可）[40]\n"
     "  --idle-timeout 秒           何もされないタブを終わらせるまで [1800]\n"
     "  --resume-timeout 秒         切れたタブのドリルが再接続を待つ時間 [600]\n"
     "  --handshake-timeout 秒      リクエストと WebSocket の開始を待つ時間 [10]\n"
     "  --threads 数                タブを受け持つスレッド [コアごとに一つ、最大 16]\n"
     "  --allow-host 名前           ページが使ってよい、このサーバーの名前\n"
     "                              （アドレス、localhost、マシン名のほかに。\n"
     "                              プロキシの名前など）。何度でも付けられます\n"
     "  --teacher-key-file ファイル 先生の画面の鍵をファイルに保つ（なければ、持ち主\n"
     "                              だけが読めるファイルを作ります）。付けなければ、\n"
     "                              起動のたびに新しい鍵です\n"
     "\n"
     "キー:\n"
     "  Tab、Shift-Tab  次の（前の）入力欄かボタンへ\n"
     "  Alt+文字        その文字に下線のあるボタンを押す（ボタンにフォーカスが\n"
     "                  あれば文字だけでも押せます。「終了」だけは押せません）\n"
     "  Enter、Space    フォーカスのあるボタンを押す。入力欄では Enter で数を整える\n"
     "  マウス          クリックでボタンを押す、入力欄に入る\n"
     "  Ctrl+L          画面全体を描き直す\n"
     "  Alt+X           プログラムを終わる（終了）。Ctrl+C や端末を閉じても終わる\n"
     "\n"
     "音は SDL2 で鳴らします（ドライバーは SDL_AUDIODRIVER で選べます）。音の出る\n"
     "装置がなければ、代わりに端末のベルが鳴ります。\n"},
    {Say::kSeeHelp, "solnika: {1}（solnika --help を見てください）"},
    {Say::kUnknownArgument, "知らない引数です: '{1}'"},
    {Say::kServeTakesAddress, "--serve にはポートか IP:ポートを付けます（'{1}' は使えません）"},
    {Say::kThreadsTakeANumber, "--threads には 1 から {1} までの整数を付けます"},
    {Say::kTakesAFileName, "{1} にはファイル名を付けます"},
    {Say::kAllowHostTakesAName, "--allow-host にはホスト名かアドレスを、ポートなしで付けます"},
    {Say::kLimitTakesANumber, "{1} には {2} から {3} までの数を付けます"},
    {Say::kLimitsOnlyWithServe, "制限のオプションは --serve と一緒にだけ使えます"},
    {Say::kRecordsOnlyWithServe, "--records は --serve と一緒にだけ使えます"},
    {Say::kReportGoesAlone, "--report はほかのオプションと一緒には使えません"},
    {Say::kPracticeTakesAFolder, "--export-practice にはフォルダーを付けます"},
    {Say::kPracticeGoesAlone, "--export-practice はほかのオプションと一緒には使えません"},
    {Say::kClassTakesACode, "--class には、英字、数字、'_'、'-' で 1 から 32 文字のクラスのコードを付けます"},
    {Say::kTeacherUrlGoesAlone, "--teacher-url は単独か、--class と --settings と一緒にだけ使えます"},
    {Say::kTeacherUrlOptionsOnlyWith, "--class と --settings は --teacher-url と一緒にだけ使えます"},
    {Say::kCannotMakeFolder, "solnika: {1} を作れません: {2}"},
    {Say::kCannotWriteFile, "solnika: {1} を書けません"},
    {Say::kNeedsATerminal, "solnika: 標準入力と標準出力が端末のときだけ動きます"},
    {Say::kTerminalInUse, "端末はもう使われています"},
    {Say::kTermNotSet, "TERM が設定されていないので、端末を動かせません"},
    {Say::kTermCannotPlaceCursor, "端末の種類 '{1}' はカーソルを動かせません。全画面を出せる端末が必要です"},
    {Say::kTermUnusable, "端末の種類 '{1}' は使えません（terminfo にないか、カーソルを動かせません）"},
    {Say::kNoPipe, "パイプを作れません"},
    {Say::kFewFiles,
     "solnika: 注意: 同時に開けるファイルが {1} 個で、--max-sessions {2} に要る数（{3}）より"
     "少なくなっています。上限を上げてください（ulimit -Hn、LimitNOFILE=）"},
    {Say::kCannotListen, "solnika: {1} で待ち受けられません: {2}"},
    {Say::kServing, "solnika: ドリルを配信しています。ブラウザーで {1} を開いてください"},
    {Say::kEveryNetworkNoneUp,
     "solnika: このマシンのどのネットワークからも届きますが、いまつながっているネットワークがありません"},
    {Say::kNoAddressOfItsOwn,
     "solnika: 警告: このマシンのアドレスが一つも見つかりません（ネットワークが一つも上がっていないか、"
     "サンドボックスが netlink を禁じています）。生徒がこのマシンのアドレスで開くと 421 で断られます。"
     "生徒が開くアドレスか名前を --allow-host で指定してください。"},
    {Say::kTeacherAddresses, "先生の画面（鍵は {1} にあります）："},
    {Say::kNoKeyYet,
     "solnika: {1} にはまだ鍵がありません。サービスが初めて起動したときに作ります"
     "（systemctl start solnika-serve）"},
    {Say::kKeyNotReadable, "solnika: {1}（鍵ファイルは持ち主と root だけが読めます）"},
    {Say::kBadSettings, "solnika: {1} の設定が読めません: {2}"},
    {Say::kNoMachineAddress,
     "  （このマシンのアドレスが一つも見つかりません。ネットワークが上がっているか確かめてください）"},
    {Say::kEveryNetworkPupilsOpen,
     "solnika: このマシンのどのネットワークからも届きます。生徒が開くアドレス:"},
    {Say::kAsQrCode, "solnika: {1} の QR コード:"},
    {Say::kKeepingAnswers, "solnika: 解答をすべて {1} に記録します"},
    {Say::kTeacherAddress, "solnika: 先生の画面: {1}"},
    {Say::kTeacherKeyInFile,
     "solnika: 先生の画面: {1} のあとに「#」と鍵を付けて開きます。鍵は {2} "
     "にあり、そのファイルを読める人（root）は "
     "solnika --teacher-url で先生の画面のアドレスを鍵つきで表示できます"},
    {Say::kTeacherKeyOnTerminalOnly,
     "solnika: 先生の画面: {1}（鍵は端末でだけ表示します。--teacher-key-file ファイル で鍵を保てます）"},
    {Say::kHowToStop, "solnika: Ctrl+C か SIGTERM で止まります"},
    {Say::kStoppingAtOnce, "solnika: すぐに止めます"},
    {Say::kStopping, "solnika: 止めています（{1} 個のセッションを閉じます）"},
    {Say::kStopped, "solnika: 止まりました"},
    {Say::kRefusedHost,
     "solnika: {1} からの要求を断りました（421、このサーバーの名前でないホスト名 '{2}'）。"
     "正しい名前なら --allow-host で加えてください"},
    {Say::kRefusedOrigin, "solnika: {1} からの WebSocket を断りました（403、ほかのサイトのページ '{2}'）"},
    {Say::kRefusedTeacherKey, "solnika: {1} からの先生の画面を断りました（4403、鍵が違います）"},
    {Say::kRefusedFull, "solnika: {1} からのタブを断りました（満員、--max-sessions {2}）"},
    {Say::kEndedForRule, "solnika: {1} のタブを終わらせました（{2}）"},
    {Say::kRuleTooManyEvents, "1 秒に --max-events {1} を超えるイベント"},
    {Say::kRuleTooLarge, "--max-message {1} バイトを超えるメッセージ"},
    {Say::kRuleNotProtocol, "ページのプロトコルにないもの"},
    {Say::kRefusedAgain, "solnika: {1}: 同じ理由（{2}）で、さらに {3} 回断りました（{4} 秒の間）"},
    {Say::kRefusedOthers, "solnika: ほかのアドレスから、さらに {1} 回断りました（{2} 秒の間）"},
    {Say::kKindHost, "421、ホスト名"},
    {Say::kKindOrigin, "403、ほかのサイト"},
    {Say::kKindTeacherKey, "4403、先生の鍵"},
    {Say::kKindFull, "満員"},
    {Say::kKindEnded, "規則で終わらせたタブ"},
    {Say::kKeyFile, "先生の鍵のファイル {1}: {2}"},
    {Say::kKeyCannotCreate, "作れません: {1}"},
    {Say::kKeyCannotWrite, "書けません: {1}"},
    {Say::kKeyCannotOpen, "開けません: {1}"},
    {Say::kKeyCannotRead, "読めません: {1}"},
    {Say::kKeyNotAFile, "普通のファイルではありません"},
    {Say::kKeyOthersMayRead, "グループかほかの人が読めるか書けます（chmod 600 してください）"},
    {Say::kKeyNoKey, "鍵（16 進数の小文字 32 字）が入っていません"},
    {Say::kRecordCannotWrite,
     "solnika: 記録 {2} に{1}を書けません: "
     "{3}。ドリルは続きます。書けなかった分は、書けるようになってから書きます"},
    {Say::kRecordWritesWait, "solnika: 記録 {2} に書くのを {1} 件が待っています。このあとの分は残りません"},
    {Say::kRecordWritingAgain, "solnika: 記録 {1} にまた書けます: 待っていた答え {2} 件を書きました"},
    {Say::kRecordWritingAgainSomeLost,
     "solnika: 記録 {1} にまた書けます: 待っていた答え {2} 件を書きました。{3} 件は残りませんでした"},
    {Say::kRecordAnswersNotWritten, "solnika: 答え {1} 件を記録 {2} に書けませんでした"},
    {Say::kRecordSession, "セッション"},
    {Say::kRecordName, "生徒の名前"},
    {Say::kRecordExpansion, "「展開」"},
    {Say::kRecordSessionEnd, "セッションの終わり"},
    {Say::kRecordClassList, "クラスの名簿の変更"},
    {Say::kRecordPractice, "家での練習の答え"},
    {Say::kRecordDrillState, "再開を待つ練習の状態"},
    {Say::kDrillsTakenUp, "前の起動で残った練習 {1} 件が、生徒のページの再接続を待っています"},
    {Say::kCannotHashKeys, "{1} を読み込めないため、練習の状態を記録に残せません"},
    {Say::kRecordNotADatabase, "{1} は solnika の記録ではありません（SQLite のデータベースではありません）"},
    {Say::kRecordOtherTables, "{1} は solnika の記録ではありません（ほかの表の SQLite のデータベースです）"},
    {Say::kRecordOtherVersion, "{1} は版 {2} の solnika の記録です。この solnika が読めるのは版 {3} です"},
    {Say::kRecordLocked, "{1} はほかのプログラムがロックしています"},
    {Say::kRecordEmpty, "{1} にはまだ記録がありません"},
    {Say::kRecordInUse, "{1} はほかの solnika --serve が使っています"},
    {Say::kNotARegularFile, "{1} は普通のファイルではありません"},
    {Say::kCannotOpen, "{1} を開けません: {2}"},
    {Say::kCannotCreate, "{1} を作れません: {2}"},
    {Say::kCannotLock, "{1} をロックできません: {2}"},
    {Say::kCannotRead, "{1} を読めません: {2}"},
    {Say::kCannotKeepWal, "{1} を WAL モードにできません: {2}"},
    {Say::kCannotSetUp, "{1} を用意できません: {2}"},
    {Say::kCannotWriteTo, "{1} に書けません: {2}"},
    {Say::kCannotOpenTwice, "{1} をもう一つ開けません: {2}"},
    {Say::kCannotReadTwice, "{1} をもう一つの接続で読めません: {2}"},
    {Say::kCannotStartCheckpointer, "記録を書き戻すスレッドを始められません: {1}"},
    {Say::kCopyNamesTaken, "{1} の写しを作れません: {2} とそのあとの名前がすべて使われています"},
    {Say::kCannotCopy, "{1} を {2} に写せません: {3}"},
    {Say::kRecordConnectionString, "PostgreSQL のデータベース"},
    {Say::kRecordConnectionStringUnreadable,
     "--records の接続文字列を読めません（パスワードが入っているかもしれないので、ここには出しません）"},
    {Say::kRecordUnreachable, "データベース {1} に接続できません: {2}"},
    {Say::kRecordPostgresOtherTables,
     "{1} は solnika の記録ではありません（sessions か expansions という名前のほかの表があります）"},
    {Say::kRecordRemovePupil, "生徒の記録の削除"},
    {Say::kRecordRemoveOld, "古い記録の削除"},
    {Say::kKeepDaysTakesANumber, "--keep-days には 1 から 36500 までの日数を付けます"},
    {Say::kKeepDaysOnlyWithRecords, "--keep-days は --serve --records と一緒にだけ使えます"},
    {Say::kBackupTakesAFileName, "--backup には写しのファイル名を付けます"},
    {Say::kBackupGoesWithRecords, "--backup は --records ファイル と一緒にだけ使えます"},
    {Say::kBackupOnlyOfAFile,
     "--backup が写すのは SQLite の記録ファイルだけです（PostgreSQL の記録は pg_dump で写します）"},
    {Say::kBackupMade, "solnika: 記録 {1} を {2} に写しました（持ち主だけが読めます）"},
    {Say::kRecordWritesWaitFirst, "先に書く解答が待っています"},
};

// Has the same keys in the same order as the Japanese table, and the same placeholders in each
// text. A number may stand elsewhere in the sentence but must keep its meaning, as callers pass
// one list of values for both. Some Japanese stays in it, 展開 and 終了, because those are the words
// on the drill's buttons.
inline constexpr SayText kSayEnglish[] = {
    {Say::kUsage,
     "usage: solnika [--mute] [--marks] [--contrast]\n"
     "       solnika --serve [ADDRESS:PORT] [--mute] [--records FILE] [LIMITS]\n"
     "       solnika --report FILE\n"
     "       solnika --records FILE --backup COPY\n"
     "       solnika --teacher-url [--class CODE] [--settings FILE]\n"
     "       solnika --export-practice DIR\n"
     "       solnika --help | --version\n"
     "A full-screen drill in factorising quadratic expressions, in the terminal.\n"
     "\n"
     "  --mute     no sound and no terminal bell; the drill is otherwise the same\n"
     "  --marks    underline the wrong coefficients of a check, as well as colouring\n"
     "             them (always so on a terminal without colours, and in the browser)\n"
     "  --contrast the high-contrast palette: every text bright on a dark ground\n"
     "             (for a projector); the browser page has a switch for it\n"
     "  --serve    serve the drill to browsers instead, each tab a drill of its\n"
     "             own, at 127.0.0.1:8080 unless an address is given\n"
     "             (0.0.0.0:8080 serves every network this machine is on)\n"
     "  --records FILE\n"
     "             with --serve: keep every 展開 of every pupil and each session's\n"
     "             start and end in the SQLite database FILE, made readable by\n"
     "             its owner only; without it nothing is kept. In place of FILE,\n"
     "             postgresql://... or a libpq connection string (host=... dbname=...)\n"
     "             keeps it in PostgreSQL, where several servers share one record\n"
     "  --keep-days DAYS\n"
     "             with --records: remove what is older than DAYS days, at the\n"
     "             start and every hour; without it nothing is removed\n"
     "  --report FILE\n"
     "             print a summary of the record FILE per pupil and exit\n"
     "  --backup COPY\n"
     "             write a consistent copy of the record --records FILE to COPY,\n"
     "             readable by its owner only, and exit (while a server writes, too)\n"
     "  --teacher-url\n"
     "             print the addresses of the teacher's page of the service\n"
     "             solnika-serve, with the key from its key file (for whoever\n"
     "             may read that file); --class CODE for the class /c/CODE/,\n"
     "             --settings FILE for other settings than the service's\n"
     "             ({1})\n"
     "  --export-practice DIR\n"
     "             write the practice page (the drill running in the browser\n"
     "             itself, offline too; --serve has it at /practice/) into DIR,\n"
     "             for any web server to serve, and exit\n"
     "  --help     print this help and exit\n"
     "  --version  print the version and exit\n"
     "\n"
     "Limits of --serve (defaults in brackets):\n"
     "  --max-sessions N          browser tabs at once [200]\n"
     "  --max-message BYTES       one message from a page [4096]\n"
     "  --max-events N            events a second per tab, bursts of twice that [40]\n"
     "  --idle-timeout SECONDS    a tab left alone this long is ended [1800]\n"
     "  --resume-timeout SECONDS  a dropped tab's drill waits this long for it [600]\n"
     "  --handshake-timeout SECONDS  for a request or a WebSocket handshake [10]\n"
     "  --threads N               threads serving the tabs [one a core, at most 16]\n"
     "  --allow-host NAME         a name of this server that pages may use besides\n"
     "                            its address, localhost and the machine's name\n"
     "                            (a proxy's name, say); repeatable\n"
     "  --teacher-key-file FILE   keep the key of the teacher's page in FILE (made,\n"
     "                            owner-only, when missing) instead of a new one\n"
     "                            at each start\n"
     "\n"
     "Keys:\n"
     "  Tab, Shift-Tab  the next or the previous box or button\n"
     "  Alt+letter      press the button with that letter underlined (a plain\n"
     "                  letter too while a button has the focus, but not for 終了)\n"
     "  Enter, Space    press the focused button; Enter in a box tidies what was typed\n"
     "  mouse           a click presses a button or enters a box\n"
     "  Ctrl+L          paint the whole screen again\n"
     "  Alt+X           end the program (終了); so do Ctrl+C and closing the terminal\n"
     "\n"
     "Sound goes through SDL2, whose SDL_AUDIODRIVER chooses the driver; without\n"
     "a sound device the terminal bell rings instead.\n"},
    {Say::kSeeHelp, "solnika: {1} (see solnika --help)"},
    {Say::kUnknownArgument, "unknown argument '{1}'"},
    {Say::kServeTakesAddress, "--serve takes PORT or IP:PORT, not '{1}'"},
    {Say::kThreadsTakeANumber, "--threads takes a whole number from 1 to {1}"},
    {Say::kTakesAFileName, "{1} takes a file name"},
    {Say::kAllowHostTakesAName, "--allow-host takes a host name or address without a port"},
    {Say::kLimitTakesANumber, "{1} takes a number from {2} to {3}"},
    {Say::kLimitsOnlyWithServe, "the limits go only with --serve"},
    {Say::kRecordsOnlyWithServe, "--records goes only with --serve"},
    {Say::kReportGoesAlone, "--report goes alone"},
    {Say::kPracticeTakesAFolder, "--export-practice takes a folder"},
    {Say::kPracticeGoesAlone, "--export-practice goes alone"},
    {Say::kClassTakesACode, "--class takes a class code of 1 to 32 letters, digits, '_' and '-'"},
    {Say::kTeacherUrlGoesAlone, "--teacher-url goes alone, or with --class and --settings"},
    {Say::kTeacherUrlOptionsOnlyWith, "--class and --settings go only with --teacher-url"},
    {Say::kCannotMakeFolder, "solnika: cannot make {1}: {2}"},
    {Say::kCannotWriteFile, "solnika: cannot write {1}"},
    {Say::kNeedsATerminal, "solnika: needs a terminal on standard input and output"},
    {Say::kTerminalInUse, "the terminal is already in use"},
    {Say::kTermNotSet, "TERM is not set; cannot drive the terminal"},
    {Say::kTermCannotPlaceCursor,
     "terminal type '{1}' cannot place the cursor; a full-screen terminal is needed"},
    {Say::kTermUnusable, "cannot use terminal type '{1}' (unknown to terminfo, or lacks cursor addressing)"},
    {Say::kNoPipe, "cannot create a pipe"},
    {Say::kFewFiles,
     "solnika: warning: only {1} files may be open, fewer than --max-sessions {2} needs ({3}); "
     "raise the hard limit (ulimit -Hn, LimitNOFILE=)"},
    {Say::kCannotListen, "solnika: cannot listen on {1}: {2}"},
    {Say::kServing, "solnika: serving the drill; open {1} in a browser"},
    {Say::kEveryNetworkNoneUp, "solnika: every network of this machine can reach it, but it has none up now"},
    {Say::kNoAddressOfItsOwn,
     "solnika: WARNING: found no address of this machine (no network is up, or a sandbox refuses "
     "netlink): pupils who open it by the machine's address are refused with 421. Name the addresses "
     "or names the pupils open with --allow-host."},
    {Say::kTeacherAddresses, "the teacher's page (its key is in {1}):"},
    {Say::kNoKeyYet,
     "solnika: {1} holds no key yet; the service makes it when it first starts "
     "(systemctl start solnika-serve)"},
    {Say::kKeyNotReadable, "solnika: {1} (only its owner and root may read the key file)"},
    {Say::kBadSettings, "solnika: the settings of {1} do not parse: {2}"},
    {Say::kNoMachineAddress, "  (found no address of this machine: is a network up?)"},
    {Say::kEveryNetworkPupilsOpen, "solnika: every network of this machine can reach it; pupils open:"},
    {Say::kAsQrCode, "solnika: {1} as a QR code:"},
    {Say::kKeepingAnswers, "solnika: keeping every answer in {1}"},
    {Say::kTeacherAddress, "solnika: teacher: {1}"},
    {Say::kTeacherKeyInFile,
     "solnika: teacher: {1} and then # and the key; the key is in {2}, and solnika --teacher-url prints "
     "the teacher's addresses with it for whoever may read that file (root)"},
    {Say::kTeacherKeyOnTerminalOnly,
     "solnika: teacher: {1} (the key is shown only on a terminal; --teacher-key-file FILE keeps one)"},
    {Say::kHowToStop, "solnika: Ctrl+C or SIGTERM stops it"},
    {Say::kStoppingAtOnce, "solnika: stopping at once"},
    {Say::kStopping, "solnika: stopping, closing {1} sessions"},
    {Say::kStopped, "solnika: stopped"},
    {Say::kRefusedHost,
     "solnika: refused a request from {1} (421, host name '{2}' is not this server's); "
     "if it is a right name, add it with --allow-host"},
    {Say::kRefusedOrigin, "solnika: refused a WebSocket from {1} (403, a page of another site, '{2}')"},
    {Say::kRefusedTeacherKey, "solnika: refused the teacher's page from {1} (4403, a wrong key)"},
    {Say::kRefusedFull, "solnika: refused a tab from {1} (full, --max-sessions {2})"},
    {Say::kEndedForRule, "solnika: ended a tab of {1} ({2})"},
    {Say::kRuleTooManyEvents, "over --max-events {1} events a second"},
    {Say::kRuleTooLarge, "a message over --max-message {1} bytes"},
    {Say::kRuleNotProtocol, "what is not the page's protocol"},
    {Say::kRefusedAgain, "solnika: {1}: {3} more of the same ({2}) in {4} seconds"},
    {Say::kRefusedOthers, "solnika: {1} more refusals from other addresses in {2} seconds"},
    {Say::kKindHost, "421, host name"},
    {Say::kKindOrigin, "403, another site"},
    {Say::kKindTeacherKey, "4403, the teacher's key"},
    {Say::kKindFull, "full"},
    {Say::kKindEnded, "tabs ended by a rule"},
    {Say::kKeyFile, "teacher key file {1}: {2}"},
    {Say::kKeyCannotCreate, "cannot create it: {1}"},
    {Say::kKeyCannotWrite, "cannot write it: {1}"},
    {Say::kKeyCannotOpen, "cannot open it: {1}"},
    {Say::kKeyCannotRead, "cannot read it: {1}"},
    {Say::kKeyNotAFile, "not a regular file"},
    {Say::kKeyOthersMayRead, "group or others may read or change it (chmod 600 it)"},
    {Say::kKeyNoKey, "does not hold a key (32 lower-case hex digits)"},
    {Say::kRecordCannotWrite,
     "solnika: cannot write {1} to the record {2}: {3}; the drills go on, and what they give waits to be "
     "written"},
    {Say::kRecordWritesWait,
     "solnika: {1} writes wait for the record {2}; what comes after them is not kept"},
    {Say::kRecordWritingAgain, "solnika: writing to the record {1} again: {2} answers that waited are in it"},
    {Say::kRecordWritingAgainSomeLost,
     "solnika: writing to the record {1} again: {2} answers that waited are in it; {3} were not kept"},
    {Say::kRecordAnswersNotWritten, "solnika: {1} answers could not be written to the record {2}"},
    {Say::kRecordSession, "a session"},
    {Say::kRecordName, "a pupil's name"},
    {Say::kRecordExpansion, "a 展開"},
    {Say::kRecordSessionEnd, "a session's end"},
    {Say::kRecordClassList, "a change of a class list"},
    {Say::kRecordPractice, "answers practised away from the class"},
    {Say::kRecordDrillState, "a drill's state for resuming"},
    {Say::kDrillsTakenUp, "{1} drills kept by the server before this start wait for their pages"},
    {Say::kCannotHashKeys, "the drills' states cannot be kept in the record: {1} cannot be loaded"},
    {Say::kRecordNotADatabase, "{1} is not a solnika record (not an SQLite database)"},
    {Say::kRecordOtherTables, "{1} is not a solnika record (an SQLite database of other tables)"},
    {Say::kRecordOtherVersion, "{1} is a solnika record of version {2}; this solnika reads version {3}"},
    {Say::kRecordLocked, "{1} is locked by another program"},
    {Say::kRecordEmpty, "{1} holds no record yet"},
    {Say::kRecordInUse, "{1} is in use by another solnika --serve"},
    {Say::kNotARegularFile, "{1} is not a regular file"},
    {Say::kCannotOpen, "cannot open {1}: {2}"},
    {Say::kCannotCreate, "cannot create {1}: {2}"},
    {Say::kCannotLock, "cannot lock {1}: {2}"},
    {Say::kCannotRead, "cannot read {1}: {2}"},
    {Say::kCannotKeepWal, "cannot keep {1} in WAL mode: {2}"},
    {Say::kCannotSetUp, "cannot set up {1}: {2}"},
    {Say::kCannotWriteTo, "cannot write to {1}: {2}"},
    {Say::kCannotOpenTwice, "cannot open {1} twice: {2}"},
    {Say::kCannotReadTwice, "cannot read {1} twice: {2}"},
    {Say::kCannotStartCheckpointer, "cannot start the record's checkpointer: {1}"},
    {Say::kCopyNamesTaken, "cannot copy {1}: {2} and its next names are taken"},
    {Say::kCannotCopy, "cannot copy {1} to {2}: {3}"},
    {Say::kRecordConnectionString, "the PostgreSQL database"},
    {Say::kRecordConnectionStringUnreadable,
     "cannot read the connection string of --records (not shown here: it may hold a password)"},
    {Say::kRecordUnreachable, "cannot reach the database {1}: {2}"},
    {Say::kRecordPostgresOtherTables,
     "{1} holds no record of solnika (other tables are named sessions or expansions there)"},
    {Say::kRecordRemovePupil, "the removal of a pupil's rows"},
    {Say::kRecordRemoveOld, "the removal of old rows"},
    {Say::kKeepDaysTakesANumber, "--keep-days takes a number of days from 1 to 36500"},
    {Say::kKeepDaysOnlyWithRecords, "--keep-days goes only with --serve and --records"},
    {Say::kBackupTakesAFileName, "--backup takes the copy's file name"},
    {Say::kBackupGoesWithRecords, "--backup goes only with --records FILE"},
    {Say::kBackupOnlyOfAFile,
     "--backup copies an SQLite record file only (copy a PostgreSQL record with pg_dump)"},
    {Say::kBackupMade, "solnika: copied the record {1} to {2} (readable by its owner only)"},
    {Say::kRecordWritesWaitFirst, "answers wait to be written first"},
};

}  // namespace texts
