// net_harness: the networking's test program, in roles.
//   net_harness proxy --upstream 127.0.0.1:PORT [--port P] [--seed N] [--seconds S]
//                     [--[up-|down-]loss F] [...duplicate F] [...reorder F] [...reorder-window MS]
//                     [...delay MS] [...jitter MS] [...truncate F] [...flip F] [...garbage F]
//   net_harness peer  --role client|server [--port P] [--peer 127.0.0.1:PORT] [--messages N]
//                     [--rate HZ] [--seed N] [--seconds S] [--dump FILE]
// Each role prints "<role> <port>" once its socket is bound (port 0 lets the
// system choose), runs until its work is done, its time is up or SIGTERM, and
// prints what it counted. Everything is sent to 127.0.0.1 only.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/net/harness/FaultProxy.h"
#include "tests/net/harness/NetServices.h"
#include "tests/net/harness/TestPeer.h"

namespace {

std::atomic<bool> gStop{false};

void onSignal(int) { gStop = true; }

using Clock = std::chrono::steady_clock;

int64_t millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Options {
    int argc;
    char** argv;

    const char* get(const char* name) const
    {
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return argv[i + 1];
        return nullptr;
    }
    double number(const char* name, double fallback) const
    {
        const char* v = get(name);
        return v ? std::atof(v) : fallback;
    }
};

// "127.0.0.1:PORT"; any other host is refused.
bool parseLoopback(const char* text, NetAddress& out)
{
    if (!text || std::strncmp(text, "127.0.0.1:", 10) != 0)
        return false;
    int port = std::atoi(text + 10);
    if (port <= 0 || port > 65535)
        return false;
    NetworkSystem::makeAddress(out, "127.0.0.1", port);
    return true;
}

void readRates(const Options& o, const char* prefix, FaultRates& r)
{
    auto n = [&](const char* name, double fallback) {
        std::string both = std::string("--") + name;
        std::string one = std::string("--") + prefix + name;
        return o.number(one.c_str(), o.number(both.c_str(), fallback));
    };
    r.loss = n("loss", r.loss);
    r.duplicate = n("duplicate", r.duplicate);
    r.reorder = n("reorder", r.reorder);
    r.reorderWindowMs = static_cast<int>(n("reorder-window", r.reorderWindowMs));
    r.delayMs = static_cast<int>(n("delay", r.delayMs));
    r.jitterMs = static_cast<int>(n("jitter", r.jitterMs));
    r.truncate = n("truncate", r.truncate);
    r.bitFlip = n("flip", r.bitFlip);
    r.garbage = n("garbage", r.garbage);
}

void printCounts(const char* name, const FaultCounts& c)
{
    std::printf("%s received %d forwarded %d lost %d duplicated %d reordered %d truncated %d flipped %d garbage %d "
                "overflow %d bytes %lld\n",
                name, c.received, c.forwarded, c.lost, c.duplicated, c.reordered, c.truncated, c.flipped, c.garbage,
                c.overflow, static_cast<long long>(c.bytes));
}

int runProxy(const Options& o)
{
    NetAddress upstream;
    if (!parseLoopback(o.get("--upstream"), upstream)) {
        std::fprintf(stderr, "net_harness proxy: --upstream 127.0.0.1:PORT is required\n");
        return 2;
    }
    FaultProxy proxy(upstream, static_cast<uint32_t>(o.number("--seed", 1)));
    FaultRates up, down;
    readRates(o, "up-", up);
    readRates(o, "down-", down);
    proxy.setRates(FaultProxy::Up, up);
    proxy.setRates(FaultProxy::Down, down);
    if (!proxy.open(static_cast<int>(o.number("--port", 0)))) {
        std::fprintf(stderr, "net_harness proxy: cannot bind\n");
        return 1;
    }
    std::printf("proxy %d\n", NetworkSystem::getPort(proxy.getAddress()));
    std::fflush(stdout);
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    while (!gStop && millisecondsSince(start) < limit) {
        proxy.pump(millisecondsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    printCounts("up", proxy.getCounts(FaultProxy::Up));
    printCounts("down", proxy.getCounts(FaultProxy::Down));
    return 0;
}

void dumpPeer(const TestPeer& peer, const char* path)
{
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f)
        return;
    for (const auto& [sequence, digest] : peer.getSentDigests())
        std::fprintf(f, "sent %d %016llx\n", sequence, static_cast<unsigned long long>(digest));
    for (const auto& [sequence, digest] : peer.getCommits())
        std::fprintf(f, "commit %d %016llx\n", sequence, static_cast<unsigned long long>(digest));
    std::fprintf(f, "queued %d\n", peer.getCommandsQueued());
    for (int n : peer.getCommandsRun())
        std::fprintf(f, "ran %d\n", n);
    std::fclose(f);
}

int runPeer(const Options& o)
{
    const char* roleText = o.get("--role");
    if (!roleText || (std::strcmp(roleText, "client") != 0 && std::strcmp(roleText, "server") != 0)) {
        std::fprintf(stderr, "net_harness peer: --role client|server is required\n");
        return 2;
    }
    TestPeer::Role role = std::strcmp(roleText, "client") == 0 ? TestPeer::Client : TestPeer::Server;
    TestPeer peer(role, static_cast<uint32_t>(o.number("--seed", role + 1)));
    NetAddress target;
    if (o.get("--peer")) {
        if (!parseLoopback(o.get("--peer"), target)) {
            std::fprintf(stderr, "net_harness peer: --peer must be 127.0.0.1:PORT\n");
            return 2;
        }
        peer.setPeer(target);
    } else if (role == TestPeer::Client) {
        std::fprintf(stderr, "net_harness peer: a client needs --peer\n");
        return 2;
    }
    if (!peer.open(static_cast<int>(o.number("--port", 0)))) {
        std::fprintf(stderr, "net_harness peer: cannot bind\n");
        return 1;
    }
    std::printf("peer %d\n", NetworkSystem::getPort(peer.getAddress()));
    std::fflush(stdout);

    int messages = static_cast<int>(o.number("--messages", 200));
    double rate = std::max(1.0, o.number("--rate", 20));
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    int64_t last = 0, nextSend = 0;
    int quietSends = 0;
    Connection& connection = peer.getConnection();
    // Done once this end has sent its messages, all of its commands are
    // acknowledged and the other end's latest message had none left either;
    // a few more messages then carry the last acknowledgements over.
    while (!gStop && millisecondsSince(start) < limit && quietSends < 20) {
        int64_t now = millisecondsSince(start);
        peer.receiveAll();
        if (now >= nextSend) {
            peer.setQueueing(peer.getSent() < messages);
            peer.sendNext();
            nextSend = now + static_cast<int64_t>(1000.0 / rate);
            bool done = peer.getSent() >= messages && connection.getQueue().empty() &&
                        connection.getAcceptedCount() > 0 && connection.getLastCommandCount() == 0;
            quietSends = done ? quietSends + 1 : 0;
        }
        if (!peer.update(static_cast<float>(now - last) / 1000.0f))
            break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dumpPeer(peer, o.get("--dump"));
    std::printf("sent %d committed %d queued %d ran %d bad %d unknown %d drops %d pieces %d ended %d\n", peer.getSent(),
                peer.getCommits().count(), peer.getCommandsQueued(), peer.getCommandsRun().count(),
                peer.getBadCommands(), peer.getUnknownCommands(), connection.getDropLog().getTotal(),
                peer.getFragments().getDropLog().getTotal(), peer.isEnded() ? 1 : 0);
    return peer.isEnded() || quietSends < 20 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: net_harness proxy|peer [options]\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    NetServices services;
    Options options{argc, argv};
    if (std::strcmp(argv[1], "proxy") == 0)
        return runProxy(options);
    if (std::strcmp(argv[1], "peer") == 0)
        return runPeer(options);
    std::fprintf(stderr, "net_harness: unknown role %s\n", argv[1]);
    return 2;
}
