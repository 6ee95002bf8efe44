// Resume keys: the secret a page holds to take its session up again after a
// dropped connection. Random from the kernel, compared in constant time,
// never written anywhere but to the page that owns the session.
#pragma once

#include <cstdint>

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

}  // namespace web
