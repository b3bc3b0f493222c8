// The protection of the messages between the master-server client and the
// master server. A login carries a fresh session key and nonce sealed with the
// master server's public key (ECIES); every later block is sealed with AES-CCM
// under that key and nonce. The wire forms are the master server's and must not
// change. Process-wide state, main thread only; nothing here throws.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "engine/data/PackedData.h"

namespace MasterServerChannel {

inline constexpr int kKeySize = 16;
inline constexpr int kNonceSize = 8;
inline constexpr int kTagSize = 4;

// The configuration variable that holds the master server's public key: the
// Base32 text of its X.509 encoding. The operator supplies it with the installation.
inline constexpr const char* kPublicKeyVar = "masterServerPublicKey";

// Draws a new session key and nonce and makes a new encryptor and decryptor;
// blocks of the previous session no longer open. False (and no session at all)
// when the system's entropy cannot be read.
bool newSessionKey();

// Tests and fuzz targets: a known session instead of a drawn one.
void setSessionKey(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize]);

// The 16 key bytes, then the 8 nonce bytes, each as u8. False, writing nothing,
// without a session.
bool writeSessionKey(PackedData& plain);

// Appends the login block of plain's bytes (u32 length, the ECIES ciphertext
// as u8 each) to message. False, with one error line and nothing written, when
// the public key is missing or not a valid key, or sealing fails.
bool encryptLoginBlock(const PackedData& plain, PackedData& message);

// Appends the sealed block of plain's bytes (i32 length = plain + 4, ciphertext,
// 4-byte tag) to message. False, with nothing written, without a session.
bool encryptBlock(const PackedData& plain, PackedData& message);

// Reads a sealed block at message's cursor into plain (cleared, packed, rewound).
// False when it does not open: no session, a length below 5 or above what
// remains of the message (refused before any of its bytes is read), or a tag
// that does not verify. Logs nothing; the caller ignores the message.
bool decryptBlock(PackedData& message, PackedData& plain);

// The bytes the Base32 text decodes to, one character per byte, in the default
// alphabet of the Crypto++ coder ("ABCDEFGHIJKMNPQRSTUVWXYZ23456789").
String decodeBase32(const String& text);

} // namespace MasterServerChannel
