/*
 * Checks how a client and its master server exchange sealed blocks: AES-CCM under a shared session
 * key, and the login block that carries that key under the server's public key. Messages are
 * bit-packed: messageHead builds them, MSC seals into them, and skipHead rewinds them for reading,
 * while TestMasterSession and TestMasterServerKey play the server. The session key is state inside
 * MSC that the fixture does not reset, so a test sets or draws one before it seals anything. The
 * public key comes from a user variable, hence the fresh variable system per test.
 */
#include <cryptopp/eccrypto.h>
#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/uservars/UserVarSystem.h"
#include "net/transport/MasterServerChannel.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestMasterServerChannel.h"

namespace MSC = MasterServerChannel;

namespace {

const uint8_t kKey[MSC::kKeySize] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kNonce[MSC::kNonceSize] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};

PackedData packedOf(const std::string& bytes)
{
    PackedData data;
    data.packed = true;
    data.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
    return data;
}

std::string bytesOf(const PackedData& data) { return std::string(data.getData(), static_cast<size_t>(data.getSize())); }

std::string fromHex(const char* hex)
{
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

std::string patterned(int size)
{
    // The step of 37 is odd, so the values 11, 48, 85 and so on run through all 256 bytes before
    // they repeat, and a shifted byte shows in a comparison.
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

// A master-server message up to its sealed part: the type (u4) and a session
// (i32) put the block off the byte boundary, as on the wire.
PackedData messageHead(int type = 5, int session = 7)
{
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(type), 4);
    message.writeInt(session, 32);
    return message;
}

// Must read the same widths in the same order as messageHead writes them, or what follows would be
// read from a wrong bit. It rewinds first, so a test can call it again to read one message several
// times.
void skipHead(PackedData& message)
{
    message.rewind();
    message.readUInt(4);
    message.readInt(32);
}

// The server's copy of the client's current session, as a login hands it over.
TestMasterSession serverSessionOfCurrentKey()
{
    PackedData plain;
    plain.packed = true;
    // EXPECT instead of ASSERT, because a fatal assertion returns without a value and would not
    // compile in a function that returns one.
    EXPECT_TRUE(MSC::writeSessionKey(plain));
    TestMasterSession session;
    EXPECT_TRUE(session.readLogin(bytesOf(plain)));
    return session;
}

class MasterServerChannelTest : public ::testing::Test {
protected:
    void SetUp() override { UserVarSystemBase::install(new UserVarSystemBase()); }
    void TearDown() override { UserVarSystemBase::destroy(); }
};

// The vectors come from a second, unrelated AES-CCM implementation (tag 4, nonce 8).
TEST_F(MasterServerChannelTest, SealsInTheWireFormAndOpensAgain)
{
    struct Case {
        const char* plain;
        const char* sealedHex;
    };
    const Case cases[] = {
        {"*", "b81801b881"},
        {"Grimvale sealed block", "d59810fc899a61e1825b6ecde9f423e6f0810842449f1ad025"},
    };
    MSC::setSessionKey(kKey, kNonce);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        PackedData message = messageHead();
        ASSERT_TRUE(MSC::encryptBlock(packedOf(c.plain), message));
        // A value behind the block shows later that decryptBlock stops exactly at the block's end:
        // -3 must come back and nothing may remain unread.
        message.writeInt(-3, 32);

        skipHead(message);
        std::string expected = fromHex(c.sealedHex);
        EXPECT_EQ(message.readInt(32), static_cast<int>(std::string(c.plain).size()) + MSC::kTagSize);
        // The block starts off a byte boundary, so its bytes are gathered through readUInt; the
        // raw buffer holds them shifted.
        std::string sealed;
        for (size_t i = 0; i < expected.size(); ++i)
            sealed += static_cast<char>(message.readUInt(8));
        EXPECT_EQ(sealed, expected);

        skipHead(message);
        PackedData plain;
        ASSERT_TRUE(MSC::decryptBlock(message, plain));
        EXPECT_EQ(bytesOf(plain), c.plain);
        EXPECT_TRUE(plain.packed);
        EXPECT_EQ(plain.getBytePosition(), 0);
        EXPECT_EQ(message.readInt(32), -3);
        EXPECT_TRUE(message.isReadWhole());
    }
}

TEST_F(MasterServerChannelTest, ClientAndServerOpenEachOthersBlocksUnderADrawnKey)
{
    ASSERT_TRUE(MSC::newSessionKey());
    TestMasterSession server = serverSessionOfCurrentKey();
    // Sizes on both sides of the 16-byte AES block: 1 and 2 fill part of one, 17 spills a byte
    // into a second, 300 and 1300 span many.
    for (int size : {1, 2, 17, 300, 1300}) {
        SCOPED_TRACE(size);
        std::string bytes = patterned(size);

        PackedData toServer = messageHead();
        ASSERT_TRUE(MSC::encryptBlock(packedOf(bytes), toServer));
        skipHead(toServer);
        PackedData opened;
        ASSERT_TRUE(server.open(toServer, opened));
        EXPECT_EQ(bytesOf(opened), bytes);

        PackedData toClient = messageHead();
        ASSERT_TRUE(server.seal(packedOf(bytes), toClient));
        EXPECT_EQ(bytesOf(toClient), bytesOf(toServer));
        skipHead(toClient);
        ASSERT_TRUE(MSC::decryptBlock(toClient, opened));
        EXPECT_EQ(bytesOf(opened), bytes);
    }
}

TEST_F(MasterServerChannelTest, EqualPlainsSealAlikeInOneSessionAndOldBlocksDieWithIt)
{
    ASSERT_TRUE(MSC::newSessionKey());
    PackedData first = messageHead(), second = messageHead();
    ASSERT_TRUE(MSC::encryptBlock(packedOf("same bytes"), first));
    ASSERT_TRUE(MSC::encryptBlock(packedOf("same bytes"), second));
    EXPECT_EQ(bytesOf(first), bytesOf(second));

    // Drawing a new key replaces the one that sealed first and second; from here the tag check on
    // those blocks fails.
    ASSERT_TRUE(MSC::newSessionKey());
    PackedData renewed = messageHead();
    ASSERT_TRUE(MSC::encryptBlock(packedOf("same bytes"), renewed));
    EXPECT_NE(bytesOf(renewed), bytesOf(first));

    PackedData plain;
    skipHead(first);
    EXPECT_FALSE(MSC::decryptBlock(first, plain));
    EXPECT_EQ(plain.getSize(), 0);
    skipHead(renewed);
    EXPECT_TRUE(MSC::decryptBlock(renewed, plain));
}

TEST_F(MasterServerChannelTest, AnyChangedByteOfCiphertextOrTagRefuses)
{
    MSC::setSessionKey(kKey, kNonce);
    PackedData message = messageHead();
    ASSERT_TRUE(MSC::encryptBlock(packedOf(patterned(12)), message));
    const std::string good = bytesOf(message);

    // The block's bytes start after the 4-bit type, the session's 17 bits and
    // the length's 17 bits: bit 38 onwards.
    const int firstBit = 4 + 17 + 17;
    const int blockBytes = 12 + MSC::kTagSize;
    for (int i = 0; i < blockBytes; ++i)
        for (int bit : {0, 7}) {
            SCOPED_TRACE(testing::Message() << "byte " << i << " bit " << bit);
            std::string bad = good;
            // With i = 0 and bit = 0, at is 38: bit 6 of byte 4, mask 0x40. The last byte's bit 7
            // is 38 + 15 * 8 + 7 = 165, bit 5 of byte 20. With 12 ciphertext and 4 tag bytes, that
            // makes 32 altered messages.
            int at = firstBit + i * 8 + bit;
            bad[static_cast<size_t>(at / 8)] ^= static_cast<char>(1 << (at % 8));
            PackedData tampered = packedOf(bad);
            skipHead(tampered);
            PackedData plain;
            EXPECT_FALSE(MSC::decryptBlock(tampered, plain));
            EXPECT_EQ(plain.getSize(), 0);
        }
}

// Each case: the length field and how many bytes really follow it.
TEST_F(MasterServerChannelTest, LengthsOutsideTheMessageAreRefusedBeforeReading)
{
    struct Case {
        const char* name;
        int32_t length;
        int following;
        bool belowMessageSize; // a check against the whole message would let it through
    };
    // A block has at least 5 bytes, one of text and four of tag, so 4 is refused even though 4
    // bytes follow. INT32_MAX times eight overflows 32 bits, which would mislead a check that
    // first turned the length into bits.
    const Case cases[] = {
        {"one more than follows", 17, 16, true},
        {"four more than follows", 20, 16, true},
        {"largest", INT32_MAX, 16, false},
        {"below five", 4, 4, false},
        {"zero", 0, 16, false},
        {"negative", -1, 16, false},
        {"most negative", INT32_MIN, 16, false},
    };
    MSC::setSessionKey(kKey, kNonce);
    PackedData sealed;
    sealed.packed = true;
    ASSERT_TRUE(MSC::encryptBlock(packedOf(patterned(12)), sealed));
    sealed.rewind();
    sealed.readInt(32);
    std::string block;
    for (int i = 0; i < 16; ++i)
        block += static_cast<char>(sealed.readUInt(8));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields before the block make the message longer than the block claims.
        PackedData message = messageHead();
        message.writeString("a name that comes first");
        message.writeInt(c.length, 32);
        for (int i = 0; i < c.following; ++i)
            message.writeUInt(static_cast<uint8_t>(block[static_cast<size_t>(i)]), 8);
        if (c.belowMessageSize) {
            // Guards the case itself: if the leading fields shrank, a comparison with the whole
            // message size would refuse it too, and the case would prove nothing about the bytes
            // that remain.
            ASSERT_LT(c.length, message.getSize());
        }

        skipHead(message);
        message.readString();
        // A copy reads the length and so marks where the reader has to stand after a refusal: past
        // the length field, with no byte of the block consumed.
        PackedData afterLength(message);
        afterLength.readInt(32);

        PackedData plain;
        EXPECT_FALSE(MSC::decryptBlock(message, plain));
        EXPECT_FALSE(message.isBad());
        EXPECT_EQ(message.getBytePosition(), afterLength.getBytePosition());
        EXPECT_EQ(message.getBitPosition(), afterLength.getBitPosition());
    }
}

TEST_F(MasterServerChannelTest, LoginBlockOpensOnlyWithTheMatchingPrivateKeyInItsForm)
{
    TestMasterServerKey serverKey;
    ASSERT_TRUE(serverKey.isValid());
    EXPECT_EQ(serverKey.getPublicKeyText().length(), 343);
    gUserVarSystem->setString(MSC::kPublicKeyVar, serverKey.getPublicKeyText());
    ASSERT_TRUE(MSC::newSessionKey());

    PackedData plain;
    plain.packed = true;
    // The identity goes in as bare bytes with no length or end mark; the session key follows
    // directly, and readLogin splits the two.
    for (char c : std::string("wanderer"))
        plain.writeUInt(static_cast<uint8_t>(c), 8);
    ASSERT_TRUE(MSC::writeSessionKey(plain));
    PackedData message = messageHead(0, 1);
    ASSERT_TRUE(MSC::encryptLoginBlock(plain, message));
    message.writeInt(99, 32);

    // A 160-bit curve: the sender's point (41 bytes), the text, an HMAC-SHA1 tag.
    skipHead(message);
    // 41 is one format byte and two 20-byte coordinates; the text keeps its length under the
    // cipher, and the SHA-1 tag adds 20 bytes.
    EXPECT_EQ(message.readUInt(32), static_cast<uint32_t>(41 + plain.getSize() + 20));

    skipHead(message);
    String opened;
    ASSERT_TRUE(serverKey.openLoginBlock(message, opened));
    EXPECT_EQ(opened, bytesOf(plain));
    EXPECT_EQ(message.readInt(32), 99);
    TestMasterSession server;
    ASSERT_TRUE(server.readLogin(opened));
    EXPECT_EQ(server.identity, "wanderer");

    PackedData reply = messageHead(1, 0);
    PackedData session;
    session.packed = true;
    session.writeInt(4242, 32);
    ASSERT_TRUE(server.seal(session, reply));
    skipHead(reply);
    PackedData body;
    ASSERT_TRUE(MSC::decryptBlock(reply, body));
    EXPECT_EQ(body.readInt(32), 4242);

    // Another key pair and the DHAES form of the same pair both refuse it.
    TestMasterServerKey otherKey;
    skipHead(message);
    EXPECT_FALSE(otherKey.openLoginBlock(message, opened));
    skipHead(message);
    std::string sealed(message.readUInt(32), '\0');
    for (char& c : sealed)
        c = static_cast<char>(message.readUInt(8));
    CryptoPP::AutoSeededRandomPool pool;
    // ECIES<ECP> with its default arguments works in DHAES mode, which derives its keys
    // differently, so the tag does not match even under the right private key.
    CryptoPP::ECIES<CryptoPP::ECP>::Decryptor dhaes(serverKey.getPrivateKey());
    std::string out(dhaes.MaxPlaintextLength(sealed.size()), '\0');
    EXPECT_FALSE(dhaes
                     .Decrypt(pool, reinterpret_cast<const CryptoPP::byte*>(sealed.data()), sealed.size(),
                              reinterpret_cast<CryptoPP::byte*>(out.data()))
                     .isValidCoding);
}

TEST_F(MasterServerChannelTest, WithoutAValidPublicKeyTheLoginBlockFailsWithOneLine)
{
    TestMasterServerKey serverKey;
    ASSERT_TRUE(serverKey.isValid());
    const String good = serverKey.getPublicKeyText();
    String offCurve = good;
    // 343 characters of five bits carry 214 bytes; character 330 lies in byte 206, inside the
    // coordinate that ends the key. The swap keeps the text valid Base32 of the same length, so
    // the refusal has to come from the key's contents.
    offCurve[330] = offCurve[330] == 'A' ? 'B' : 'A';
    // A block that opens is no key.
    MSC::setSessionKey(kKey, kNonce);
    PackedData block;
    block.packed = true;
    ASSERT_TRUE(MSC::encryptBlock(packedOf(patterned(40)), block));

    struct Case {
        const char* name;
        bool set;
        String text;
    };
    const Case cases[] = {
        {"not configured", false, ""},
        {"empty", true, ""},
        {"blank", true, "  \t "},
        {"not Base32 of a key", true, encodeTestBase32(bytesOf(block))},
        {"cut short", true, good.substr(0, 200)},
        {"a point off the curve", true, offCurve},
        {"no Base32 at all", true, "lo1O0 !?"},
    };
    PackedData plain = packedOf("identity and key");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserVarSystemBase::install(new UserVarSystemBase());
        if (c.set)
            gUserVarSystem->setString(MSC::kPublicKeyVar, c.text);
        // Created after the variable is set, so the counts below cover the encryptLoginBlock call.
        ReportCapture report;
        PackedData message = messageHead(0, 1);
        const std::string head = bytesOf(message);
        EXPECT_FALSE(MSC::encryptLoginBlock(plain, message));
        // A failed call must leave the caller's message as it was, head included.
        EXPECT_EQ(bytesOf(message), head);
        ASSERT_EQ(report.count(), 1u);
        ASSERT_EQ(report.errors().size(), 1u);
        EXPECT_NE(report.errors()[0].find(MSC::kPublicKeyVar), std::string::npos);
    }
}

TEST_F(MasterServerChannelTest, DecodesBase32InTheCoderAlphabet)
{
    // Not RFC 4648: that alphabet would read "AD7RBA34I5ZGS3LWMFWGK".
    EXPECT_EQ(MSC::decodeBase32("AD9TBA56I73GU5MYNFYGK"), std::string("\x00\xff\x10\x83\x7cGrimvale", 13));
    EXPECT_EQ(MSC::decodeBase32(""), "");
}

} // namespace
