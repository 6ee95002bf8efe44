// The texts the administrator of the classroom server reads: what the
// server's log warns of and what `solnika --teacher-url` prints. Each in
// Japanese and in English, for a locale that is not Japanese (the log of a
// service under the C locale reads the English). Data only.
#pragma once

namespace texts {

struct AdminText {
  const char* ja;
  const char* en;
};

// The server on every network (0.0.0.0, [::]) that finds no address of its
// own answers a page opened by the machine's address with 421.
inline constexpr AdminText kNoAddressOfItsOwn = {
    "solnika: 警告: このマシンのアドレスが一つも見つかりません（ネットワークが一つも上がっていないか、"
    "サンドボックスが netlink を禁じています）。生徒がこのマシンのアドレスで開くと 421 で断られます。"
    "生徒が開くアドレスか名前を --allow-host で指定してください。\n",
    "solnika: WARNING: found no address of this machine (no network is up, or a sandbox refuses "
    "netlink): pupils who open it by the machine's address are refused with 421. Name the addresses "
    "or names the pupils open with --allow-host.\n"};

// solnika --teacher-url: a line before the addresses, one for each.
inline constexpr AdminText kTeacherAddresses = {"先生の画面（鍵は %s にあります）：\n",
                                                "the teacher's page (its key is in %s):\n"};
inline constexpr AdminText kNoKeyYet = {
    "solnika: %s にはまだ鍵がありません。サービスが初めて起動したときに作ります"
    "（systemctl start solnika-serve）\n",
    "solnika: %s holds no key yet; the service makes it when it first starts "
    "(systemctl start solnika-serve)\n"};
inline constexpr AdminText kKeyNotReadable = {
    "solnika: %s（鍵ファイルは持ち主と root だけが読めます）\n",
    "solnika: %s (only its owner and root may read the key file)\n"};
inline constexpr AdminText kBadSettings = {"solnika: %s の設定が読めません: %s\n",
                                           "solnika: the settings of %s do not parse: %s\n"};
inline constexpr AdminText kNoMachineAddress = {
    "  （このマシンのアドレスが一つも見つかりません。ネットワークが上がっているか確かめてください）\n",
    "  (found no address of this machine: is a network up?)\n"};

}  // namespace texts
