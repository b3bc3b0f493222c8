// The gates the game itself makes: the gate of every level that has a place
// for one, gate pairs between connected levels and the town gates.
#include "game/actors/Gate.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// A free spot this near the asked position, else the position itself.
constexpr int kGateRings = 4;

Gate* makeGate(const String& definition, const Position& at, int type)
{
    auto* gate = new Gate();
    gate->setDefinition(gDatabase ? gDatabase->findEntry(definition) : nullptr);
    gate->setGateType(type);
    gate->setPosition(at);
    gate->setMovePosition(at);
    return gate;
}

} // namespace

void Game::createGates()
{
    if (!gWorld)
        return;
    const bool connecting = gGameDefinitions && gGameDefinitions->getSpawnConnectingGates();
    for (int i = 0; i < gWorld->getLevelCount(); ++i) {
        const Level* level = gWorld->getLevel(i);
        if (!level)
            continue;
        if (level->hasGatePosition)
            addEntity(makeGate("ObjectGate", level->gatePosition, kGateTypeKnown));
        if (!connecting)
            continue;
        for (int c = 0; c < level->getNumPointConnectors(); ++c) {
            const LevelPointConnector* here = level->getPointConnectorRecord(c);
            if (!here || here->connectedLevel < i)
                continue;
            const Level* other = gWorld->getLevel(here->connectedLevel);
            const LevelPointConnector* there =
                other ? other->getPointConnectorRecord(here->connectedConnector) : nullptr;
            if (there)
                createGatePair(here->position, there->position, kGateTypeConnection);
        }
    }
    for (int i = 0; gGameDefinitions && i < gGameDefinitions->getNumTownGatePositions(); ++i)
        addEntity(makeGate("ObjectTownGate", gGameDefinitions->getTownGatePosition(i), kGateTypeTown));
}

void Game::createGatePair(const Position& a, const Position& b, int type)
{
    if (!gWorld)
        return;
    auto place = [](Gate* gate, const Position& at) {
        Position spot = at;
        // A level not loaded has no map to search (a new world's levels):
        // its connector's own spot is open by its layout.
        const Level* level = gWorld->getLevel(at.level);
        if (gGame && level && level->loadedData)
            gGame->findFreePosition(at, kGateRings, spot, gate, false, false, true, Gate::kArrivalSolidMask);
        gate->setPosition(spot);
        gate->setMovePosition(spot);
    };
    Gate* first = makeGate(gWorld->getGateName(a.level, b.level, true, type), a, type);
    Gate* second = makeGate(gWorld->getGateName(a.level, b.level, false, type), b, type);
    place(first, a);
    place(second, b);
    first->setPartner(second);
    second->setPartner(first);
    addEntity(first);
    addEntity(second);
}
