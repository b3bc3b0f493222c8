// Hostile master-server blocks. The bytes as a message holding a sealed block,
// at the start and after a 4-bit type, under a fixed session key so that seeds
// can hold blocks that open; the bytes as a plain block sealed and opened
// again; and the bytes as the configured public-key text of a login.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Report.h"
#include "engine/uservars/UserVarSystem.h"
#include "net/transport/MasterServerChannel.h"

namespace MSC = MasterServerChannel;

namespace {

void quiet(int, const String&) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool setUp()
{
    setReportSink(quiet);
    UserVarSystemBase::install(new UserVarSystemBase());
    const uint8_t key[MSC::kKeySize] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t nonce[MSC::kNonceSize] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};
    MSC::setSessionKey(key, nonce);
    return true;
}

std::string bytesOf(const PackedData& data) { return std::string(data.getData(), static_cast<size_t>(data.getSize())); }

// The length and bytes of the sealed block at the stream's cursor, read plainly.
std::string blockAt(PackedData stream)
{
    int32_t length = stream.readInt(32);
    std::string bytes;
    for (int32_t i = 0; i < length && !stream.isBad(); ++i)
        bytes += static_cast<char>(stream.readUInt(8));
    return stream.isBad() ? std::string() : bytes;
}

void openMessage(const uint8_t* data, size_t size, int skipBits)
{
    PackedData message;
    message.packed = true;
    message.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    message.rewind();
    if (skipBits)
        message.readUInt(skipBits);
    PackedData before(message);

    PackedData plain;
    if (!MSC::decryptBlock(message, plain)) {
        check(plain.getSize() == 0);
        return;
    }
    // One key and nonce for the session: what opened seals back to the bytes it came from.
    std::string block = blockAt(before);
    check(plain.getSize() + MSC::kTagSize == static_cast<int>(block.size()));
    PackedData again;
    again.packed = true;
    check(MSC::encryptBlock(plain, again));
    again.rewind();
    check(blockAt(again) == block);
}

void sealAndOpen(const uint8_t* data, size_t size)
{
    PackedData plain;
    plain.packed = true;
    plain.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    PackedData message;
    message.packed = true;
    message.writeUInt(5, 4);
    check(MSC::encryptBlock(plain, message));
    message.rewind();
    message.readUInt(4);
    PackedData opened;
    check(MSC::decryptBlock(message, opened) == (size > 0));
    if (size > 0)
        check(bytesOf(opened) == bytesOf(plain));
}

void sealLogin(const uint8_t* data, size_t size)
{
    String text(reinterpret_cast<const char*>(data), size);
    gUserVarSystem->setString(MSC::kPublicKeyVar, text);
    MSC::decodeBase32(text);
    PackedData plain;
    plain.packed = true;
    plain.writeBytes("identity", 8);
    PackedData message;
    message.packed = true;
    if (MSC::encryptLoginBlock(plain, message)) {
        message.rewind();
        check(message.readUInt(32) > static_cast<uint32_t>(plain.getSize()));
    } else {
        check(message.getSize() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    // A datagram holds at most 65535 bytes.
    if (size > 65535)
        return 0;
    openMessage(data, size, 0);
    openMessage(data, size, 4);
    sealAndOpen(data, size);
    // Keys with huge curve parameters only slow the run; a real key text is 343 characters.
    if (size <= 1024)
        sealLogin(data, size);
    return 0;
}
