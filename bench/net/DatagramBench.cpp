// The packet layer's two costs. Small messages: 200 bytes through send,
// hasPacket and receive on 127.0.0.1, against a plain sendto/recvfrom loop
// between two sockets of the same kind in the same run (goal: at least half
// its rate). Large messages: 30,000 bytes cut into pieces, carried through
// the loopback queue and reassembled, against memcpy of the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "net/transport/FragmentBuffer.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/NetServices.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The bytes follow a pattern that repeats every 256 positions (38 at index 1, 69 at index 2), so
// pieces lost or joined in the wrong order are likely to show up in a byte comparison. The first
// byte is then overwritten with 3, which means the size must be at least 1.
PackedData message(int bytes)
{
    std::vector<char> data(static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
        data[static_cast<size_t>(i)] = static_cast<char>(i * 31 + 7);
    data[0] = 3;
    PackedData m;
    m.packed = true;
    m.writeBytes(data.data(), bytes);
    return m;
}

// Port 0 leaves the choice of port to the system. BM_SmallMessages sends to the receiver's address
// afterwards, so it depends on openSocket having stored the chosen port there. NetServices must
// exist before this is called.
NetSocket openLoopback()
{
    NetSocket s;
    NetworkSystem::makeAddress(s.address, "127.0.0.1", 0);
    gNetworkSystem->openSocket(s, false);
    return s;
}

// Two raw sockets on 127.0.0.1 for the baseline.
struct PlainPair {
    int a = -1, b = -1;
    sockaddr_in to{};
    PlainPair()
    {
        a = socket(AF_INET, SOCK_DGRAM, 0);
        b = socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still zero here, so the kernel picks a free one. Socket a is
        // never bound by hand; its first sendto gives it a port.
        bind(b, reinterpret_cast<sockaddr*>(&to), sizeof to);
        socklen_t n = sizeof to;
        // Reads the chosen port back into the address that sendto later uses as its destination;
        // without this the datagrams would go to port 0.
        getsockname(b, reinterpret_cast<sockaddr*>(&to), &n);
    }
    ~PlainPair()
    {
        close(a);
        close(b);
    }
};

void BM_SmallMessages(benchmark::State& state)
{
    NetServices services;
    NetSocket sender = openLoopback(), receiver = openLoopback();
    PlainPair plain;
    PackedData m = message(200);
    char buffer[65536];
    Clock::duration ours{}, baseline{};
    int64_t count = 0;
    // Both paths take a turn in every iteration, so a slow spell of the machine tends to weigh on
    // both alike. The reading t1 ends one span and starts the other.
    for (auto _ : state) {
        auto t0 = Clock::now();
        gNetworkSystem->send(sender, receiver.address, m);
        while (!gNetworkSystem->hasPacket(receiver)) {}
        PackedData in;
        NetAddress from;
        gNetworkSystem->receive(receiver, in, from);
        auto t1 = Clock::now();
        sendto(plain.a, m.getData(), 200, 0, reinterpret_cast<const sockaddr*>(&plain.to), sizeof plain.to);
        // The plain path also waits for readiness before it reads, the counterpart of the
        // hasPacket loop above. A timeout of 1 ms or an error simply repeats the poll.
        pollfd ready{plain.b, POLLIN, 0};
        while (poll(&ready, 1, 0) < 1) {}
        sockaddr_in source{};
        socklen_t length = sizeof source;
        ssize_t got = recvfrom(plain.b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &length);
        auto t2 = Clock::now();
        ours += t1 - t0;
        baseline += t2 - t1;
        ++count;
        // Checked after t2, so the comparison costs neither side any time.
        if (in.getSize() != 200 || got != 200)
            state.SkipWithError("a message went missing");
    }
    gNetworkSystem->closeSocket(sender, true);
    gNetworkSystem->closeSocket(receiver, true);
    state.counters["ours_per_s"] = static_cast<double>(count) / seconds(ours);
    state.counters["plain_per_s"] = static_cast<double>(count) / seconds(baseline);
    // Both rates share the same count, so it cancels out: 4 s for the packet layer against 2 s for
    // the plain loop gives 0.5, exactly the goal.
    state.counters["rate_vs_plain"] = seconds(baseline) / seconds(ours);
}
BENCHMARK(BM_SmallMessages);

void BM_LargeMessagesInPieces(benchmark::State& state)
{
    NetServices services;
    NetSocket sender, receiver;
    NetworkSystem::makeAddress(sender.address, "127.0.0.1", 26503);
    NetworkSystem::makeAddress(receiver.address, "127.0.0.1", 26504);
    NetAddress to = receiver.address;
    // Only the copy used as destination is marked local, and no socket is opened in this
    // benchmark: the pieces travel through the loopback queue instead of the kernel.
    NetworkSystem::markLocal(to);
    const int kBytes = 30000;
    PackedData m = message(kBytes);
    std::vector<char> copy(kBytes);
    FragmentBuffer buffer;
    Clock::duration pieces{}, memcpyTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        gNetworkSystem->sendFragmented(sender, to, m);
        PackedData whole;
        // Everything was queued by sendFragmented on this same thread, so an empty queue means all
        // pieces were handled and no waiting is needed.
        while (gNetworkSystem->hasPacket(receiver)) {
            PackedData piece;
            NetAddress from;
            gNetworkSystem->receive(receiver, piece, from);
            piece.rewind();
            // Steps over the leading 8 bits, so that addFragment starts reading right behind them.
            piece.readUInt(8);
            buffer.addFragment(piece);
            // Tried after each piece without looking at the outcome; the size and content check
            // behind the timed part decides whether the message was completed.
            buffer.takeMessage(whole);
        }
        auto t1 = Clock::now();
        std::memcpy(copy.data(), m.getData(), kBytes);
        // Makes the compiler treat memory as observed, so the memcpy cannot be dropped or moved
        // past the clock reading.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        pieces += t1 - t0;
        memcpyTime += t2 - t1;
        if (whole.getSize() != kBytes || std::memcmp(whole.getData(), m.getData(), kBytes) != 0)
            state.SkipWithError("the message came back different");
        benchmark::DoNotOptimize(copy.data());
    }
    double bytes = static_cast<double>(kBytes) * static_cast<double>(state.iterations());
    state.counters["pieces_MBps"] = bytes / seconds(pieces) / 1e6;
    state.counters["memcpy_MBps"] = bytes / seconds(memcpyTime) / 1e6;
    // A ratio of times, so larger is slower, the reverse of rate_vs_plain in the small message
    // benchmark.
    state.counters["pieces_vs_memcpy"] = seconds(pieces) / seconds(memcpyTime);
}
BENCHMARK(BM_LargeMessagesInPieces);

} // namespace
