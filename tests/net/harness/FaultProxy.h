// A UDP relay between clients and one server that damages the traffic the
// way networks do: loss, duplication, reordering, delay with jitter,
// truncation, bit flips and injected garbage, each at its own rate per
// direction and drawn from a seeded generator, every fault counted. Each
// client address gets an upstream socket of its own, so the server sees one
// peer per client. Everything stays on 127.0.0.1.
#pragma once

#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Containers.h"
#include "net/transport/NetworkSystem.h"

struct FaultRates {
    double loss = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0; // fraction held back by up to reorderWindowMs more
    int reorderWindowMs = 0;
    int delayMs = 0;
    int jitterMs = 0;
    double truncate = 0.0;
    double bitFlip = 0.0;
    double garbage = 0.0; // extra random datagrams per forwarded one
};

struct FaultCounts {
    int received = 0;
    int forwarded = 0;
    int lost = 0;
    int duplicated = 0;
    int reordered = 0;
    int truncated = 0;
    int flipped = 0;
    int garbage = 0;
    int overflow = 0;          // dropped because too many were held
    int64_t bytes = 0;         // forwarded bytes
    int64_t receivedBytes = 0; // bytes as they arrived, before any fault
    int watched = 0;           // datagrams that held the watched bytes
};

// Random bytes of 1 to 1400, now and then headed by a type the game reads.
Array<char> makeGarbage(std::mt19937& rng);

class FaultProxy {
public:
    enum Direction { Up = 0, Down = 1 }; // Up: client to server
    static constexpr int kMaxRoutes = 64;
    static constexpr int kMaxHeld = 8192;

    FaultProxy(const NetAddress& upstream, uint32_t seed);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // Binds 127.0.0.1 at the port (0: one the system chooses).
    bool open(int port);
    const NetAddress& getAddress() const { return listen_.address; }

    void setRates(Direction direction, const FaultRates& rates) { rates_[direction] = rates; }
    // Counts the datagrams (as they arrive, both ways) that hold these bytes anywhere.
    void watchFor(const std::string& bytes) { watched_ = bytes; }
    const FaultCounts& getCounts(Direction direction) const { return counts_[direction]; }

    // The address the server sees for a client, its route made now when missing.
    const NetAddress* route(const NetAddress& client);
    int getRouteCount() const { return routes_.count(); }
    int getHeldCount() const { return static_cast<int>(held_.size()); }

    // Reads what waits on every socket, damages it and sends whatever is due at nowMs.
    void pump(int64_t nowMs);

private:
    struct Route {
        NetAddress client;
        NetSocket upstream;
    };
    struct Held {
        int64_t due = 0;
        int64_t order = 0;
        NetSocket* socket = nullptr;
        NetAddress to;
        Array<char> bytes;
        bool operator>(const Held& other) const { return due != other.due ? due > other.due : order > other.order; }
    };

    Route* findRoute(const NetAddress& client);
    void take(Direction direction, NetSocket& out, const NetAddress& to, Array<char> bytes, int64_t now);
    void hold(Direction direction, NetSocket& out, const NetAddress& to, Array<char> bytes, int64_t now);
    bool chance(Direction direction, double rate);

    std::string watched_;
    NetAddress upstream_;
    NetSocket listen_;
    Array<Route*> routes_;
    FaultRates rates_[2];
    FaultCounts counts_[2];
    std::mt19937 rng_[2];
    std::priority_queue<Held, std::vector<Held>, std::greater<Held>> held_;
    int64_t order_ = 0;
};
