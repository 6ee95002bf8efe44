// Runs a command as a sandboxed service unit would, as far as that goes
// without systemd as PID 1:
//   solnika_unit_sandbox --families "AF_INET AF_INET6 ..." --umask 0077
//                        --uid UID --address 192.0.2.10/24 -- COMMAND ARGS...
// In a network namespace of its own (the loopback and a pair of virtual
// Ethernet interfaces, one of them holding ADDRESS), with the umask, as UID without groups or new
// privileges, and with a seccomp filter that refuses socket() and
// socketpair() for every address family not listed (EAFNOSUPPORT, as
// RestrictAddressFamilies= does).
#include <errno.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "solnika_unit_sandbox: %s\n", why.c_str());
  std::exit(125);
}

// The families systemd names, by their number here.
const std::map<std::string, int> kFamilies = {
    {"AF_UNIX", AF_UNIX},   {"AF_LOCAL", AF_LOCAL},     {"AF_INET", AF_INET},
    {"AF_INET6", AF_INET6}, {"AF_NETLINK", AF_NETLINK}, {"AF_PACKET", AF_PACKET},
};

void run(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("could not run " + argv[0] + " " + argv[1] + " " + argv[2]);
}

void refuse_other_families(const std::vector<int>& allowed) {
  std::vector<sock_filter> f;
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0));
  f.push_back(
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketpair, 0, static_cast<unsigned char>(allowed.size() + 2)));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
  for (std::size_t i = 0; i < allowed.size(); ++i)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(allowed[i]),
                         static_cast<unsigned char>(allowed.size() - i), 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail("no_new_privs: " + std::string(std::strerror(errno)));
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
    fail("seccomp: " + std::string(std::strerror(errno)));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> families;
  mode_t mask = 022;
  uid_t uid = 0;
  std::string address;
  int i = 1;
  for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--families") {
      std::istringstream in(value);
      for (std::string f; in >> f;) {
        auto it = kFamilies.find(f);
        if (it == kFamilies.end()) fail("unknown family " + f);
        families.push_back(it->second);
      }
    } else if (name == "--umask") {
      mask = static_cast<mode_t>(std::strtol(value.c_str(), nullptr, 8));
    } else if (name == "--uid") {
      uid = static_cast<uid_t>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (name == "--address") {
      address = value;
    } else {
      fail("unknown option " + name);
    }
  }
  if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc || uid == 0 || address.empty())
    fail("usage: --families F --umask M --uid UID --address A/N -- COMMAND...");
  if (unshare(CLONE_NEWNET) != 0) fail("unshare: " + std::string(std::strerror(errno)));
  run({"ip", "link", "set", "lo", "up"});
  run({"ip", "link", "add", "sandbox0", "type", "veth", "peer", "name", "sandbox1"});
  run({"ip", "address", "add", address, "dev", "sandbox0"});
  run({"ip", "link", "set", "sandbox0", "up"});
  run({"ip", "link", "set", "sandbox1", "up"});
  umask(mask);
  if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
    fail("cannot become " + std::to_string(uid) + ": " + std::strerror(errno));
  refuse_other_families(families);
  execv(argv[i + 1], argv + i + 1);
  fail("cannot run " + std::string(argv[i + 1]) + ": " + std::strerror(errno));
}
