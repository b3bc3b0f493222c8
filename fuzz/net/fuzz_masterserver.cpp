// Datagrams through the master-server client's dispatcher in each login state
// (0 to 3, first byte), from the master server or from another sender (bit
// 2), under a fixed session key. Bit 3 seals: each datagram is then read as a
// type (low 4 bits of its first byte), an i32 (four bytes, little-endian),
// the length of a plain block (one byte) and that block, sealed under the
// session key, and whatever follows as plain bytes (a login reply's zone
// list), so the readers behind the seal are reached. The lists it leaves must
// stay within their bounds.
#include "fuzz/game/SampleGame.h"
#include "fuzz/net/FuzzInput.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/transport/MasterServerChannel.h"
#include "tests/net/harness/GameServices.h"

namespace {

constexpr int kSession = 4242;
const uint8_t kKey[MasterServerChannel::kKeySize] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kNonce[MasterServerChannel::kNonceSize] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7};

NetAddress address(const char* host, int port)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, host, port);
    return a;
}

PackedData sealedForm(const PackedData& datagram)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(datagram.getData());
    int size = datagram.getSize();
    PackedData message;
    message.packed = true;
    if (size < 6)
        return message;
    message.writeUInt(bytes[0] & 15u, 4);
    uint32_t word = bytes[1] | bytes[2] << 8 | bytes[3] << 16 | static_cast<uint32_t>(bytes[4]) << 24;
    message.writeInt(static_cast<int32_t>(word), 32);
    int length = bytes[5];
    int at = 6;
    if (length > size - at)
        length = size - at;
    PackedData plain;
    plain.packed = true;
    plain.writeBytes(reinterpret_cast<const char*>(bytes + at), length);
    at += length;
    if (length > 0)
        fuzzCheck(MasterServerChannel::encryptBlock(plain, message));
    for (; at < size; ++at)
        message.writeUInt(bytes[at], 8);
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size < 1)
        return 0;
    const NetAddress master = address("127.0.0.1", MasterServerClient::kMasterServerPort);
    const bool fromMaster = (data[0] & 4) == 0;
    const bool seal = (data[0] & 8) != 0;
    MasterServerChannel::setSessionKey(kKey, kNonce);
    gClientSystem->clearAvailableServers();
    gMasterServerClient->setSessionForTesting(data[0] & 3, kSession, master);
    const int session = gMasterServerClient->getSessionId();
    const NetAddress from = fromMaster ? master : address("127.0.0.1", MasterServerClient::kMasterServerPort + 1);
    forEachDatagram(data + 1, size - 1, [&](PackedData& datagram) {
        if (seal) {
            PackedData message = sealedForm(datagram);
            if (message.getSize() > 0)
                gMasterServerClient->dispatch(from, message);
        } else {
            gMasterServerClient->dispatch(from, datagram);
        }
        gMasterServerClient->update(0.5f);
    });
    MasterServerClient& client = *gMasterServerClient;
    fuzzCheck(client.getLoginState() >= 0 && client.getLoginState() <= 3);
    fuzzCheck(client.getZonesNum() >= 1 && client.getZonesNum() <= MasterServerClient::kMaxZones);
    fuzzCheck(client.getZoneNames().count() == client.getZonesNum());
    fuzzCheck(client.getZoneServerNames().count() == client.getZonesNum());
    for (const String& name : client.getZoneNames())
        fuzzCheck(MasterServerClient::isValidZoneText(name));
    fuzzCheck(gClientSystem->getAvailableServerList().count() <= MasterServerClient::kMaxListedServers);
    // Nobody but the master server changes the session.
    if (!fromMaster)
        fuzzCheck(client.getSessionId() == session);
    return 0;
}
