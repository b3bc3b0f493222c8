// What the fuzz targets of a running game share: the game stack over the staged
// sample content once per process (in local mode, so that nothing leaves the
// machine), no report lines, which would only slow the run down, a game of the
// sample adventure, and a client's section of the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/game/FuzzRecords.h"
#include "game/server/Game.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

inline void startSampleServices()
{
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
}

// The game starts at the first call, with that call's settings (as
// ServerSystem::startGame takes them); later calls find it running.
inline void startSampleGame(int startingLevel = 0, int covenantDifficulty = 0, int worldDifficulty = 0,
                            int numAiCovenants = 0)
{
    startSampleServices();
    static bool started = gServerSystem->startGame(false, startingLevel, covenantDifficulty, worldDifficulty,
                                                   numAiCovenants, "World", String());
    fuzzCheck(started);
}

// A joining client's section of the input, packed as clients send it. False
// for an input larger than any section.
inline bool readJoinInput(PackedData& section, const uint8_t* data, size_t size)
{
    if (size > 65536)
        return false;
    readInput(section, data, size, true);
    return true;
}

// A few steps of the game with the object in it, then its state as its client
// gets it, which must write whole.
template <class T>
void stepThenWriteState(T& object)
{
    for (int i = 0; i < 3; ++i)
        gGame->update(0.05f);
    PackedData state;
    state.packed = true;
    object.writePackedData(state);
    fuzzCheck(!state.isBad());
}

// A client at the address asks to join as this version's client does; the
// server's record of it, null when it was refused.
inline ClientData* joinSampleGame(const NetAddress& from)
{
    PackedData m;
    m.packed = true;
    m.writeUInt(static_cast<uint32_t>(NetMessageType::JoinRequest), 8);
    m.writeInt(1, 32);
    m.writeString("Fuzz");
    m.writeInt(6000, 32);
    m.writeString(String());
    gServerSystem->handleMessage(from, m);
    return gServerSystem->findClientByAddress(from);
}
