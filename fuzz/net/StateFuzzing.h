// What the targets of the client's state messages share: the client brought
// into a single-player game of the sample through the queue with a mirror, the
// server then stopped so that only the fuzzer's states reach the client, and
// one more state with the input as its body (after its type, numbers and base,
// written here: the base is the last state taken, or the prototypes when the
// first byte says so).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "net/ClientMirror.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

inline bool enterSampleGameAsClient(ClientMirror& mirror, int numAiCovenants = 0)
{
    setReportSink([](int, const String&) {});
    gClientSystem->setMirror(&mirror);
    if (!gServerSystem->startGame(false, 0, 0, 0, numAiCovenants, "World", String()))
        return false;
    gClientSystem->setupSocket(false);
    gClientSystem->createPlayer(false);
    gClientSystem->startClient(false);
    for (int i = 0; i < 60; ++i)
        GameServices::runNetworkFrame(50);
    gServerSystem->stop();
    return gClientSystem->getState() == ClientSystem::kStateInGame;
}

inline void sendStateBody(const uint8_t* data, size_t size)
{
    Connection& connection = gClientSystem->getConnection();
    PackedData message;
    message.packed = true;
    message.writeUInt(static_cast<uint32_t>(NetMessageType::ServerState), 8);
    message.writeInt(connection.getOutgoing() - 1, 32);
    message.writeInt(connection.getReceived() + 1, 32);
    message.writeInt(data[0] & 1 ? -1 : connection.getReceived(), 32);
    message.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    gClientSystem->dispatch(gClientSystem->getServerAddress(), message);
}
