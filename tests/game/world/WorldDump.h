// The built world as text: per level its area, grid cell, depth, the eight
// neighbour slots, the four sides with their openings, seed, monster level, gate
// and entrances; per section its rows and monster levels. Golden files hold it.
#pragma once

#include <string>

#include "engine/core/String.h"
#include "engine/database/Database.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/Section.h"
#include "game/world/World.h"

// The text is compared character by character, so a change of wording or order here means writing
// the golden file again. Tests also rely on its shape: the header is exactly the first line, and
// each level's row starts with its index and a space.
inline std::string dumpWorld(const World& world)
{
    // The size is printed as -1 while no size entry is set, and as the selected size's index
    // otherwise.
    String out =
        String::format("world %s seed %u secret %u size %d levels %d secret levels %d..%d monster levels %d..%d\n",
                       world.getName().c_str(), world.getSeed(), world.getSecretSeed(),
                       world.getSizeEntryIndex() == -1 ? -1 : world.getSelectedSizeIndex(), world.getLevelCount(),
                       world.getFirstSecretLevel(), world.getLevelCountAfterSecretLevels(),
                       world.getLowestMonsterLevel(), world.getHighestMonsterLevel());
    for (int i = 0; i < world.getNumSections(); ++i) {
        const Section* s = world.getSection(i);
        out.appendFormat("section %d rows %d..%d levels %d base %d highest %d\n", i, s->getFirstRow(), s->getLastRow(),
                         s->getLevelCount(), s->getBaseMonsterLevel(), s->getHighestMonsterLevel());
    }
    for (int i = 0; i < world.getLevelCount(); ++i) {
        const Level* l = world.getLevel(i);
        // A level without an area or entry prints "-" and one without a section -1, as the secret
        // levels do.
        out.appendFormat("%d %s (%d,%d) depth %d section %d seed %08x monster %d slots", l->index,
                         l->area && l->area->getEntry() ? l->area->getEntry()->getName().c_str() : "-", l->gridX,
                         l->gridY, l->depth, l->section ? l->section->getIndex() : -1, l->seed, l->monsterLevel);
        for (int d = 0; d < kConnectedLevelCount; ++d)
            out.appendFormat(" %d", l->connectedLevels[static_cast<size_t>(d)]);
        out += " edges";
        // Each side prints as type:position, so type 2 opening at position 3 reads "2:3".
        for (int e = 0; e < kBlockEdgeCount; ++e)
            out.appendFormat(" %d:%d", l->edgeTypes[static_cast<size_t>(e)], l->edgePositions[static_cast<size_t>(e)]);
        // A level without a gate prints nothing here. Positions are rounded to one decimal, so
        // smaller shifts do not show.
        if (l->hasGatePosition)
            out.appendFormat(" gate (%.1f,%.1f)", static_cast<double>(l->gatePosition.x),
                             static_cast<double>(l->gatePosition.y));
        // "down5/0" means that the connector leads down to connector 0 of level 5.
        for (const LevelPointConnector& c : l->pointConnectors)
            out.appendFormat(" %s%d/%d (%.1f,%.1f)", c.leadsDown ? "down" : "up", c.connectedLevel,
                             c.connectedConnector, static_cast<double>(c.position.x),
                             static_cast<double>(c.position.y));
        out += "\n";
    }
    return out;
}
