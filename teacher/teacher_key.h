// The teacher's key: what opens a class's teacher view. 128 random bits
// from the kernel, new at each start unless a key file keeps one; written
// as 32 lower-case hex digits (in the teacher's address, after the '#').
// Compared in constant time; never logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct TeacherKey {
  std::array<std::uint8_t, 16> bytes{};
  std::string hex() const;
};

// Throws std::system_error when the kernel has no randomness to give.
TeacherKey new_teacher_key();
// Exactly 32 lower-case hex digits, else nothing.
std::optional<TeacherKey> parse_teacher_key(std::string_view hex);
// Whether `given` is `key` written out, in a time that does not depend on
// where they differ (nor on `given`'s length beyond a first look).
bool teacher_key_matches(const TeacherKey& key, std::string_view given);

// The key kept in `path`: read when the file exists, which must be a
// regular file that neither group nor others may read, holding the key and
// at most a newline; else made anew, mode 0600, holding a new key. Throws
// std::runtime_error saying what is wrong.
TeacherKey key_from_file(const std::string& path);
// The key a key file already keeps, checked the same way; nothing when
// there is no such file yet. Never makes one.
std::optional<TeacherKey> key_in_file(const std::string& path);

}  // namespace web
