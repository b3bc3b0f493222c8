// net_harness: the networking's test program, in roles.
//   net_harness proxy --upstream 127.0.0.1:PORT [--port P] [--seed N] [--seconds S]
//                     [--[up-|down-]loss F] [...duplicate F] [...reorder F] [...reorder-window MS]
//                     [...delay MS] [...jitter MS] [...truncate F] [...flip F] [...garbage F]
//                     [--watch TEXT] [--faults-at S] [--clean-at S] [--damage-at S --late-flip F
//                     --late-garbage F]
//   net_harness peer  --role client|server [--port P] [--peer 127.0.0.1:PORT] [--messages N]
//                     [--rate HZ] [--seed N] [--seconds S] [--dump FILE]
//   net_harness server [--port P] [--name TEXT] [--password TEXT] [--max-players N] [--host-client]
//                     [--adventure NAME] [--time-scale F] [--seconds S] [--entities N] [--dump FILE]
//                     [--walk-host] [--commands FILE] [--numbered N] [--monsters N] [--invulnerable]
//   net_harness scale [--clients N] [--late N] [--monsters N] [--rate BYTES] [--seconds S]
//                     [--max-players N] [--frame-ms MS] [--log-dir DIR]
//   net_harness client (--lan 127.0.0.1:PORT | --server 127.0.0.1:PORT | --internet) [--name TEXT]
//                     [--class NAME] [--password TEXT] [--leave-after S] [--seconds S]
//                     [--search TEXT] [--zone N] [--user-dir DIR] [--walk] [--rate BYTES] [--seed N]
//                     [--dump FILE] [--numbered N] [--until-commands N] [--mirror game]
//   net_harness noise --target 127.0.0.1:PORT [--rate HZ] [--seed N] [--seconds S]
//   net_harness flood --target 127.0.0.1:PORT [--strangers N] [--rate HZ] [--seed N] [--seconds S]
//   net_harness master [--port P] [--key-file FILE] [--unreachable-listing] [--tamper-lists N]
//                     [--relogin-after S] [--seconds S]
//   net_harness free-port   prints a UDP port of 127.0.0.1 that nothing has bound just now, for
//                     programs that take their port from a setting
// The server's --monsters stand that many monsters of two warring factions
// about the start, inside every player's view, and make again those that
// fall; --invulnerable keeps the players standing among them.
// The scale role is a server under load: a server of that many --monsters,
// --clients client processes of this program (each at --rate bytes per
// second), and once they have their first states, --late more. It prints per
// client the seconds from its join to its first committed state and the share
// of its rate it was sent in the second half of the run, then the share of
// real time sendSnapshots took and the most memory the server held; it fails
// when a client is dropped or never commits a state.
// The server's and the client's --internet log in to the master server at
// 127.0.0.1 (its port --master-port, by default the master server's own) with
// the public key of --master-key-file (the master role writes it): the server
// then announces itself, the client lists and searches the
// servers, changes to --zone and joins the first one listed.
// Each role prints "<role> <port>" once its socket is bound (port 0 lets the
// system choose, or for server and client a port found free), runs until its
// work is done, its time is up or SIGTERM, and prints what it counted. The
// server and client roles run the game's own front ends on the staged sample
// content and print each change as it happens: "record NAME state S",
// "gone NAME" (server), "state S", "message TEXT", "servers N" (client).
// Commands both ways: the server sends each client the lines of --commands
// and --numbered numbered test commands, the client sends its own; both print
// on leaving what the test commands ran ("commands from-client ..." and
// "commands from-server ..." with the client's refusals). The client ends
// once --until-commands of the server's ran and its own were acknowledged.
// With --dump the server writes a line per state message it sent ("sent ID
// SEQUENCE DIGEST ENTITIES COMPLETE"), the clients one per state they committed
// ("commit ID SEQUENCE DIGEST ENTITIES EPOCH-MS"), DIGEST over the objects,
// ENTITIES over the numbers of the entities held after the message, COMPLETE
// 1 when those were every entity relevant to the player then (a crowded view
// fills in over several messages). With --dump-entities the server adds a
// line per entity of each state it sent ("entity ID SEQUENCE NUMBER ENTRY
// HEALTH LEVEL X Y", from the sent objects); the client's --mirror game lets
// the game client read the game section and the entities (the headless
// mirror keeps the player) and dumps the same line per entity the game client
// holds after each commit; both add a line for the player's covenant
// ("covenant ID SEQUENCE INDEX MONEY HEALTH MAXHEALTH RECRUITS... NAME").
// The proxy prints "phase NAME EPOCH-MS" as its faults change. Everything is
// sent to 127.0.0.1 only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Report.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Recruit.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/ServerSystem.h"
#include "net/transport/MasterServerChannel.h"
#include "tests/net/harness/FaultProxy.h"
#include "tests/net/harness/Fighters.h"
#include "tests/net/harness/GameMirror.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"
#include "tests/net/harness/NetServices.h"
#include "tests/net/harness/SyntheticWorld.h"
#include "tests/net/harness/TestMasterServer.h"
#include "tests/net/harness/TestPeer.h"
#include "tests/net/harness/Wanderers.h"

namespace {

std::atomic<bool> gStop{false};

void onSignal(int) { gStop = true; }

using Clock = std::chrono::steady_clock;

int64_t millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The wall clock, which every process of a scenario shares.
long long epochMilliseconds()
{
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

long maxResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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
                "overflow %d bytes %lld arrived %lld watched %d\n",
                name, c.received, c.forwarded, c.lost, c.duplicated, c.reordered, c.truncated, c.flipped, c.garbage,
                c.overflow, static_cast<long long>(c.bytes), static_cast<long long>(c.receivedBytes), c.watched);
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
    if (const char* watched = o.get("--watch"))
        proxy.watchFor(watched);
    if (!proxy.open(static_cast<int>(o.number("--port", 0)))) {
        std::fprintf(stderr, "net_harness proxy: cannot bind\n");
        return 1;
    }
    std::printf("proxy %d\n", NetworkSystem::getPort(proxy.getAddress()));
    std::fflush(stdout);
    // Phases: clean until --faults-at, the faults until --clean-at, clean
    // again until --damage-at, then bit flips and garbage inside the flow.
    const double faultsAt = o.number("--faults-at", 0), cleanAt = o.number("--clean-at", -1);
    const double damageAt = o.number("--damage-at", -1);
    FaultRates late;
    late.bitFlip = o.number("--late-flip", 0);
    late.garbage = o.number("--late-garbage", 0);
    auto phaseAt = [&](double s) {
        if (damageAt >= 0 && s >= damageAt)
            return 3;
        if (cleanAt >= 0 && s >= cleanAt)
            return 2;
        return s >= faultsAt ? 1 : 0;
    };
    static const char* const kPhases[] = {"clean", "faults", "settle", "damage"};
    int phase = -1;
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    while (!gStop && millisecondsSince(start) < limit) {
        int now = phaseAt(static_cast<double>(millisecondsSince(start)) / 1000.0);
        if (now != phase) {
            phase = now;
            proxy.setRates(FaultProxy::Up, phase == 1 ? up : phase == 3 ? late : FaultRates());
            proxy.setRates(FaultProxy::Down, phase == 1 ? down : phase == 3 ? late : FaultRates());
            std::printf("phase %s %lld\n", kPhases[phase], epochMilliseconds());
            std::fflush(stdout);
        }
        proxy.pump(millisecondsSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("seconds %.3f\n", static_cast<double>(millisecondsSince(start)) / 1000.0);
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

// Random datagrams from a socket of its own: no client's, so nothing of them may take.
int runNoise(const Options& o)
{
    NetAddress target;
    if (!parseLoopback(o.get("--target"), target)) {
        std::fprintf(stderr, "net_harness noise: --target 127.0.0.1:PORT is required\n");
        return 2;
    }
    NetSocket socket;
    NetworkSystem::makeAddress(socket.address, "127.0.0.1", 0);
    if (!gNetworkSystem->openSocket(socket, false)) {
        std::fprintf(stderr, "net_harness noise: cannot bind\n");
        return 1;
    }
    std::printf("noise %d\n", NetworkSystem::getPort(socket.address));
    std::fflush(stdout);
    std::mt19937 rng(static_cast<uint32_t>(o.number("--seed", 7)));
    const double rate = std::max(1.0, o.number("--rate", 50));
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 10) * 1000);
    Clock::time_point start = Clock::now();
    int sent = 0;
    while (!gStop && millisecondsSince(start) < limit) {
        Array<char> bytes = makeGarbage(rng);
        PackedData message;
        message.writeBytes(bytes.data(), bytes.count());
        if (gNetworkSystem->send(socket, target, message))
            ++sent;
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(1e6 / rate)));
    }
    gNetworkSystem->closeSocket(socket, true);
    std::printf("noise sent %d\n", sent);
    return 0;
}

// Strangers on sockets of their own, each sending in turn what a hostile
// client would: its join again (never reading the reply), a one-byte
// keep-alive, a LAN query and a random datagram; what comes back is read and
// counted, so the server's answers can be set against what it was sent.
int runFlood(const Options& o)
{
    NetAddress target;
    if (!parseLoopback(o.get("--target"), target)) {
        std::fprintf(stderr, "net_harness flood: --target 127.0.0.1:PORT is required\n");
        return 2;
    }
    const int count = std::clamp(static_cast<int>(o.number("--strangers", 200)), 1, 1000);
    std::vector<NetSocket> sockets(static_cast<size_t>(count));
    for (NetSocket& socket : sockets) {
        NetworkSystem::makeAddress(socket.address, "127.0.0.1", 0);
        if (!gNetworkSystem->openSocket(socket, false)) {
            std::fprintf(stderr, "net_harness flood: cannot bind\n");
            return 1;
        }
    }
    std::printf("flood %d\n", NetworkSystem::getPort(sockets[0].address));
    std::fflush(stdout);
    std::mt19937 rng(static_cast<uint32_t>(o.number("--seed", 11)));
    // Rounds a second; each stranger sends one datagram a round.
    const double rate = std::clamp(o.number("--rate", 20), 1.0, 1000.0);
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 10) * 1000);
    long long sent = 0, sentBytes = 0, received = 0, receivedBytes = 0;
    Clock::time_point start = Clock::now();
    for (int round = 0; !gStop && millisecondsSince(start) < limit; ++round) {
        for (int i = 0; i < count; ++i) {
            PackedData m;
            m.packed = true;
            switch ((round + i) % 4) {
            case 0:
                m.writeUInt(static_cast<uint32_t>(NetMessageType::JoinRequest), 8);
                m.writeInt(ServerSystem::kProtocol, 32);
                m.writeString("Stranger");
                m.writeInt(6000, 32);
                m.writeString(String());
                break;
            case 1: m.writeUInt(static_cast<uint32_t>(NetMessageType::KeepAlive), 8); break;
            case 2:
                m.writeUInt(static_cast<uint32_t>(NetMessageType::LanQuery), 8);
                m.writeInt(0, 32);
                break;
            default: {
                Array<char> bytes = makeGarbage(rng);
                m.writeBytes(bytes.data(), bytes.count());
                break;
            }
            }
            if (gNetworkSystem->send(sockets[static_cast<size_t>(i)], target, m)) {
                ++sent;
                sentBytes += m.getSize();
            }
        }
        for (NetSocket& socket : sockets)
            while (gNetworkSystem->hasPacket(socket)) {
                PackedData in;
                NetAddress from;
                gNetworkSystem->receive(socket, in, from);
                ++received;
                receivedBytes += in.getSize();
            }
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(1e6 / rate)));
    }
    for (NetSocket& socket : sockets)
        gNetworkSystem->closeSocket(socket, true);
    std::printf("flood sent %lld bytes %lld received %lld bytes %lld\n", sent, sentBytes, received, receivedBytes);
    return 0;
}

void dumpCommits(FILE* f, uint32_t id, const HeadlessMirror& mirror)
{
    if (!f)
        return;
    for (const HeadlessMirror::Commit& c : mirror.getCommits())
        std::fprintf(f, "commit %u %d %016llx %016llx %lld\n", id, c.sequence,
                     static_cast<unsigned long long>(c.digest), static_cast<unsigned long long>(c.entities), c.epochMs);
}

// The server's side of the game mirror's dump: each entity of a sent state from its objects.
void dumpSentEntities(FILE* f, uint32_t id, int sequence, const NetState& sent)
{
    // The record's fields: definition 0, position 4 to 6, health 19.
    for (const NetState::Entry& e : sent.getEntries())
        if (e.key.id >= 0 && e.key.type >= kNetworkObjectTypeActor && e.key.type <= kNetworkObjectTypeTrapGround &&
            e.object && e.object->getParmCount() > 19)
            GameMirror::dumpEntity(f, id, sequence, e.key.id, static_cast<int>(e.object->getUIntValue(0)),
                                   static_cast<int>(e.object->getUIntValue(19)),
                                   Position(static_cast<int>(e.object->getUIntValue(4)),
                                            Vector2(e.object->getFloatValue(5), e.object->getFloatValue(6))));
}

// The server's side of the player dump: the player's state as it went, from its
// object (the entity number, then the stats: Xp 17, Level 23, Money 31).
void dumpSentPlayer(FILE* f, uint32_t id, int sequence, const NetState& sent)
{
    const PackedDataObject* o = sent.find(kNetworkObjectTypePlayer, -1);
    if (!o || o->getParmCount() <= 31)
        return;
    GameMirror::dumpPlayer(f, id, sequence, static_cast<int>(o->getUIntValue(0)), static_cast<int>(o->getUIntValue(23)),
                           static_cast<int>(o->getUIntValue(17)), static_cast<int>(o->getUIntValue(31)));
}

// The server's side of the covenant dump: the player's covenant as its section went.
void dumpSentCovenant(FILE* f, uint32_t id, int sequence, Player* player)
{
    PlayerCovenant* covenant = player ? player->getPlayerCovenant() : nullptr;
    if (!covenant)
        return;
    Array<String> recruits;
    for (int slot = 0; slot < gGameDefinitions->getMaxRecruits(); ++slot) {
        const Recruit* record = covenant->getRecruit(slot);
        Actor* actor = covenant->getRecruitEntity(slot);
        if (!record)
            recruits.push_back("-");
        else if (actor)
            recruits.push_back(
                GameMirror::recruitField(actor->getDefinitionIndex(), actor->getStats()->get(kCharacterStatLevel)));
        else
            recruits.push_back(GameMirror::recruitField(record->monsterType, record->stats.get(kCharacterStatLevel)));
    }
    const Entity* stone = covenant->getLifestone();
    GameMirror::dumpCovenant(f, id, sequence, covenant->getOwnIndex(), covenant->getMoney(),
                             stone ? stone->getHealth() : 0, stone ? stone->getMaxHealth() : 0, recruits,
                             covenant->getName());
}

// ---------------------------------------------------------------- server and client

bool has(const Options& o, const char* flag)
{
    for (int i = 2; i < o.argc; ++i)
        if (std::strcmp(o.argv[i], flag) == 0)
            return true;
    return false;
}

// One line of progress, out at once: the scenario scripts watch for them.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// What the records were at the last look, printed as they change.
struct RecordWatch {
    struct Seen {
        uint32_t id;
        std::string name;
        int state;
        bool player;
    };
    std::vector<Seen> seen;

    void look()
    {
        std::vector<Seen> now;
        for (const ClientData* r : gServerSystem->getClients())
            if (r)
                now.push_back({r->clientId, r->name, r->state, r->player != nullptr});
        for (const Seen& n : now) {
            const Seen* before = nullptr;
            for (const Seen& b : seen)
                if (b.id == n.id)
                    before = &b;
            if (!before || before->state != n.state)
                std::printf("record %s state %d\n", n.name.c_str(), n.state);
            if (n.player && (!before || !before->player))
                std::printf("player %s\n", n.name.c_str());
        }
        for (const Seen& b : seen) {
            bool still = false;
            for (const Seen& n : now)
                still = still || n.id == b.id;
            if (!still)
                std::printf("gone %s %lld\n", b.name.c_str(), epochMilliseconds());
        }
        seen = std::move(now);
        std::fflush(stdout);
    }
};

// ---------------------------------------------------------------- commands both ways

// Numbered test commands go a few at a time, as a game would hold back, so
// that a message keeps to one piece.
constexpr int kCommandsInFlight = 16;

// The fighters about the start, within the view box of a player standing there.
bool spawnFighters(Fighters& fighters, int count)
{
    if (!gGame || !gGameDefinitions)
        return false;
    const Vector2 spread(gGameDefinitions->getEntitySendDistX() * 0.8f, gGameDefinitions->getEntitySendDistY() * 0.8f);
    return fighters.spawn(count, Position(gGame->getStartLevel(), gGameDefinitions->getStartPosition().toVector2()),
                          spread);
}

// Players among fighting monsters take no harm, so the fight goes on around them.
void keepPlayersStanding()
{
    for (ClientData* r : gServerSystem->getClients())
        if (r && r->player)
            r->player->setEntityFlag(Entity::kFlagInvulnerable, true);
}

// What the server sends each client: the lines of a file once, then numbered test commands.
struct CommandFeed {
    std::vector<std::string> lines;
    int numbered = 0;
    // Numbered commands queued so far, by client name.
    std::map<std::string, int> given;

    bool load(const char* file)
    {
        std::ifstream in(file);
        if (!in)
            return false;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return true;
    }
    void feed()
    {
        for (ClientData* r : gServerSystem->getClients()) {
            if (!r)
                continue;
            auto [it, fresh] = given.emplace(r->name, 0);
            if (fresh)
                for (const std::string& line : lines)
                    r->connection.queueCommand(line.c_str());
            int& n = it->second;
            while (n < numbered && r->connection.getQueue().size() < kCommandsInFlight &&
                   r->connection.queueCommand(TestPeer::numberedCommand(TestPeer::Server, n)))
                ++n;
        }
    }
};

void printCommandLog(const char* what, const TestCommandLog& log, int expected)
{
    say("commands %s %d bad %d exact %s", what, log.run.count(), log.bad, log.isExactly(expected) ? "yes" : "no");
}

// An application command the server must never be able to run on a client: it would end this one.
void quitStandIn(const Array<String>&)
{
    say("quit ran\n");
    gStop = true;
}

// ---------------------------------------------------------------- internet games

// The master-server client of a server or client role: the master server's
// key from the file its role wrote, its host 127.0.0.1, a socket of its own.
bool setUpMasterClient(const Options& o)
{
    const char* keyFile = o.get("--master-key-file");
    std::ifstream in(keyFile ? keyFile : "");
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        std::fprintf(stderr, "net_harness: --internet needs --master-key-file FILE\n");
        return false;
    }
    GameServices::setVar(MasterServerChannel::kPublicKeyVar, text.str());
    GameServices::setVar(MasterServerClient::kDefaultHostVar, "127.0.0.1");
    // A test master server on a port of its own, so that runs side by side do not meet.
    if (o.get("--master-port"))
        gMasterServerClient->setServerPortForTesting(
            static_cast<int>(o.number("--master-port", MasterServerClient::kMasterServerPort)));
    GameServices::setVar("PortMSClient", std::to_string(GameServices::findFreePort()));
    gMasterServerClient->readZones();
    gMasterServerClient->login(false, false);
    return true;
}

// The login's state and session, printed as they change.
struct MasterWatch {
    int state = 0;
    int session = -1;
    void look()
    {
        const MasterServerClient& m = *gMasterServerClient;
        if (m.getLoginState() == state && m.getSessionId() == session)
            return;
        state = m.getLoginState();
        session = m.getSessionId();
        say("master state %d session %d\n", state, session);
    }
};

int runMaster(const Options& o)
{
    TestMasterServer master;
    if (!master.isKeyValid()) {
        std::fprintf(stderr, "net_harness master: no key pair\n");
        return 1;
    }
    master.zones = {{"Zone_North", "127.0.0.1"}, {"Zone_East", "127.0.0.1"}};
    master.zoneListVersion = 3;
    master.tamperLists = static_cast<int>(o.number("--tamper-lists", 0));
    if (has(o, "--unreachable-listing"))
        master.listedPortOverride = GameServices::findFreePort();
    if (const char* keyFile = o.get("--key-file")) {
        std::ofstream out(keyFile);
        out << master.getPublicKeyText();
    }
    // Port 0 lets the system choose; the master server's own port may be held
    // by another run for a while.
    int port = static_cast<int>(o.number("--port", MasterServerClient::kMasterServerPort));
    bool bound = false;
    for (int tries = 0; tries < 600 && !gStop && !(bound = master.open(port)); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!bound) {
        std::fprintf(stderr, "net_harness master: cannot bind %d\n", port);
        return 1;
    }
    std::printf("master %d\n", master.getPort());
    std::fflush(stdout);
    master.onEvent = [](const std::string& line) { say("%s\n", line.c_str()); };

    double reloginAfter = o.number("--relogin-after", -1);
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    int64_t firstAnnounced = -1;
    bool reloginSent = false;
    while (!gStop && millisecondsSince(start) < limit) {
        master.pump();
        int64_t now = millisecondsSince(start);
        if (firstAnnounced < 0 && !master.getListings().empty())
            firstAnnounced = now;
        if (reloginAfter >= 0 && !reloginSent && firstAnnounced >= 0 &&
            now - firstAnnounced >= static_cast<int64_t>(reloginAfter * 1000)) {
            master.sendRelogin(master.getListings().front().session);
            reloginSent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("logins %d announces %d lists %d searches %d zones %d introductions %d withdraws %d logouts %d\n",
                master.count(0), master.count(2), master.count(4), master.count(10), master.count(8),
                master.getIntroductions(), master.count(6), master.count(7));
    return 0;
}

int runServer(const Options& o)
{
    GameServices services(GameServices::defaultContent(), false);
    int port = static_cast<int>(o.number("--port", 0));
    if (port == 0)
        port = GameServices::findFreePort();
    GameServices::setVar("PortServer", std::to_string(port));
    GameServices::setVar("PortClient", std::to_string(GameServices::findFreePort()));
    GameServices::setVar("ServerName", o.get("--name") ? o.get("--name") : "Harness");
    GameServices::setVar("ServerPassword", o.get("--password") ? o.get("--password") : "");
    GameServices::setVar("ServerMaxPlayers", std::to_string(static_cast<int>(o.number("--max-players", 4))));
    gServerSystem->setupSocket(true);
    if (!gServerSystem->getSocket().open) {
        std::fprintf(stderr, "net_harness server: cannot bind %d\n", port);
        return 1;
    }
    const char* adventure = o.get("--adventure") ? o.get("--adventure") : "World";
    if (!gServerSystem->startGame(false, 0, 0, 0, 0, adventure, String())) {
        std::fprintf(stderr, "net_harness server: no game of %s\n", adventure);
        return 1;
    }
    Wanderers wanderers(static_cast<uint32_t>(o.number("--seed", 3)));
    Fighters fighters(static_cast<uint32_t>(o.number("--seed", 3)));
    if (int count = static_cast<int>(o.number("--monsters", 0)); count > 0 && !spawnFighters(fighters, count)) {
        std::fprintf(stderr, "net_harness server: no monsters to spawn\n");
        return 1;
    }
    const bool invulnerable = has(o, "--invulnerable");
    if (int count = static_cast<int>(o.number("--entities", 0)); count > 0 && gGameDefinitions) {
        // About the start, wider than a view box, so they come and go.
        const Vector2 spread(gGameDefinitions->getEntitySendDistX() * 1.5f,
                             gGameDefinitions->getEntitySendDistY() * 1.5f);
        wanderers.spawn(count, Position(gGame->getStartLevel(), gGameDefinitions->getStartPosition().toVector2()),
                        spread);
    }
    FILE* dump = o.get("--dump") ? std::fopen(o.get("--dump"), "w") : nullptr;
    const bool dumpEntities = has(o, "--dump-entities");
    std::map<uint32_t, int> dumped;
    int maxQueue = 0, maxDeletions = 0, maxSounds = 0;
    HeadlessMirror mirror;
    mirror.setProfile("Host");
    mirror.setWalking(has(o, "--walk-host"), 11);
    bool hostClient = has(o, "--host-client");
    if (hostClient) {
        gClientSystem->setMirror(&mirror);
        gClientSystem->setupSocket(true);
        mirror.createPlayer(false);
        gClientSystem->joinLocal();
    }
    TestPeer::registerCommands();
    CommandFeed feed;
    feed.numbered = static_cast<int>(o.number("--numbered", 0));
    if (const char* file = o.get("--commands"); file && !feed.load(file)) {
        std::fprintf(stderr, "net_harness server: cannot read %s\n", file);
        return 1;
    }
    std::printf("server %d\n", NetworkSystem::getPort(gServerSystem->getSocket().address));
    std::fflush(stdout);
    bool internet = has(o, "--internet");
    if (internet && !setUpMasterClient(o))
        return 2;
    MasterWatch masterWatch;

    double scale = std::max(0.01, o.number("--time-scale", 1));
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    int64_t last = 0;
    double carried = 0;
    RecordWatch watch;
    while (!gStop && millisecondsSince(start) < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int64_t now = millisecondsSince(start);
        carried += static_cast<double>(now - last) * scale;
        last = now;
        auto ms = static_cast<uint32_t>(carried);
        carried -= ms;
        GameServices::runNetworkFrame(ms);
        feed.feed();
        // The host enters as the start command has it, once joined.
        if (hostClient && !gClientSystem->isStarted() && gClientSystem->getState() == ClientSystem::kStateJoined)
            gClientSystem->startClient(true);
        watch.look();
        if (internet) {
            masterWatch.look();
            // As the start of an internet server has it, once logged in.
            if (!gMasterServerClient->isAnnouncing() &&
                gMasterServerClient->getLoginState() == MasterServerClient::kLoggedIn) {
                gMasterServerClient->startAnnouncing();
                say("announcing\n");
            }
        }
        for (ClientData* r : gServerSystem->getClients()) {
            if (!r)
                continue;
            maxQueue = std::max(maxQueue, r->connection.getQueueBytes());
            maxDeletions = std::max(maxDeletions, r->getDeletionCount());
            maxSounds = std::max(maxSounds, r->sounds.count());
            int& next = dumped[r->clientId];
            if (!dump || !r->player) {
                next = r->connection.getOutgoing();
                continue;
            }
            // Each message's objects, the entities the client holds after it,
            // and whether those are all that were relevant when it went.
            Array<Entity*> relevant;
            gServerSystem->collectRelevantEntities(r->player, relevant);
            Array<int> numbers;
            for (const Entity* e : relevant)
                numbers.push_back(e->getEntityNumber());
            std::sort(numbers.begin(), numbers.end());
            for (; next < r->connection.getOutgoing(); ++next)
                if (const NetState* sent = r->connection.findSentState(next)) {
                    Array<int> held;
                    for (const NetState::Entry& e : sent->getEntries())
                        if (e.key.id >= 0 && e.key.type >= kNetworkObjectTypeActor &&
                            e.key.type <= kNetworkObjectTypeTrapGround && (held.empty() || held.back() != e.key.id))
                            held.push_back(e.key.id);
                    std::fprintf(dump, "sent %u %d %016llx %016llx %d\n", r->clientId, next,
                                 static_cast<unsigned long long>(digestState(*sent)),
                                 static_cast<unsigned long long>(digestNumbers(held)), held == numbers ? 1 : 0);
                    if (dumpEntities) {
                        dumpSentEntities(dump, r->clientId, next, *sent);
                        dumpSentCovenant(dump, r->clientId, next, r->player);
                        dumpSentPlayer(dump, r->clientId, next, *sent);
                    }
                }
        }
        wanderers.step(static_cast<float>(ms) / 1000.0f);
        if (invulnerable)
            keepPlayersStanding();
        fighters.topUp(1);
    }
    if (dump) {
        dumpCommits(dump, gClientSystem->getClientId(), mirror);
        std::fclose(dump);
    }
    printCommandLog("from-client", TestPeer::frontEndLog(TestPeer::Server), feed.numbered);
    say("\n");
    int refused = 0;
    for (const ClientData* r : gServerSystem->getClients())
        refused += r ? r->refusedInputs : 0;
    std::printf("clients %d steps %u entities %d refused %d queue %d deletions %d sounds %d rss %ld\n",
                gServerSystem->countClients(), gServerSystem->getStepCount(), wanderers.count(), refused, maxQueue,
                maxDeletions, maxSounds, maxResidentKilobytes());
    gClientSystem->setMirror(nullptr);
    return 0;
}

int runClient(const Options& o)
{
    const char* userDir = o.get("--user-dir");
    GameServices services(GameServices::defaultContent(), false, userDir ? userDir : "");
    NetAddress lan, server;
    bool byLan = parseLoopback(o.get("--lan"), lan);
    bool byAddress = parseLoopback(o.get("--server"), server);
    bool internet = has(o, "--internet");
    if (!byLan && !byAddress && !internet) {
        std::fprintf(stderr, "net_harness client: --lan or --server 127.0.0.1:PORT or --internet is required\n");
        return 2;
    }
    int port = static_cast<int>(o.number("--port", 0));
    GameServices::setVar("PortClient", std::to_string(port ? port : GameServices::findFreePort()));
    GameServices::setVar("ClientPassword", o.get("--password") ? o.get("--password") : "");
    if (o.get("--rate"))
        GameServices::setVar("n_clientRecvDataRate", o.get("--rate"));
    const bool gameMirror = o.get("--mirror") && std::strcmp(o.get("--mirror"), "game") == 0;
    if (o.get("--mirror") && !gameMirror) {
        std::fprintf(stderr, "net_harness client: --mirror takes only game\n");
        return 2;
    }
    // The game mirror's lines go out as it commits; the commits' lines at the end.
    FILE* dump = o.get("--dump") ? std::fopen(o.get("--dump"), "w") : nullptr;
    std::unique_ptr<HeadlessMirror> mirrorHolder(gameMirror ? new GameMirror(dump) : new HeadlessMirror);
    HeadlessMirror& mirror = *mirrorHolder;
    mirror.setWalking(has(o, "--walk"), static_cast<uint32_t>(o.number("--seed", 5)));
    mirror.setProfile(o.get("--name") ? o.get("--name") : "Hero");
    mirror.setCharacter(o.get("--name") ? o.get("--name") : "Hero",
                        o.get("--class") ? o.get("--class") : "ClassWarden");
    gClientSystem->setupSocket(true);
    if (!gClientSystem->getSocket().open) {
        std::fprintf(stderr, "net_harness client: cannot bind\n");
        return 1;
    }
    gClientSystem->setMirror(&mirror);
    // The game client enters with a local player of its own.
    if (gameMirror)
        mirror.createPlayer(false);
    TestPeer::registerCommands();
    gCommandSystem->registerCommand("quit", &quitStandIn, "", "", "Stands in for the application's quit", false, 0);
    const int numbered = static_cast<int>(o.number("--numbered", 0));
    const int untilCommands = static_cast<int>(o.number("--until-commands", -1));
    int numberedQueued = 0;
    std::printf("client %d\n", NetworkSystem::getPort(gClientSystem->getSocket().address));
    std::fflush(stdout);
    if (byLan) {
        gClientSystem->setLanQueryAddress(&lan);
        gClientSystem->findLocalServers();
    } else if (internet) {
        if (!setUpMasterClient(o))
            return 2;
    } else {
        gClientSystem->join(server, true);
    }
    MasterWatch masterWatch;
    std::string lastSlots;
    // The internet client's steps: list, search, change zone, join.
    enum { kListing, kSearching, kChangingZone, kJoining, kDone } internetStep = kListing;
    bool asked = false;

    double leaveAfter = o.number("--leave-after", -1);
    int64_t limit = static_cast<int64_t>(o.number("--seconds", 60) * 1000);
    Clock::time_point start = Clock::now();
    int64_t last = 0, characterSince = -1, leftAt = -1;
    int state = -1, servers = 0;
    bool left = false, reentered = false, tried = false, idle = false;
    std::string shown;
    while (!gStop && millisecondsSince(start) < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int64_t now = millisecondsSince(start);
        GameServices::runNetworkFrame(static_cast<uint32_t>(now - last));
        last = now;
        int count = gClientSystem->getAvailableServerList().count();
        if (count != servers) {
            servers = count;
            say("servers %d\n", servers);
            for (const AvailableServer& s : gClientSystem->getAvailableServerList())
                say("server %s\n", s.displayText.c_str());
        }
        if (internet) {
            MasterServerClient& m = *gMasterServerClient;
            masterWatch.look();
            bool answered = m.getPendingRequest() == MasterServerClient::kRequestNone;
            if (m.getLoginState() != MasterServerClient::kLoggedIn) {
                // Waiting for the login.
            } else if (internetStep == kListing && !asked) {
                m.requestServers(false);
                asked = true;
            } else if (internetStep == kListing && answered) {
                say("listed %d\n", count);
                GameServices::setVar("SearchServerName", o.get("--search") ? o.get("--search") : "");
                m.searchForServer(false);
                internetStep = kSearching;
            } else if (internetStep == kSearching && answered) {
                say("searched %d\n", gClientSystem->getAvailableServerList().count());
                GameServices::setVar("zone", std::to_string(static_cast<int>(o.number("--zone", 0))));
                m.login(false, false);
                internetStep = kChangingZone;
            } else if (internetStep == kChangingZone && answered) {
                say("zone %s\n", m.getZoneName().c_str());
                internetStep = kJoining;
            } else if (internetStep == kJoining && gClientSystem->getAvailableServerList().count() > 0) {
                GameServices::setVar("ServerSelectedIndex", "0");
                gClientSystem->joinServer();
                internetStep = kDone;
            }
        }
        if (byLan && !tried && servers > 0) {
            GameServices::setVar("ServerSelectedIndex", "0");
            gClientSystem->joinServer();
            tried = true;
        }
        if (!idle && gClientSystem->getReceivedCount(NetMessageType::ServerIdle) > 0) {
            idle = true;
            say("idle slots %d\n", gClientSystem->getSlotNames().count());
        }
        // The players the server lists, by name and entity, each time the list changes.
        {
            std::string listed;
            const Array<String>& names = gClientSystem->getSlotNames();
            const Array<int>& entities = gClientSystem->getSlotEntities();
            for (int i = 0; i < names.count() && i < entities.count(); ++i)
                listed += "slot " + std::to_string(i) + " " + names[static_cast<size_t>(i)].c_str() + " " +
                          std::to_string(entities[static_cast<size_t>(i)]) + "\n";
            if (listed != lastSlots) {
                lastSlots = listed;
                say("%s", listed.c_str());
            }
        }
        std::string message = gUserVarSystem->getString("NetworkMessage");
        if (message != shown) {
            shown = message;
            say("message %s\n", shown.c_str());
        }
        if (gClientSystem->getState() != state) {
            int previous = state;
            state = gClientSystem->getState();
            say("state %d\n", state);
            if (state == ClientSystem::kStateInGame)
                say("in game %lld\n", epochMilliseconds());
            if (state == ClientSystem::kStateJoined && !gClientSystem->isStarted())
                gClientSystem->startClient(true);
            // Refused, disconnected or timed out: this client is done.
            if (state == ClientSystem::kStateIdle && previous > 0)
                break;
        }
        // A join empties the queue, so the client's commands start once it is joined.
        Connection& connection = gClientSystem->getConnection();
        while (state >= ClientSystem::kStateJoined && numberedQueued < numbered &&
               connection.getQueue().size() < kCommandsInFlight &&
               connection.queueCommand(TestPeer::numberedCommand(TestPeer::Client, numberedQueued)))
            ++numberedQueued;
        if (untilCommands >= 0 && TestPeer::frontEndLog(TestPeer::Client).run.count() >= untilCommands &&
            numberedQueued == numbered && connection.getQueue().empty())
            break;
        if (state >= ClientSystem::kStateCharacterSent && characterSince < 0)
            characterSince = now;
        if (leaveAfter >= 0 && !left && characterSince >= 0 && now - characterSince >= leaveAfter * 1000) {
            gClientSystem->leaveGame(true);
            left = true;
            leftAt = now;
            say("left\n");
        }
        if (left && !reentered && now - leftAt >= 1000) {
            gClientSystem->sendEnter();
            reentered = true;
            say("entered\n");
        }
    }
    const NetDropLog& refusals = gClientSystem->getConnection().getDropLog();
    printCommandLog("from-server", TestPeer::frontEndLog(TestPeer::Client), untilCommands);
    say(" refused %d unknown %d values %d handle3 %s\n", refusals.getCommandCount(PeerCommand::Refused),
        refusals.getCommandCount(PeerCommand::Unknown), refusals.getCommandCount(PeerCommand::Value),
        gClientSystem->getHandleName(3).c_str());
    std::printf("received idle %d keepalive %d level %d start %d state %d joins %d characters %d\n",
                gClientSystem->getReceivedCount(NetMessageType::ServerIdle),
                gClientSystem->getReceivedCount(NetMessageType::KeepAlive),
                gClientSystem->getReceivedCount(NetMessageType::LevelData),
                gClientSystem->getReceivedCount(NetMessageType::StartGame),
                gClientSystem->getReceivedCount(NetMessageType::ServerState),
                gClientSystem->getReceivedCount(NetMessageType::JoinReply), mirror.getCharactersWritten());
    std::printf("final state %d commits %d drops %d warps %d\n", gClientSystem->getState(), mirror.getCommits().count(),
                gClientSystem->getConnection().getDropLog().getTotal(), mirror.getWarps());
    if (gameMirror && gGameClient->getPlayer())
        std::printf("game client player %d body %d\n", gGameClient->getPlayer()->getEntityNumber(),
                    gGameClient->getPlayerBody() ? 1 : 0);
    if (gameMirror)
        std::printf("game client commits %d entities %d\n", static_cast<GameMirror&>(mirror).getGameCommits(), [] {
            int n = 0;
            for (int i = 0; i < GameClient::kEntitySlots; ++i)
                n += gGameClient->getEntity(i) ? 1 : 0;
            return n;
        }());
    if (dump) {
        dumpCommits(dump, gClientSystem->getClientId(), mirror);
        std::fclose(dump);
    }
    std::fflush(stdout);
    gClientSystem->setMirror(nullptr);
    mirrorHolder.reset();
    return 0;
}

// ---------------------------------------------------------------- a server under load

// A client process of this program, its output into the log folder (or nowhere).
pid_t spawnClient(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// What the scale role follows of one client record.
struct LoadClient {
    uint32_t id = 0;
    std::string name;
    double joinedAt = 0;
    double firstStateAt = -1;
    // Bytes and clock at the middle of the run, when the rate share is counted from.
    double bytesAtMiddle = 0;
    double middleAt = -1;
    bool late = false;
    bool gone = false;
};

int runScale(const Options& o)
{
    const int clients = std::max(1, static_cast<int>(o.number("--clients", 8)));
    const int late = std::max(0, static_cast<int>(o.number("--late", 1)));
    const int monsters = static_cast<int>(o.number("--monsters", 1000));
    const int rate = static_cast<int>(o.number("--rate", 6000));
    const double seconds = o.number("--seconds", 20);
    const int frameMs = std::max(1, static_cast<int>(o.number("--frame-ms", 5)));
    const std::string logDir = o.get("--log-dir") ? o.get("--log-dir") : "";
    const int maxPlayers = static_cast<int>(o.number("--max-players", clients + late));

    GameServices services(GameServices::defaultContent(), false);
    // Its lines would be thousands: the counters say what matters.
    setReportSink([](int level, const String& line) {
        if (level >= kPrintWarning)
            std::fprintf(stderr, "%s", line.c_str());
    });
    const int port = GameServices::findFreePort();
    GameServices::setVar("PortServer", std::to_string(port));
    GameServices::setVar("ServerName", "Load");
    GameServices::setVar("ServerMaxPlayers", std::to_string(maxPlayers));
    gServerSystem->setupSocket(true);
    if (!gServerSystem->getSocket().open || !gServerSystem->startGame(false, 0, 0, 0, 0, "World", String())) {
        std::fprintf(stderr, "net_harness scale: no server\n");
        return 1;
    }
    Fighters fighters(7, Fighters::roomFor(maxPlayers));
    if (monsters > 0 && !spawnFighters(fighters, monsters)) {
        std::fprintf(stderr, "net_harness scale: no monsters to spawn\n");
        return 1;
    }
    std::printf("scale %d clients %d late %d monsters %d rate %d\n", port, clients, late, fighters.count(), rate);
    std::fflush(stdout);

    const std::string self = o.argv[0];
    std::vector<pid_t> children;
    auto start = [&](int i, bool isLate, double remaining) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", isLate ? "Late" : "Load", i);
        std::vector<std::string> args = {self,
                                         "client",
                                         "--server",
                                         "127.0.0.1:" + std::to_string(port),
                                         "--name",
                                         name,
                                         "--rate",
                                         std::to_string(rate),
                                         "--seed",
                                         std::to_string(i + 1),
                                         "--walk",
                                         "--seconds",
                                         std::to_string(static_cast<int>(remaining) + 5)};
        pid_t pid = spawnClient(args, logDir.empty() ? std::string() : logDir + "/" + name + ".out");
        if (pid > 0)
            children.push_back(pid);
    };
    Clock::time_point begun = Clock::now();
    auto elapsed = [&] { return static_cast<double>(millisecondsSince(begun)) / 1000.0; };
    for (int i = 0; i < clients; ++i)
        start(i, false, seconds);

    const int maxRate = gUserVarSystem->getInt("n_serverMaxDataRate");
    const double served = std::clamp(std::min(rate, maxRate), 1000, 100000);
    // A message goes whole and then pays for itself over the pause after it:
    // the bytes counted are those sent less what the pause still owes, so a
    // window's edges do not fall between a long message and its pause.
    auto usedBytes = [&](const ClientData* r) {
        return static_cast<double>(r->bytesSent) - served * std::max(0.0f, r->snapshotTimer);
    };
    std::map<uint32_t, LoadClient> followed;
    bool lateStarted = late == 0;
    double loadFrom = -1, snapshotsFrom = 0, monstersSince = 0;
    int64_t last = 0;
    while (!gStop && elapsed() < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
        const int64_t now = millisecondsSince(begun);
        GameServices::runNetworkFrame(static_cast<uint32_t>(now - last));
        last = now;
        keepPlayersStanding();
        if (elapsed() - monstersSince >= 1.0) {
            fighters.topUp();
            monstersSince = elapsed();
        }
        const double clock = gServerSystem->getClock();
        int committed = 0;
        for (ClientData* r : gServerSystem->getClients()) {
            if (!r)
                continue;
            LoadClient& c = followed[r->clientId];
            if (c.id == 0) {
                c.id = r->clientId;
                c.name = r->name.c_str();
                c.joinedAt = r->joinedAt;
                c.late = c.name.rfind("Late", 0) == 0;
            }
            if (c.firstStateAt < 0 && r->startSequence >= 0 && r->connection.getAcknowledged() > r->startSequence)
                c.firstStateAt = clock;
            committed += c.firstStateAt >= 0 && !c.late ? 1 : 0;
            // The first state of a crowded game is long and the pause after it
            // too: the share of the rate counts the second half of the run.
            if (c.middleAt < 0 && c.firstStateAt >= 0 && elapsed() >= seconds / 2) {
                c.bytesAtMiddle = usedBytes(r);
                c.middleAt = clock;
            }
        }
        for (auto& [id, c] : followed) {
            bool present = false;
            for (const ClientData* r : gServerSystem->getClients())
                present = present || (r && r->clientId == id);
            c.gone = c.gone || !present;
        }
        // The load is on once every first client has its state; then the late ones come.
        if (loadFrom < 0 && committed == clients) {
            loadFrom = elapsed();
            snapshotsFrom = gServerSystem->getSnapshotSeconds();
        }
        if (!lateStarted && loadFrom >= 0 && elapsed() - loadFrom >= 1.0) {
            for (int i = 0; i < late; ++i)
                start(i, true, seconds - elapsed());
            lateStarted = true;
        }
    }
    const double end = elapsed();
    const double serverClock = gServerSystem->getClock();
    bool ok = lateStarted && loadFrom >= 0;
    int totalEntities = gGame ? gGame->countEntities() : 0;
    for (const auto& [id, c] : followed) {
        const ClientData* r = nullptr;
        for (const ClientData* x : gServerSystem->getClients())
            r = x && x->clientId == id ? x : r;
        double share = 0;
        if (r && c.middleAt >= 0 && serverClock > c.middleAt)
            share = (usedBytes(r) - c.bytesAtMiddle) / (served * (serverClock - c.middleAt));
        std::printf("client %s%s first-state %.3f s rate-share %.3f messages %d deferred %d%s\n", c.name.c_str(),
                    c.late ? " (late)" : "", c.firstStateAt >= 0 ? c.firstStateAt - c.joinedAt : -1.0, share,
                    r ? r->stateMessages : 0, r ? r->deferredRecords : 0, c.gone ? " dropped" : "");
        ok = ok && c.firstStateAt >= 0 && !c.gone;
    }
    ok = ok && static_cast<int>(followed.size()) == clients + late;
    const double window = loadFrom >= 0 ? end - loadFrom : 0;
    if (getenv("GRIMVALE_SCALE_KINDS")) {
        std::map<int, int> kinds;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i))
                ++kinds[e->getNetworkObjectType()];
        for (auto [k, n] : kinds)
            std::printf("kind %d: %d\n", k, n);
    }
    std::printf("snapshots %.3f of real time over %.1f s, entities %d, monsters %d, rss %ld KB\n",
                window > 0 ? (gServerSystem->getSnapshotSeconds() - snapshotsFrom) / window : 0.0, window,
                totalEntities, fighters.count(), maxResidentKilobytes());
    // The clients hear the server go and end.
    gServerSystem->stop();
    for (pid_t pid : children) {
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
    std::printf("%s\n", ok ? "scale passed" : "scale FAILED: a client was dropped or never committed a state");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: net_harness proxy|peer|server|client [options]\n");
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    Options options{argc, argv};
    if (std::strcmp(argv[1], "free-port") == 0) {
        const int port = GameServices::findFreePort();
        std::printf("%d\n", port);
        return port ? 0 : 1;
    }
    // The game's front ends bring the game's services with them.
    if (std::strcmp(argv[1], "server") == 0)
        return runServer(options);
    if (std::strcmp(argv[1], "client") == 0)
        return runClient(options);
    if (std::strcmp(argv[1], "scale") == 0)
        return runScale(options);
    NetServices services;
    if (std::strcmp(argv[1], "proxy") == 0)
        return runProxy(options);
    if (std::strcmp(argv[1], "peer") == 0)
        return runPeer(options);
    if (std::strcmp(argv[1], "noise") == 0)
        return runNoise(options);
    if (std::strcmp(argv[1], "flood") == 0)
        return runFlood(options);
    if (std::strcmp(argv[1], "master") == 0)
        return runMaster(options);
    std::fprintf(stderr, "net_harness: unknown role %s\n", argv[1]);
    return 2;
}
