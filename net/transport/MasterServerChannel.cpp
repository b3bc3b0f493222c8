/*
 * Seals and opens what is exchanged with the master server, around one session key and nonce
 * shared by the whole process. newSessionKey or setSessionKey has to come first; writeSessionKey
 * then puts both into a plain buffer, which encryptLoginBlock can seal to the public key held in a
 * user variable. After that encryptBlock and decryptBlock work with AES-CCM under the session key.
 * Both kinds of sealed block are written as a 32-bit byte count followed by the bytes.
 */
#include "net/transport/MasterServerChannel.h"

#include <cryptopp/aes.h>
#include <cryptopp/base32.h>
#include <cryptopp/ccm.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/Report.h"
#include "engine/uservars/UserVarSystem.h"

namespace MasterServerChannel {

namespace {

using BlockEncryptor = CryptoPP::CCM<CryptoPP::AES, kTagSize>::Encryption;
using BlockDecryptor = CryptoPP::CCM<CryptoPP::AES, kTagSize>::Decryption;
// Crypto++'s plain ECIES<ECP> is the DHAES form; the master server speaks the other one.
using LoginCipher = CryptoPP::ECIES<CryptoPP::ECP, CryptoPP::SHA1, CryptoPP::NoCofactorMultiplication, false>;

// CCM text keeps its length and the tag is added to it, so this is one byte of text and its tag. A
// block with a tag alone is refused.
constexpr int kMinSealedLength = 1 + kTagSize;

// The two cipher objects are set and reset together, and a null one means there is no session. The
// arrays can't tell that, since they exist either way.
struct Session {
    std::array<uint8_t, kKeySize> key{};
    std::array<uint8_t, kNonceSize> nonce{};
    std::unique_ptr<BlockEncryptor> encryptor;
    std::unique_ptr<BlockDecryptor> decryptor;
};

Session& session()
{
    static Session state;
    return state;
}

void endSession()
{
    Session& s = session();
    // The session object outlives the session, so dropping the ciphers alone would leave the key
    // in memory.
    CryptoPP::SecureWipeArray(s.key.data(), s.key.size());
    CryptoPP::SecureWipeArray(s.nonce.data(), s.nonce.size());
    s.encryptor.reset();
    s.decryptor.reset();
}

void startSession(const uint8_t* key, const uint8_t* nonce)
{
    // The old arrays are wiped before the copy, so key and nonce must not point into the session
    // itself.
    endSession();
    Session& s = session();
    std::copy(key, key + kKeySize, s.key.begin());
    std::copy(nonce, nonce + kNonceSize, s.nonce.begin());
    // Made without a key here; encryptBlock and decryptBlock set it before each use.
    s.encryptor = std::make_unique<BlockEncryptor>();
    s.decryptor = std::make_unique<BlockDecryptor>();
}

const CryptoPP::byte* bytesOf(const PackedData& data)
{
    return reinterpret_cast<const CryptoPP::byte*>(data.getData());
}

bool isBlank(const String& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

bool newSessionKey()
{
    std::array<uint8_t, kKeySize> key{};
    std::array<uint8_t, kNonceSize> nonce{};
    try {
        // Seeds from the non-blocking system source with 32 bytes.
        CryptoPP::AutoSeededRandomPool pool(false, 32);
        pool.GenerateBlock(key.data(), key.size());
        pool.GenerateBlock(nonce.data(), nonce.size());
    } catch (const std::exception& e) {
        // No session rather than the old one: its blocks must not open after a renewal.
        endSession();
        reportError("Couldn't make a master server session key: %s\n", e.what());
        return false;
    }
    startSession(key.data(), nonce.data());
    CryptoPP::SecureWipeArray(key.data(), key.size());
    return true;
}

void setSessionKey(const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize]) { startSession(key, nonce); }

// Key first, then nonce, as plain bytes without a length. With no session nothing is written.
bool writeSessionKey(PackedData& plain)
{
    const Session& s = session();
    if (!s.encryptor)
        return false;
    for (uint8_t b : s.key)
        plain.writeUInt(b, 8);
    for (uint8_t b : s.nonce)
        plain.writeUInt(b, 8);
    return true;
}

bool encryptLoginBlock(const PackedData& plain, PackedData& message)
{
    // Without a variable system the text is empty, which takes the same way out as an unset key.
    String text = gUserVarSystem ? gUserVarSystem->getString(kPublicKeyVar) : String();
    if (isBlank(text)) {
        reportError("The master server's public key is not set (%s); the login can't be sealed\n", kPublicKeyVar);
        return false;
    }

    CryptoPP::AutoSeededRandomPool pool;
    CryptoPP::DL_PublicKey_EC<CryptoPP::ECP> publicKey;
    bool valid = false;
    // Load throws on bytes that are no encoded key, including the empty string decodeBase32 gives
    // on failure. Validate then catches a key that parses but isn't usable on its curve. Both
    // cases end in the one report below.
    try {
        String encoded = decodeBase32(text);
        CryptoPP::StringSource source(encoded, true);
        publicKey.Load(source);
        valid = publicKey.Validate(pool, 3);
    } catch (const std::exception&) {
        valid = false;
    }
    if (!valid) {
        reportError("The master server's public key (%s) is not a valid key; the login can't be sealed\n",
                    kPublicKeyVar);
        return false;
    }

    std::string sealed;
    try {
        LoginCipher::Encryptor encryptor(publicKey);
        size_t size = static_cast<size_t>(plain.getSize());
        // The ciphertext also carries a one-time public key and a MAC, so it is longer than the
        // text. Encrypt writes straight into this buffer, which must have its full size before the
        // call.
        sealed.resize(encryptor.CiphertextLength(size));
        encryptor.Encrypt(pool, bytesOf(plain), size, reinterpret_cast<CryptoPP::byte*>(sealed.data()));
    } catch (const std::exception& e) {
        reportError("Couldn't seal the master server login: %s\n", e.what());
        return false;
    }
    // Written only once sealing has succeeded, so a failure leaves the message as it was.
    message.writeUInt(static_cast<uint32_t>(sealed.size()), 32);
    message.writeBytes(sealed.data(), static_cast<int>(sealed.size()));
    return true;
}

bool encryptBlock(const PackedData& plain, PackedData& message)
{
    Session& s = session();
    if (!s.encryptor) {
        reportError("No master server session to seal a block with\n");
        return false;
    }
    std::string sealed;
    try {
        s.encryptor->SetKeyWithIV(s.key.data(), s.key.size(), s.nonce.data(), s.nonce.size());
        // CCM mixes the lengths into its first block and must know them before any data: no
        // header, the text, no footer.
        s.encryptor->SpecifyDataLengths(0, static_cast<CryptoPP::word64>(plain.getSize()), 0);
        // The filter owns the sink and deletes it; sealed itself stays with this function.
        CryptoPP::AuthenticatedEncryptionFilter filter(*s.encryptor, new CryptoPP::StringSink(sealed));
        filter.Put(bytesOf(plain), static_cast<size_t>(plain.getSize()));
        // The tag is appended here, so sealed ends up kTagSize bytes longer than the text.
        filter.MessageEnd();
    } catch (const std::exception& e) {
        reportError("Couldn't seal a master server block: %s\n", e.what());
        return false;
    }
    message.writeInt(static_cast<int32_t>(sealed.size()), 32);
    message.writeBytes(sealed.data(), static_cast<int>(sealed.size()));
    return true;
}

bool decryptBlock(PackedData& message, PackedData& plain)
{
    // Emptied before any check, so plain holds no earlier text when this returns false.
    plain.clear();
    plain.packed = true;
    Session& s = session();
    if (!s.decryptor)
        return false;

    // A negative length fails the minimum below. The product is taken in 64 bits because a length
    // of 300,000,000 is 2,400,000,000 bits, more than an int32_t holds.
    int32_t length = message.readInt(32);
    // Against what is left after the length field, not the whole message.
    if (message.isBad() || length < kMinSealedLength || static_cast<int64_t>(length) * 8 > message.getUnreadBits())
        return false;
    std::string sealed(static_cast<size_t>(length), '\0');
    for (char& c : sealed)
        c = static_cast<char>(message.readUInt(8));

    std::string opened;
    try {
        s.decryptor->SetKeyWithIV(s.key.data(), s.key.size(), s.nonce.data(), s.nonce.size());
        // The text's length alone, without the tag: a block of kTagSize + 5 bytes declares 5.
        s.decryptor->SpecifyDataLengths(0, static_cast<CryptoPP::word64>(length - kTagSize), 0);
        // Flags 0: a bad tag does not throw, and the text reaches the sink all the same.
        CryptoPP::AuthenticatedDecryptionFilter filter(*s.decryptor, new CryptoPP::StringSink(opened),
                                                       CryptoPP::AuthenticatedDecryptionFilter::MAC_AT_END);
        filter.Put(reinterpret_cast<const CryptoPP::byte*>(sealed.data()), sealed.size());
        filter.MessageEnd();
        // The text already sits in opened at this point; leaving here keeps it from reaching plain
        // unless the tag matched.
        if (!filter.GetLastResult())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    plain.writeBytes(opened.data(), static_cast<int>(opened.size()));
    plain.rewind();
    return true;
}

String decodeBase32(const String& text)
{
    std::string bytes;
    try {
        // The source pumps the whole text through in its constructor, so bytes is complete after
        // this line. The decoder skips characters outside its alphabet, such as line breaks,
        // instead of failing on them.
        CryptoPP::StringSource source(text, true, new CryptoPP::Base32Decoder(new CryptoPP::StringSink(bytes)));
    } catch (const std::exception&) {
        return String();
    }
    return String(std::move(bytes));
}

} // namespace MasterServerChannel
