// The master server's side of the channel, for the network tests and the test
// master server: a key pair made at run time (no private key is kept in the
// tree), the opening of login blocks and the sealing and opening of session
// blocks. It is written apart from the client's channel, on Crypto++'s one-call
// forms rather than its filters, so the tests check the wire form and not the
// channel against itself.
#pragma once

#include <cryptopp/eccrypto.h>

#include <cstdint>

#include "engine/core/String.h"
#include "engine/data/PackedData.h"

class TestMasterServerKey {
public:
    // Makes the pair on a 160-bit prime curve whose public half, written with
    // the curve's parameters, is 343 characters of Base32 like the real one.
    TestMasterServerKey();

    bool isValid() const { return valid_; }
    // The Base32 text of the public half's X.509 encoding.
    const String& getPublicKeyText() const { return publicText_; }
    const CryptoPP::DL_PrivateKey_EC<CryptoPP::ECP>& getPrivateKey() const { return privateKey_; }

    // Reads a login block (u32 length, u8 bytes) at message's cursor and opens
    // it into plain's bytes; false when it does not open.
    bool openLoginBlock(PackedData& message, String& plain) const;

private:
    CryptoPP::DL_PrivateKey_EC<CryptoPP::ECP> privateKey_;
    String publicText_;
    bool valid_ = false;
};

// One client's session as the master server holds it.
struct TestMasterSession {
    static constexpr int kKeySize = 16;
    static constexpr int kNonceSize = 8;
    static constexpr int kTagSize = 4;

    String identity;
    uint8_t key[kKeySize] = {};
    uint8_t nonce[kNonceSize] = {};

    // An opened login: the identity's characters, then 16 key and 8 nonce bytes.
    bool readLogin(const String& plain);
    // Appends plain's bytes as a sealed block (i32 length, ciphertext and tag as u8).
    bool seal(const PackedData& plain, PackedData& message) const;
    // Reads a sealed block at message's cursor into plain (packed, rewound).
    bool open(PackedData& message, PackedData& plain) const;
};

// Base32 in the alphabet of the Crypto++ coder, as the installation stores keys.
String encodeTestBase32(const String& bytes);
