/*
 * Opens a client's login with ECIES, then seals and opens session blocks with AES in CCM mode.
 * openLoginBlock decrypts with the private key, readLogin splits the result into identity, key and
 * nonce, and seal and open work with that key and nonce, so these must be set first. Crypto++
 * exceptions end here as false, an invalid key or an empty text.
 */
#include "tests/support/TestMasterServerChannel.h"

#include <cryptopp/aes.h>
#include <cryptopp/base32.h>
#include <cryptopp/ccm.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>

#include <exception>
#include <string>

namespace {

using LoginCipher = CryptoPP::ECIES<CryptoPP::ECP, CryptoPP::SHA1, CryptoPP::NoCofactorMultiplication, false>;

const CryptoPP::byte* bytesOf(const char* data) { return reinterpret_cast<const CryptoPP::byte*>(data); }

} // namespace

TestMasterServerKey::TestMasterServerKey()
{
    try {
        CryptoPP::AutoSeededRandomPool pool;
        privateKey_.Initialize(pool, CryptoPP::ASN1::secp160r1());
        CryptoPP::DL_PublicKey_EC<CryptoPP::ECP> publicKey;
        privateKey_.MakePublicKey(publicKey);
        // Writes the curve's parameters in full instead of its object identifier, which gives the
        // text the length the header names.
        publicKey.AccessGroupParameters().SetEncodeAsOID(false);
        std::string encoded;
        CryptoPP::StringSink sink(encoded);
        publicKey.DEREncode(sink);
        publicText_ = encodeTestBase32(encoded);
        // encodeTestBase32 returns an empty text on failure, so that marks the pair invalid.
        valid_ = !publicText_.empty();
    } catch (const std::exception&) {
        valid_ = false;
    }
}

bool TestMasterServerKey::openLoginBlock(PackedData& message, String& plain) const
{
    plain.clear();
    uint32_t length = message.readUInt(32);
    // The product is taken in 64 bits: a length of 0x20000000 is 2^32 bits, which would wrap to 0
    // in 32 bits and pass. Checking before the allocation keeps a bad length from sizing the
    // buffer.
    if (message.isBad() || static_cast<int64_t>(length) * 8 > message.getUnreadBits())
        return false;
    std::string sealed(length, '\0');
    for (char& c : sealed)
        c = static_cast<char>(message.readUInt(8));
    try {
        CryptoPP::AutoSeededRandomPool pool;
        LoginCipher::Decryptor decryptor(privateKey_);
        std::string opened(decryptor.MaxPlaintextLength(sealed.size()), '\0');
        CryptoPP::DecodingResult result = decryptor.Decrypt(pool, bytesOf(sealed.data()), sealed.size(),
                                                            reinterpret_cast<CryptoPP::byte*>(opened.data()));
        if (!result.isValidCoding)
            return false;
        // The buffer was sized for the upper bound, so it is cut to the bytes really decrypted.
        opened.resize(result.messageLength);
        plain = String(std::move(opened));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TestMasterSession::readLogin(const String& plain)
{
    if (plain.length() < kKeySize + kNonceSize)
        return false;
    // Key and nonce are counted back from the end, so the identity needs no length of its own: 30
    // bytes give 6 of identity, 16 of key and 8 of nonce.
    size_t at = plain.size() - kKeySize - kNonceSize;
    identity = plain.substr(0, at);
    for (int i = 0; i < kKeySize; ++i)
        key[i] = static_cast<uint8_t>(plain[at++]);
    for (int i = 0; i < kNonceSize; ++i)
        nonce[i] = static_cast<uint8_t>(plain[at++]);
    return true;
}

bool TestMasterSession::seal(const PackedData& plain, PackedData& message) const
{
    // The tag follows the ciphertext directly, which is as long as the plain bytes: 10 bytes make
    // a block of 14.
    std::string sealed(static_cast<size_t>(plain.getSize()) + kTagSize, '\0');
    try {
        CryptoPP::CCM<CryptoPP::AES, kTagSize>::Encryption cipher;
        cipher.SetKeyWithIV(key, kKeySize, nonce, kNonceSize);
        auto* out = reinterpret_cast<CryptoPP::byte*>(sealed.data());
        cipher.EncryptAndAuthenticate(out, out + plain.getSize(), kTagSize, nonce, kNonceSize, nullptr, 0,
                                      bytesOf(plain.getData()), static_cast<size_t>(plain.getSize()));
    } catch (const std::exception&) {
        return false;
    }
    message.writeInt(static_cast<int32_t>(sealed.size()), 32);
    for (char c : sealed)
        message.writeUInt(static_cast<uint8_t>(c), 8);
    return true;
}

bool TestMasterSession::open(PackedData& message, PackedData& plain) const
{
    plain.clear();
    plain.packed = true;
    int32_t length = message.readInt(32);
    // Comparing with the tag size also refuses negative lengths before the cast to size_t, and a
    // block that is only a tag; the shortest accepted length is 5.
    if (message.isBad() || length <= kTagSize || static_cast<int64_t>(length) * 8 > message.getUnreadBits())
        return false;
    std::string sealed(static_cast<size_t>(length), '\0');
    for (char& c : sealed)
        c = static_cast<char>(message.readUInt(8));
    std::string opened(sealed.size() - kTagSize, '\0');
    try {
        CryptoPP::CCM<CryptoPP::AES, kTagSize>::Decryption cipher;
        cipher.SetKeyWithIV(key, kKeySize, nonce, kNonceSize);
        bool verified = cipher.DecryptAndVerify(reinterpret_cast<CryptoPP::byte*>(opened.data()),
                                                bytesOf(sealed.data() + opened.size()), kTagSize, nonce, kNonceSize,
                                                nullptr, 0, bytesOf(sealed.data()), opened.size());
        // Bytes reach plain only once the tag matches, so a failed block leaves it empty.
        if (!verified)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    for (char c : opened)
        plain.writeUInt(static_cast<uint8_t>(c), 8);
    plain.rewind();
    return true;
}

String encodeTestBase32(const String& bytes)
{
    std::string text;
    try {
        // Passing true pumps all the input through within the constructor, so text is complete
        // after this line. The source owns the encoder and the encoder its sink, which frees both.
        CryptoPP::StringSource source(bytes, true, new CryptoPP::Base32Encoder(new CryptoPP::StringSink(text)));
    } catch (const std::exception&) {
        return String();
    }
    return String(std::move(text));
}
