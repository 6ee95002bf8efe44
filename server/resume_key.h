// Resume keys: the secret a page holds to take its session up again after a
// dropped connection. Random from the kernel, compared in constant time,
// never written anywhere but to the page that owns the session; the record
// keeps only each key's SHA-256.
#pragma once

#include <cstdint>
#include <optional>

#include "session/drill_keeper.h"
#include "session/protocol.h"

namespace web {

// A fresh key from the kernel's random source; throws std::system_error
// when there is none.
ResumeKey new_resume_key();

// Whether two keys are the same, in a time that does not depend on where
// they differ.
bool same_key(const ResumeKey& a, const ResumeKey& b);

// The part of a key that finds its session (the rest is compared only once
// found, in constant time).
std::uint64_t key_index(const ResumeKey& k);

// The SHA-256 of a key; nothing when the library that hashes cannot be
// loaded (OpenSSL's libcrypto, opened when first needed).
std::optional<KeyHash> hash_of(const ResumeKey& k);
// Why hash_of gives nothing, for standard error: the library's name.
const char* hash_library();
bool same_hash(const KeyHash& a, const KeyHash& b);
// The part of a hash that finds its drill, as key_index does for a key.
std::uint64_t hash_index(const KeyHash& h);

}  // namespace web
