// The client and server front ends on the staged sample content, in one
// process: frames run in the application's order, messages can be handed to
// either end as from any address, and network games use real sockets on
// ports of 127.0.0.1 that nothing else holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetTypes.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"
#include "tests/support/ReportCapture.h"

class JoinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<GameServices>();
        gClientSystem->setMirror(&mirror);
    }
    void TearDown() override { services.reset(); }

    static void setVar(const char* name, const std::string& value) { GameServices::setVar(name, value); }
    static String var(const char* name) { return gUserVarSystem->getString(name); }

    // One frame of the application's network steps.
    static void frame(uint32_t ms = 50) { GameServices::runNetworkFrame(ms); }
    static void frames(int n, uint32_t ms = 50)
    {
        for (int i = 0; i < n; ++i)
            frame(ms);
    }
    // Frames until the client reaches the state, at most n of them.
    static bool framesUntil(int state, int n = 200, uint32_t ms = 50)
    {
        for (int i = 0; i < n && gClientSystem->getState() != state; ++i)
            frame(ms);
        return gClientSystem->getState() == state;
    }

    // A single-player game of the sample adventure with the host's client joined through the queue.
    void startLocalGame()
    {
        ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
        gClientSystem->setupSocket(false);
        ASSERT_TRUE(gClientSystem->createPlayer(false));
        gClientSystem->startClient(false);
    }

    // The server networked on a free port of this machine, the client's socket on another.
    void startNetworkServer()
    {
        serverPort = GameServices::findFreePort();
        clientPort = GameServices::findFreePort();
        ASSERT_NE(serverPort, 0);
        ASSERT_NE(clientPort, 0);
        setVar("PortServer", std::to_string(serverPort));
        setVar("PortClient", std::to_string(clientPort));
        gServerSystem->setupSocket(true);
        ASSERT_TRUE(gServerSystem->getSocket().open);
    }
    // The client joins the networked server at 127.0.0.1 as a remote client.
    void joinByAddress()
    {
        gClientSystem->setupSocket(true);
        gClientSystem->join(loopback(serverPort), true);
    }

    static NetAddress loopback(int port)
    {
        NetAddress a;
        NetworkSystem::makeAddress(a, "127.0.0.1", port);
        return a;
    }
    static NetAddress local(int port)
    {
        NetAddress a = loopback(port);
        NetworkSystem::markLocal(a);
        return a;
    }

    // A message of the type with the body the callback writes.
    template <class Body>
    static PackedData message(NetMessageType type, Body body)
    {
        PackedData m;
        m.packed = true;
        m.writeUInt(static_cast<uint32_t>(type), 8);
        body(m);
        return m;
    }
    static PackedData joinRequest(int protocol, const String& name, int rate, const String& password)
    {
        return message(NetMessageType::JoinRequest, [&](PackedData& m) {
            m.writeInt(protocol, 32);
            m.writeString(name);
            m.writeInt(rate, 32);
            m.writeString(password);
        });
    }
    static PackedData withId(NetMessageType type, uint32_t id)
    {
        return message(type, [&](PackedData& m) { m.writeUInt(id, 32); });
    }
    // Every message waiting in the loopback queue for the port, taken out, rewound after its type.
    struct Taken {
        NetMessageType type;
        PackedData body;
    };
    static std::vector<Taken> takeLocal(int port)
    {
        NetSocket s;
        s.address = loopback(port);
        std::vector<Taken> out;
        while (gNetworkSystem->hasLocalPacket(s)) {
            PackedData m;
            NetAddress from;
            gNetworkSystem->receiveLocal(s, m, from);
            m.packed = true;
            m.rewind();
            NetMessageType type = static_cast<NetMessageType>(m.readUInt(8));
            out.push_back({type, std::move(m)});
        }
        return out;
    }
    static int countType(const std::vector<Taken>& taken, NetMessageType type)
    {
        int n = 0;
        for (const Taken& t : taken)
            n += t.type == type ? 1 : 0;
        return n;
    }
    static void toServer(const NetAddress& from, PackedData m) { gServerSystem->handleMessage(from, m); }
    static void toClient(const NetAddress& from, PackedData m) { gClientSystem->dispatch(from, m); }

    int serverPort = 0;
    int clientPort = 0;
    HeadlessMirror mirror;
    std::unique_ptr<GameServices> services;
};
