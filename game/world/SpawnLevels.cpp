// What a level block holds once a player comes near: the objects its layout
// names and its random monsters.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/Level.h"
#include "game/world/ServerLink.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"

namespace {

// A plain object that shows the model it was placed with.
Entity* placeModelEntity(Entity* entity, DatabaseEntry* entry, const ModelResource& model, const Position& position,
                         int spawnTag)
{
    // The entity gets its model, entry, place and direction before build runs, and it joins the
    // game after that, so the game does not see a half-made object.
    entity->setModelSetByCreator(true);
    entity->setModel(model.getName());
    entity->setDefinition(entry);
    entity->setPosition(position);
    entity->setMovePosition(position);
    entity->setDirection(spawnTag);
    entity->build();
    // Until addEntity answers with a number of zero or more, the entity belongs to this function.
    // A refusal deletes it, so the caller gets either an object the game holds or null.
    if (!gGame || gGame->addEntity(entity) < 0) {
        delete entity;
        return nullptr;
    }
    return entity;
}

} // namespace

// True means the block is settled, whether it was filled or had nothing to fill. False means it
// was not handled: no players, no world or definitions, a refused position, or a level that is not
// loaded.
bool SpawnSystem::populateBlock(int level, int blockIndex, bool force)
{
    if (!gGame || !gGame->hasPlayers() || !gWorld || !gGameDefinitions)
        return false;
    int column = 0;
    int row = 0;
    World::getBlockColumnRow(blockIndex, column, row);
    if (blockIndex < 0 || !gWorld->isBlockPositionAllowed(level, column, row))
        return false;
    // This is asked before the test for a loaded level, so an empty block counts as settled even
    // while its level is still missing.
    if (gWorld->isBlockEmpty(level, column, row))
        return true;
    if (!gWorld->isLevelLoaded(level))
        return false;
    if (!gWorld->isBlockReachable(level, column, row))
        return true;

    // All the counts are drawn here, before an object is placed, and force reaches the monster
    // count alone.
    const int monsters = gWorld->getNumMonstersForBlock(level, blockIndex, force);
    // Chests and ground traps of a block come with their classes; their counts
    // are drawn all the same, so the draws that follow stay where they are.
    (void)gWorld->getNumChestsForBlock(level, blockIndex);
    (void)gWorld->getNumTrapsForBlock(level);

    // The ranges are half open, so neighbouring blocks share no tile. With blocks 8 tiles wide,
    // column 2 covers x from 16 to 23, and 24 belongs to column 3.
    const int tilesWide = gGameDefinitions->getBlockTileWidth();
    const int tilesHigh = gGameDefinitions->getBlockTileHeight();
    for (int x = column * tilesWide; x < (column + 1) * tilesWide; ++x)
        for (int y = row * tilesHigh; y < (row + 1) * tilesHigh; ++y) {
            ResourceHandle model;
            LevelObjectCache* cache = nullptr;
            gWorld->getObjectCache(level, x, y, model, cache);
            const ModelResource* resource = resourceOf<ModelResource>(model);
            if (!resource || resource->objectType.empty() || !gDatabase->findEntry(resource->objectType))
                continue;
            // The cached facing travels as the spawn tag and ends up as the object's direction; a
            // tile without a cache record faces 0.
            placeObjectFromModel(level, x, y, model, cache ? cache->facing : 0);
        }

    // The origin is the block's corner in world units: column 2 of 8-tile blocks with tiles of 1.5
    // starts at 24.
    const float tile = gGameDefinitions->getTileSize();
    const Vector2 origin(static_cast<float>(column * tilesWide) * tile, static_cast<float>(row * tilesHigh) * tile);
    for (int i = 0; i < monsters; ++i) {
        Position spot(level, Vector2(origin.x + RandomSystem::randomScaled(static_cast<float>(tilesWide) * tile),
                                     origin.y + RandomSystem::randomScaled(static_cast<float>(tilesHigh) * tile)));
        spot.snapToGrid();
        // The result is not looked at, so the count is a number of attempts; a monster that finds
        // no place is not tried again.
        spawnRandomMonster(spot, kMonsterRarityNormal);
    }
    return true;
}

// The model's object type names a database entry, and the ObjectType string of that entry picks
// the class to make. Null covers a missing entry, an empty or unhandled type and a failed
// placement alike.
Entity* SpawnSystem::placeObjectFromModel(int level, int tileX, int tileY, const ResourceHandle& model, int spawnTag)
{
    const ModelResource* resource = resourceOf<ModelResource>(model);
    DatabaseEntry* entry = resource && gDatabase ? gDatabase->findEntry(resource->objectType) : nullptr;
    if (!entry || !gGameDefinitions)
        return nullptr;
    // The object stands one grid step inside the tile's corner: tile 3 with a tile size of 2 and a
    // grid of 0.5 gives 6.5.
    const float tile = gGameDefinitions->getTileSize();
    const float grid = gGameDefinitions->getGridSize();
    const Position position(level,
                            Vector2(static_cast<float>(tileX) * tile + grid, static_cast<float>(tileY) * tile + grid));
    static const DatabaseKey kObjectType("ObjectType");
    const String& kind = entry->getString(kObjectType);
    if (kind.empty())
        return nullptr;
    switch (gObjectTypeTable.nameToNum(kind)) {
    case kObjectTypeSimpleAnimating: return placeModelEntity(new Entity(), entry, *resource, position, spawnTag);
    case kObjectTypeItem: {
        // A layout item lies where it was put, for ever.
        Item* item = newItem(entry, true);
        ItemGround* ground = ItemGround::placeItem(position, item, true, true, false);
        // Without a ground object nothing has taken the item over, so it is deleted here.
        if (!ground) {
            delete item;
            return nullptr;
        }
        ground->setDirection(spawnTag);
        return ground;
    }
    case kObjectTypeMonster: {
        // The type is found by the entry's own name, and the monster is made with that type's
        // rarity and lowest level, not with random ones.
        const MonsterType* type = gGameDefinitions->findMonsterType(entry->getName());
        Actor* monster = type ? createMonster(type, type->rarity, type->getMinLevel(), true, false) : nullptr;
        if (!monster)
            return nullptr;
        monster->setModel(resource->getName());
        if (!placeMonster(monster, position, type))
            return nullptr;
        monster->setDirection(spawnTag);
        // The level notes the type once the monster stands in it, so a failed placement leaves no
        // trace in its list.
        if (Level* onLevel = gWorld ? gWorld->getLevel(level) : nullptr)
            onLevel->addMonsterType(const_cast<MonsterType*>(type));
        return monster;
    }
    // Doors, torches, secrets, chests, traps, gates and triggers come with their classes.
    default: return nullptr;
    }
}

Entity* SpawnSystem::placeObjectAt(const Position& position, int spawnTag, const String& modelFile)
{
    if (!gGameDefinitions || !gResourceSystem)
        return nullptr;
    const float tile = gGameDefinitions->getTileSize();
    // Written as a negation so that a tile size that is not a number is refused along with zero
    // and negative ones, before the divisions below.
    if (!(tile > 0.0f))
        return nullptr;
    ResourceHandle model;
    if (gServerLink)
        gServerLink->requestModel(modelFile, model);
    else
        gResourceSystem->request(modelFile, model);
    // Rounding down rather than towards zero keeps negative coordinates in the right tile: -0.5
    // with tiles of 1 is tile -1, not 0. The object then stands at that tile's fixed spot, not at
    // the exact position passed in.
    return placeObjectFromModel(position.level, static_cast<int>(std::floor(position.x / tile)),
                                static_cast<int>(std::floor(position.y / tile)), model, spawnTag);
}
