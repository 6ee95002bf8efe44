/*
 * Makes, parses, compares and stores a 16-byte key whose text form is lower-case hex. A new key
 * comes from getrandom, while hex() and parse_teacher_key undo each other, so both the comparison
 * and the file work on the text. key_from_file and key_in_file open the path with the same flags
 * and hand the descriptor to read_key, which closes it. They part when the file is absent: the
 * first creates it, the second returns nothing.
 */
#include "teacher/teacher_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "runtime/messages.h"

namespace web {

using texts::Say;

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Capitals give -1 like any other non-digit, so a key has just one accepted spelling, the one
// hex() writes.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::runtime_error file_error(const std::string& path, const std::string& what) {
  return std::runtime_error(rt::say(Say::kKeyFile, {path, what}));
}

}  // namespace

std::string TeacherKey::hex() const {
  std::string out;
  for (std::uint8_t b : bytes) {
    // High half first: byte 0xa7 becomes "a7".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TeacherKey new_teacher_key() {
  TeacherKey k;
  std::size_t got = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from `got`
  // until the array is full.
  while (got < k.bytes.size()) {
    ssize_t n = getrandom(k.bytes.data() + got, k.bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  return k;
}

std::optional<TeacherKey> parse_teacher_key(std::string_view hex) {
  TeacherKey k;
  if (hex.size() != 2 * k.bytes.size()) return std::nullopt;
  for (std::size_t i = 0; i < k.bytes.size(); ++i) {
    int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    // Tested before the shift, since -1 must not reach the byte. For "7f", hi is 7 and lo is 15,
    // giving 7 * 16 + 15 = 127.
    if (hi < 0 || lo < 0) return std::nullopt;
    k.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return k;
}

bool teacher_key_matches(const TeacherKey& key, std::string_view given) {
  // The right length is no secret; every digit is looked at, and the
  // compiler may not stop at the first difference.
  std::string want = key.hex();
  if (given.size() != want.size()) return false;
  volatile unsigned char differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    differ = differ | static_cast<unsigned char>(want[i] ^ given[i]);
  return differ == 0;
}

namespace {

// The key in the open file `fd`, checked as key_from_file describes; closes it.
TeacherKey read_key(int fd, const std::string& path) {
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the one read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw file_error(path, rt::say(Say::kKeyNotAFile));
  }
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    close(fd);
    throw file_error(path, rt::say(Say::kKeyOthersMayRead));
  }
  // Larger than the 33 bytes of a good file, so a longer one fails the length check instead of
  // being cut down to a valid key.
  char buf[64];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n < 0) throw file_error(path, rt::say(Say::kKeyCannotRead, {std::strerror(errno)}));
  std::string_view text(buf, static_cast<std::size_t>(n));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::optional<TeacherKey> k = parse_teacher_key(text);
  if (!k) throw file_error(path, rt::say(Say::kKeyNoKey));
  return *k;
}

}  // namespace

TeacherKey key_from_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    TeacherKey k = new_teacher_key();
    // O_EXCL makes this fail if another process created the file since the first open, so a key
    // already there is not overwritten.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw file_error(path, rt::say(Say::kKeyCannotCreate, {std::strerror(errno)}));
    std::string text = k.hex() + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    int saved = errno;
    close(fd);
    if (!written) {
      // A half-written file left behind would be refused at the next start as holding no key.
      unlink(path.c_str());
      throw file_error(path, rt::say(Say::kKeyCannotWrite, {std::strerror(saved)}));
    }
    return k;
  }
  if (fd < 0) throw file_error(path, rt::say(Say::kKeyCannotOpen, {std::strerror(errno)}));
  return read_key(fd, path);
}

std::optional<TeacherKey> key_in_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) throw file_error(path, rt::say(Say::kKeyCannotOpen, {std::strerror(errno)}));
  return read_key(fd, path);
}

}  // namespace web
