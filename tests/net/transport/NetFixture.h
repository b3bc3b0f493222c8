// The network's services for one test, with helpers for 127.0.0.1 sockets
// and messages of known bytes.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <random>

#include "engine/uservars/UserVarSystem.h"
#include "net/transport/FragmentBuffer.h"
#include "net/transport/NetTypes.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/NetServices.h"
#include "tests/support/ReportCapture.h"

class NetTest : public ::testing::Test {
protected:
    void SetUp() override { services = std::make_unique<NetServices>(false); }
    void TearDown() override
    {
        for (NetSocket* s : sockets)
            gNetworkSystem->closeSocket(*s, true);
        services.reset();
    }

    NetworkSystem& net() { return *gNetworkSystem; }
    void setVar(const char* name, const char* value) { gUserVarSystem->setString(name, value); }

    static NetAddress loopback(int port)
    {
        NetAddress a;
        NetworkSystem::makeAddress(a, "127.0.0.1", port);
        return a;
    }
    // A socket on 127.0.0.1 at a port the system chooses; closed after the test.
    NetSocket& openLoopback()
    {
        auto* s = new NetSocket;
        owned.emplace_back(s);
        sockets.push_back(s);
        s->address = loopback(0);
        EXPECT_TRUE(net().openSocket(*s, false));
        EXPECT_NE(NetworkSystem::getPort(s->address), 0);
        return *s;
    }

    // A packed message of the given length whose first byte is the type.
    static PackedData makeMessage(int bytes, int type = 3, uint32_t seed = 1)
    {
        std::mt19937 rng(seed);
        Array<char> data(static_cast<size_t>(bytes));
        for (char& c : data)
            c = static_cast<char>(rng());
        if (bytes > 0)
            data[0] = static_cast<char>(type);
        PackedData m;
        m.packed = true;
        m.writeBytes(data.data(), data.count());
        return m;
    }
    static bool sameBytes(const PackedData& a, const PackedData& b)
    {
        return a.getSize() == b.getSize() && std::equal(a.getData(), a.getData() + a.getSize(), b.getData());
    }

    // Receives on the socket, reassembling pieces, until one whole message is
    // there or a bounded number of polls found nothing.
    bool receiveWhole(NetSocket& socket, FragmentBuffer& buffer, PackedData& out, NetAddress& from)
    {
        for (int polls = 0; polls < 20000;) {
            if (!net().hasPacket(socket)) {
                ++polls;
                continue;
            }
            PackedData m;
            net().receive(socket, m, from);
            m.packed = true;
            m.rewind();
            if (m.readUInt(8) != static_cast<uint32_t>(NetMessageType::Fragment)) {
                m.rewind();
                out = std::move(m);
                return true;
            }
            buffer.addFragment(m);
            if (buffer.takeMessage(out))
                return true;
        }
        return false;
    }

    std::unique_ptr<NetServices> services;
    std::vector<std::unique_ptr<NetSocket>> owned;
    std::vector<NetSocket*> sockets;
    ReportCapture report;
};
