/*
 * Derives both halves of the password handshake, challenge and proof, as the leading bytes of
 * HMAC-SHA256 tags. A caller turns its clock into a window number with windowOf and passes it with
 * the sender's address to makeChallenge. makeProof and proofMatches share proofFor, so the two
 * ends compute the same bytes from the same password. Nothing is stored between calls: a challenge
 * is checked by making it again from the same secret, address and window.
 */
#include "net/transport/JoinChallenge.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <exception>

#include "engine/core/Report.h"

namespace JoinChallenge {

namespace {

using Mac = CryptoPP::HMAC<CryptoPP::SHA256>;

// The whole tag of the message under the key; false when Crypto++ throws.
bool hmac(const uint8_t* key, size_t keyBytes, const uint8_t* message, size_t messageBytes,
          uint8_t tag[Mac::DIGESTSIZE])
{
    try {
        Mac mac(key, keyBytes);
        mac.CalculateDigest(tag, message, messageBytes);
        return true;
    } catch (const std::exception& e) {
        reportError("Join challenge: %s\n", e.what());
        return false;
    }
}

// Gives 0 to 15, so 'b' and 'B' are both 11. The negative result for other characters is what
// isProofText tests for.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool proofFor(const String& password, const uint8_t challenge[kChallengeBytes], uint8_t out[kProofBytes])
{
    uint8_t tag[Mac::DIGESTSIZE];
    // An empty key is a key like any other: the proof of an empty password.
    if (!hmac(reinterpret_cast<const uint8_t*>(password.data()), password.size(), challenge, kChallengeBytes, tag))
        return false;
    for (int i = 0; i < kProofBytes; ++i)
        out[i] = tag[i];
    // Only the first half of the tag goes out; the wipe keeps the rest from staying on the stack.
    CryptoPP::SecureWipeArray(tag, sizeof tag);
    return true;
}

} // namespace

bool fillRandom(uint8_t* out, int n)
{
    int done = 0;
    while (done < n) {
        ssize_t got = getrandom(out + done, static_cast<size_t>(n - done), 0);
        if (got < 0) {
            // A signal came before any bytes did: ask again with done unchanged.
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may give fewer bytes than asked for, so the next round continues behind those
        // already filled.
        done += static_cast<int>(got);
    }
    return true;
}

// floor makes every window equally long: 59.9 s is window 1, 60 s is window 2, and -0.5 s is
// window -1, where a plain cast would give 0.
int64_t windowOf(double seconds) { return static_cast<int64_t>(std::floor(seconds / kWindowSeconds)); }

bool makeChallenge(const uint8_t secret[kSecretBytes], const NetAddress& from, int64_t window,
                   uint8_t out[kChallengeBytes])
{
    // Address and port as they travel, then the window, low byte first.
    uint8_t message[4 + 2 + 8];
    const auto* address = reinterpret_cast<const uint8_t*>(&from.address);
    for (int i = 0; i < 4; ++i)
        message[i] = address[i];
    const auto* port = reinterpret_cast<const uint8_t*>(&from.port);
    message[4] = port[0];
    message[5] = port[1];
    // Shifting the unsigned value fixes the byte order on any machine: window 258 becomes 2, 1 and
    // six zeros.
    auto w = static_cast<uint64_t>(window);
    for (int i = 0; i < 8; ++i)
        message[6 + i] = static_cast<uint8_t>(w >> (8 * i));
    uint8_t tag[Mac::DIGESTSIZE];
    if (!hmac(secret, kSecretBytes, message, sizeof message, tag))
        return false;
    for (int i = 0; i < kChallengeBytes; ++i)
        out[i] = tag[i];
    return true;
}

String makeProof(const String& password, const uint8_t challenge[kChallengeBytes])
{
    uint8_t proof[kProofBytes];
    if (!proofFor(password, challenge, proof))
        return String();
    static const char kDigits[] = "0123456789abcdef";
    String text;
    for (uint8_t b : proof) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

bool isProofText(const String& text)
{
    if (text.size() != 2 * kProofBytes)
        return false;
    for (char c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

bool proofMatches(const String& proof, const String& password, const uint8_t challenge[kChallengeBytes])
{
    // This comes first because the loop below reads 32 characters and takes each hexValue as a
    // valid digit.
    if (!isProofText(proof))
        return false;
    uint8_t given[kProofBytes];
    // Two digits make a byte, high half first: "4f" gives 4 * 16 + 15 = 79.
    for (int i = 0; i < kProofBytes; ++i)
        given[i] = static_cast<uint8_t>(hexValue(proof[2 * i]) << 4 | hexValue(proof[2 * i + 1]));
    uint8_t expected[kProofBytes];
    if (!proofFor(password, challenge, expected))
        return false;
    bool same = CryptoPP::VerifyBufsEqual(given, expected, kProofBytes);
    CryptoPP::SecureWipeArray(expected, kProofBytes);
    return same;
}

} // namespace JoinChallenge
