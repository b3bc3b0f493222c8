// One message through the connection's receive path against a fixed window:
// two ends first trade four messages each way in memory, so the receiving
// end holds states to decode against and sequence numbers to check; then the
// input, after a first byte that chooses the sequenced type, is read as that
// message's body.
#include "fuzz/net/FuzzInput.h"
#include "tests/net/harness/TestPeer.h"

namespace {

NetAddress localPeer(int port)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", port);
    NetworkSystem::markLocal(a);
    return a;
}

// Takes every message and reads a sequenced body the way its kind is laid out.
class BodyReader : public NetMessageHandler {
public:
    explicit BodyReader(Connection& c) : c_(c) {}
    bool admitMessage(int, const NetAddress&) override { return true; }
    void handleMessage(NetMessageType, const NetAddress&, PackedData&) override {}
    bool readSequenced(NetMessageType type, const NetAddress&, PackedData& message) override
    {
        if (type == NetMessageType::StartGame)
            message.readInt(32);
        if (type != NetMessageType::ClientUpdate && !c_.readCommands(message))
            return false;
        if (carriesObjects(type) && !SyntheticWorld::read(message, c_, type != NetMessageType::ClientUpdate))
            return false;
        return type != NetMessageType::ClientUpdate || c_.readCommands(message);
    }

private:
    Connection& c_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startNetFuzzing(true);
    if (size < 1)
        return 0;
    // Marked local, so nothing is scrambled and the window is the same every time.
    NetAddress serverAddress = localPeer(26504), clientAddress = localPeer(26503);
    TestPeer server(TestPeer::Server, 5), client(TestPeer::Client, 6);
    client.setPeer(serverAddress);
    server.setPeer(clientAddress);
    for (int i = 0; i < 4; ++i) {
        PackedData toClient, toServer;
        server.buildNext(toClient);
        client.deliver(serverAddress, toClient);
        client.buildNext(toServer);
        server.deliver(clientAddress, toServer);
    }

    static const NetMessageType kTypes[] = {NetMessageType::ServerState, NetMessageType::ServerIdle,
                                            NetMessageType::StartGame, NetMessageType::ClientUpdate,
                                            NetMessageType::ClientIdle};
    NetMessageType type = kTypes[data[0] % 5];
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(type), 8);
    message.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));

    Connection& c = client.getConnection();
    int received = c.getReceived();
    BodyReader reader(c);
    c.receive(serverAddress, message, TestPeer::kClientId, reader);
    fuzzCheck(!c.isReceiving());
    fuzzCheck(c.getReceived() >= received);
    fuzzCheck(c.getReceived() - received <= Connection::kSequenceWindow);
    fuzzCheck(c.getAcceptedStateCount() <= Connection::kKeptStates);
    fuzzCheck(c.getQueue().size() <= static_cast<size_t>(Connection::kMaxCommands));
    return 0;
}
