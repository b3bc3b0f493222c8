// The password of a passworded server never travels. A remote client that
// joins without a proof gets 16 challenge bytes; it answers with the first 16
// bytes of HMAC-SHA256 keyed with its password over them, as 32 hex digits in
// the password field of a new join request. The challenge is an HMAC of the
// server's secret over the client's address, port and a 30 s window, so the
// server keeps nothing per stranger; the previous window is still accepted.
// Nothing here throws.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "net/transport/NetworkSystem.h"

namespace JoinChallenge {

inline constexpr int kChallengeBytes = 16;
inline constexpr int kProofBytes = 16;
inline constexpr int kSecretBytes = 32;
inline constexpr double kWindowSeconds = 30.0;

// n bytes from the system's random source; false when it cannot be read.
bool fillRandom(uint8_t* out, int n);

// The window that a clock reading falls in.
int64_t windowOf(double seconds);

// The challenge for the address in the window; false when the HMAC fails.
bool makeChallenge(const uint8_t secret[kSecretBytes], const NetAddress& from, int64_t window,
                   uint8_t out[kChallengeBytes]);

// The proof's text for the password and challenge: 32 lower-case hex digits,
// empty when the HMAC fails.
String makeProof(const String& password, const uint8_t challenge[kChallengeBytes]);

// Exactly 32 hex digits.
bool isProofText(const String& text);

// Whether the proof answers the challenge for the password; the comparison
// takes the same time wherever the bytes differ.
bool proofMatches(const String& proof, const String& password, const uint8_t challenge[kChallengeBytes]);

} // namespace JoinChallenge
