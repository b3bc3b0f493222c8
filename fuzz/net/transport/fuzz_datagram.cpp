// Datagrams as a peer's receive path meets them: the type, the unscrambling
// rule, pieces into the reassembly buffer, the connection's header checks and
// the body. The first byte chooses the end (client or server); the rest is
// datagrams from the peer's own address (fuzz/net/FuzzInput.h).
#include "fuzz/net/FuzzInput.h"
#include "tests/net/harness/TestPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startNetFuzzing(true);
    if (size < 1)
        return 0;
    TestPeer peer(data[0] & 1 ? TestPeer::Server : TestPeer::Client, 1);
    NetAddress from;
    NetworkSystem::makeAddress(from, "127.0.0.1", 26504);
    peer.setPeer(from);
    forEachDatagram(data + 1, size - 1, [&](PackedData& datagram) { peer.deliver(from, datagram); });
    Connection& c = peer.getConnection();
    fuzzCheck(c.getAcceptedStateCount() <= Connection::kKeptStates);
    fuzzCheck(peer.getFragments().getSize() <= kMaxMessageBytes);
    fuzzCheck(!c.isReceiving());
    return 0;
}
