// What a level block holds once a player comes near: the objects its layout
// names, its random monsters, chests and ground traps.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Door.h"
#include "game/actors/Entity.h"
#include "game/actors/Gate.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Secret.h"
#include "game/actors/Torch.h"
#include "game/actors/Trap.h"
#include "game/actors/Trigger.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"

namespace {

// The entry and the layout's model, before the entry is read: the model stays.
void defineWithModel(Entity* entity, DatabaseEntry* entry, const HeldModel& model)
{
    entity->setModelSetByCreator(true);
    entity->setModel(model);
    entity->setDefinition(entry);
}

// Position and move position start out equal, so a new entity has no separate destination. The
// spawn tag is used directly as the direction.
void placeAt(Entity* entity, const Position& position, int spawnTag)
{
    entity->setPosition(position);
    entity->setMovePosition(position);
    entity->setDirection(spawnTag);
}

// Into the game; an entity the full table refuses is deleted.
Entity* addOrDelete(Entity* entity)
{
    // Takes over the entity. After a refusal, or with no game, the pointer passed in is dead, so
    // callers must go on with the returned one.
    if (!gGame || gGame->addEntity(entity) < 0) {
        delete entity;
        return nullptr;
    }
    return entity;
}

// A layout object that shows the model it was placed with.
Entity* placeModelEntity(Entity* entity, DatabaseEntry* entry, const HeldModel& model, const Position& position,
                         int spawnTag)
{
    // The order matters: model and entry first, then the place, then build, so build runs with all
    // of them set and the game receives a finished entity.
    defineWithModel(entity, entry, model);
    placeAt(entity, position, spawnTag);
    entity->build();
    return addOrDelete(entity);
}

// With no world the answer is 1, so the callers still have a level to set.
int monsterLevelOf(int level) { return gWorld ? gWorld->getLevelMonsterLevel(level) : 1; }

// A spot in the block: its origin plus an even offset over its width and
// height, snapped to the placement grid.
Position randomSpotInBlock(int level, const Vector2& origin, float width, float height)
{
    const float x = origin.x + RandomSystem::randomScaled(width);
    const float y = origin.y + RandomSystem::randomScaled(height);
    Position spot(level, Vector2(x, y));
    spot.snapToGrid();
    return spot;
}

// The free spot nearest the position (the position itself when none is).
void placeNear(Entity* entity, const Position& position)
{
    // The spot starts as the wanted position, so with no game the entity simply lands there.
    Position spot = position;
    if (gGame)
        gGame->findFreePosition(position, SpawnSystem::getPlacementRings(), spot, entity, false, false, true, 0);
    entity->setPosition(spot);
    entity->setMovePosition(spot);
}

// The kind of object an entry makes, read once per entry.
struct ObjectKindRecord {
    // Tells an entry without an ObjectType from one whose type has the number 0; by kind alone
    // both would read 0.
    bool named = false;
    int kind = 0;

    void read(const DatabaseEntry& e)
    {
        static const DatabaseKey kObjectType("ObjectType");
        const String& name = e.getString(kObjectType);
        named = !name.empty();
        if (named)
            kind = gObjectTypeTable.nameToNum(name);
    }
};

// The entry a model's ObjectType names, looked up once per model while the
// database and the loaded models stand: an unload anywhere forgets them all,
// so models gone leave nothing behind (and the name is compared as well).
DatabaseEntry* objectEntryOf(const ModelResource* model)
{
    if (!model || !gDatabase)
        return nullptr;
    // The name is a copy of the one the entry was looked up under, so a later call can tell
    // whether the model's name has changed. A null entry is kept too: a name the database lacks is
    // not searched for again on each call.
    struct Known {
        String objectType;
        DatabaseEntry* entry = nullptr;
    };
    static entry_read::DatabaseMemo<const ModelResource*, Known> known;
    static uint64_t unloads = 0;
    // The key is a bare pointer, and after an unload another model may get the same address.
    // Clearing first keeps it from inheriting the old model's entry.
    if (unloads != ResourceSystem::getUnloadCount()) {
        known.clear();
        unloads = ResourceSystem::getUnloadCount();
    }
    auto [found, added] = known.find(model);
    if (added || found.objectType != model->objectType) {
        found.objectType = model->objectType;
        found.entry = gDatabase->findEntry(model->objectType);
    }
    return found.entry;
}

} // namespace

// False means the block was not filled: no players, something not loaded yet, or a block that is
// not allowed. True means it is settled, which includes blocks that rightly get nothing.
bool SpawnSystem::populateBlock(int level, int blockIndex, bool force)
{
    if (!gGame || !gGame->hasPlayers() || !gWorld || !gGameDefinitions)
        return false;
    int column = 0;
    int row = 0;
    // A negative index is converted too, but the next condition tests the index first, so the
    // column and row it gave are not used.
    World::getBlockColumnRow(blockIndex, column, row);
    if (blockIndex < 0 || !gWorld->isBlockPositionAllowed(level, column, row))
        return false;
    // Asked before the level has to be loaded, so an empty block is settled even while its level
    // is not.
    if (gWorld->isBlockEmpty(level, column, row))
        return true;
    if (!gWorld->isLevelLoaded(level))
        return false;
    // An unreachable block counts as done and stays bare: not even its layout objects are placed.
    if (!gWorld->isBlockReachable(level, column, row))
        return true;

    // The force flag bears on the monsters only; chests and traps are counted without it.
    const int monsters = gWorld->getNumMonstersForBlock(level, blockIndex, force);
    const int chests = gWorld->getNumChestsForBlock(level, blockIndex);
    const int traps = gWorld->getNumTrapsForBlock(level);

    const int tilesWide = gGameDefinitions->getBlockTileWidth();
    const int tilesHigh = gGameDefinitions->getBlockTileHeight();
    // The tiles of this block alone, upper bound excluded: with blocks 16 tiles wide, column 2
    // covers x from 32 to 47.
    for (int x = column * tilesWide; x < (column + 1) * tilesWide; ++x)
        for (int y = row * tilesHigh; y < (row + 1) * tilesHigh; ++y) {
            // Both are new for each tile, so a tile without an object cannot take over the model
            // or facing of the one before.
            ResourceHandle model;
            LevelObjectCache* cache = nullptr;
            gWorld->getObjectCache(level, x, y, model, cache);
            const ModelResource* resource = resourceOf<ModelResource>(model);
            // Most of the sorting out is done here, before anything is held. The entry found is
            // remembered per model, so looking it up again in hold costs little.
            if (!resource || resource->objectType.empty() || !objectEntryOf(resource))
                continue;
            ObjectModel held;
            // The resource is already at hand, so it is passed along instead of being fetched a
            // second time.
            held.hold(model, resource);
            placeObject(level, x, y, held, cache ? cache->facing : 0);
        }

    // The block in world units: 16 tiles of size 2 make a width of 32, and column 3 then starts at
    // x = 96.
    const float tile = gGameDefinitions->getTileSize();
    const float width = static_cast<float>(tilesWide) * tile;
    const float height = static_cast<float>(tilesHigh) * tile;
    const Vector2 origin(static_cast<float>(column) * width, static_cast<float>(row) * height);
    // Random content follows the layout's objects, so the search for a free place runs with those
    // already in the game. Results are ignored: a spawn that fails is not tried again, and the
    // block may end up with fewer than the count.
    for (int i = 0; i < monsters; ++i)
        spawnRandomMonster(randomSpotInBlock(level, origin, width, height), kMonsterRarityNormal);
    for (int i = 0; i < chests; ++i)
        spawnChest(randomSpotInBlock(level, origin, width, height));
    // The -1 makes spawnGroundTrap use the level's monster level.
    for (int i = 0; i < traps; ++i)
        spawnGroundTrap(randomSpotInBlock(level, origin, width, height), -1);
    return true;
}

Entity* SpawnSystem::placeObjectFromModel(int level, int tileX, int tileY, const ResourceHandle& model, int spawnTag)
{
    // Held only for the length of this call, for callers that have no more than a handle.
    ObjectModel held;
    held.hold(model);
    return placeObject(level, tileX, tileY, held, spawnTag);
}

// The entity returned is already in the game, which owns it. Null is not always a failure: an item
// that went into a chest gives null as well.
Entity* SpawnSystem::placeObject(int level, int tileX, int tileY, const ObjectModel& taken, int spawnTag)
{
    // Pointers kept from before an unload or a database change may be gone.
    ObjectModel again;
    // Only the handle is taken over from a stale model; resource and entry are looked up anew from
    // it.
    const bool stale = taken.isStale();
    if (stale)
        again.hold(taken.held.handle);
    // The local copy is declared outside the branch because this reference, and those taken from
    // it, point into it until the function ends.
    const ObjectModel& held = stale ? again : taken;
    const HeldModel& model = held.held;
    const ModelResource* resource = held.resource;
    DatabaseEntry* entry = held.entry;
    // An entry also implies a resource, since take sets both and finds no entry for a null model.
    // The monster case relies on this when it reads the resource's name.
    if (!entry || !gGameDefinitions)
        return nullptr;
    const float tile = gGameDefinitions->getTileSize();
    const float grid = gGameDefinitions->getGridSize();
    // The tile's corner plus one grid unit on both axes: tile (3, 5) with tile size 2 and grid 1
    // gives (7, 11).
    const Position position(level,
                            Vector2(static_cast<float>(tileX) * tile + grid, static_cast<float>(tileY) * tile + grid));
    const ObjectKindRecord& kind = entry_read::cachedRecord<ObjectKindRecord>(*entry);
    if (!kind.named)
        return nullptr;
    switch (kind.kind) {
    case kObjectTypeDoor: return placeModelEntity(new Door(), entry, model, position, spawnTag);
    case kObjectTypeTorch: return placeModelEntity(new Torch(), entry, model, position, spawnTag);
    case kObjectTypeSecret: return placeModelEntity(new Secret(), entry, model, position, spawnTag);
    case kObjectTypeSimpleAnimating: return placeModelEntity(new Entity(), entry, model, position, spawnTag);
    case kObjectTypeItem: {
        // Tried before any item is made, so when a chest takes the entry there is nothing to
        // delete. The null then means that no ground item exists.
        if (putIntoNearbyChest(entry, position))
            return nullptr;
        // A layout item lies where it was put, for ever.
        Item* item = newItem(entry, true);
        ItemGround* ground = ItemGround::placeItem(position, item, true, true, false);
        // A failed placing leaves the item with this function, so it is deleted here.
        if (!ground) {
            delete item;
            return nullptr;
        }
        ground->setDirection(spawnTag);
        return ground;
    }
    case kObjectTypeMonster: {
        const MonsterType* type = gGameDefinitions->findMonsterType(entry->getName());
        if (!type && entry->getType() == kDatabaseEntryTypeActor) {
            // A creature of no monster type (a cairn's wisp) is made of its
            // entry alone, as the behaviour that calls it up makes it.
            auto* creature = new Actor();
            defineWithModel(creature, entry, model);
            placeAt(creature, position, spawnTag);
            return addOrDelete(creature);
        }
        // A monster of the layout has no rolled rarity and no drawn level: it gets its type's own
        // rarity and lowest level. An entry with neither a type nor the actor kind makes nothing.
        Actor* monster = type ? createMonster(type, type->rarity, type->getMinLevel(), true, false) : nullptr;
        if (!monster)
            return nullptr;
        // createMonster was told to keep the creator's model but was not given one, so the
        // layout's model is set here.
        monster->setModel(resource->getName());
        // When the game refuses the monster, placeMonster has already deleted it, so there must be
        // no delete here.
        if (!placeMonster(monster, position, type))
            return nullptr;
        // placeMonster sets positions only; the layout's facing has to be added afterwards.
        monster->setDirection(spawnTag);
        if (Level* onLevel = gWorld ? gWorld->getLevel(level) : nullptr)
            onLevel->addMonsterType(const_cast<MonsterType*>(type));
        return monster;
    }
    case kObjectTypeChest: {
        auto* chest = new Chest();
        defineWithModel(chest, entry, model);
        chest->setLevel(monsterLevelOf(level));
        chest->randomize(level);
        // The layout's facing stands over the drawn one.
        placeAt(chest, position, spawnTag);
        // The chest must stand at its place by now, because nearby is measured from there. An item
        // laid after the chest takes the other way, through putIntoNearbyChest.
        chest->collectNearbyItems();
        return addOrDelete(chest);
    }
    case kObjectTypeTrap: {
        auto* trap = new TrapGround();
        defineWithModel(trap, entry, model);
        // The level is set ahead of build, so build runs with it.
        trap->setLevel(monsterLevelOf(level));
        trap->build();
        placeAt(trap, position, spawnTag);
        return addOrDelete(trap);
    }
    case kObjectTypeGate: {
        auto* gate = new Gate();
        defineWithModel(gate, entry, model);
        placeAt(gate, position, spawnTag);
        static const DatabaseKey kTeleportStart("TeleportStart");
        static const DatabaseKey kTeleportEnd("TeleportEnd");
        // The start flag wins when an entry sets both; an entry with neither is a gate down.
        gate->setGateType(entry->getBool(kTeleportStart) ? kGateTypeTeleportStart
                          : entry->getBool(kTeleportEnd) ? kGateTypeTeleportEnd
                                                         : kGateTypeDown);
        return addOrDelete(gate);
    }
    case kObjectTypeTrigger: return placeModelEntity(new Trigger(), entry, model, position, spawnTag);
    default: return nullptr;
    }
}

// True only when a chest has really taken the entry; the caller then lays nothing on the ground.
bool SpawnSystem::putIntoNearbyChest(DatabaseEntry* entry, const Position& position)
{
    if (!gGame || !Chest::isContentEntry(entry))
        return false;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(position, Chest::kLayoutItemSearchRadius, false, near);
    Chest* nearest = nullptr;
    float best = 0.0f;
    for (Entity* e : near) {
        // The object type test is also what allows the static_cast below. Chests on another level
        // are left out.
        if (e->getNetworkObjectType() != kNetworkObjectTypeChest || e->getPosition().level != position.level)
            continue;
        const float d = e->getPosition().getDistanceTo(position);
        // The first chest is taken at whatever distance, later ones only if strictly nearer. With
        // distances 3, 1.5 and 1.5 the second is chosen.
        if (!nearest || d < best) {
            nearest = static_cast<Chest*>(e);
            best = d;
        }
    }
    // Only the nearest chest is asked. If it refuses, no other is tried and the item goes on the
    // ground.
    return nearest && nearest->addContent(entry, position);
}

Chest* SpawnSystem::spawnChest(const Position& position)
{
    Chest* chest = createChest(position.level, nullptr, 0);
    if (!chest)
        return nullptr;
    placeNear(chest, position);
    // addOrDelete returns the same pointer or null, so the cast back to the chest holds.
    return static_cast<Chest*>(addOrDelete(chest));
}

// The two levels differ: levelIndex says which level's traps to pick from, level is the base for
// the trap's own strength. The trap is not in the game yet and belongs to the caller.
TrapGround* SpawnSystem::createGroundTrap(int levelIndex, int level)
{
    DatabaseEntry* entry = gWorld ? gWorld->pickTrapEntry(levelIndex) : nullptr;
    if (!entry)
        return nullptr;
    auto* trap = new TrapGround();
    trap->setDefinition(entry);
    // A trap's level is drawn by the rule for dropped items of normal rarity, with the same spread
    // and limits, so it can differ from the level passed in.
    trap->setLevel(pickItemLevel(level, minItemDropLevelSpread_, maxItemDropLevelSpread_, kItemRarityNormal,
                                 itemDropAboveBaseLevel_, maxItemDropLevelAboveBase_));
    trap->build();
    return trap;
}

TrapGround* SpawnSystem::spawnGroundTrap(const Position& position, int level)
{
    // A negative level stands for the monster level of the level the position lies on; 0 and above
    // are taken as given.
    TrapGround* trap = createGroundTrap(position.level, level < 0 ? monsterLevelOf(position.level) : level);
    if (!trap)
        return nullptr;
    placeNear(trap, position);
    return static_cast<TrapGround*>(addOrDelete(trap));
}

void SpawnSystem::requestObjectModel(const String& modelFile, ResourceHandle& model)
{
    // The server link comes first when there is one, and through it the clients learn of the model
    // too. The resource system is asked directly only without a link.
    if (gServerLink)
        gServerLink->requestModel(modelFile, model);
    else if (gResourceSystem)
        gResourceSystem->request(modelFile, model);
}

void SpawnSystem::holdObjectModel(const String& modelFile, ObjectModel& model)
{
    // The local handle serves only to pass the request's result on; what lasts is the hold taken
    // by the model.
    ResourceHandle handle;
    requestObjectModel(modelFile, handle);
    model.hold(handle);
}

void SpawnSystem::ObjectModel::hold(const ResourceHandle& model)
{
    // The unload count first: an unload while the resource is fetched makes it stale.
    held.hold(model);
    take(resourceOf<ModelResource>(model));
}

// For a caller that has already fetched the resource. No unload may happen between that fetch and
// this call: the count is recorded here, so an earlier unload would go unnoticed by isStale.
void SpawnSystem::ObjectModel::hold(const ResourceHandle& model, const ModelResource* fetched)
{
    held.hold(model);
    take(fetched);
}

void SpawnSystem::ObjectModel::take(const ModelResource* fetched)
{
    // Resource, entry and revision are set together and belong together; isStale judges all of
    // them at once. A null resource gives a null entry, which placeObject turns down.
    resource = fetched;
    entry = objectEntryOf(resource);
    revision = Database::getRevision();
}

bool SpawnSystem::ObjectModel::isStale() const
{
    // Either change is enough: an unload can take away the resource, a database change the entry.
    return held.unloads != ResourceSystem::getUnloadCount() || revision != Database::getRevision();
}

Entity* SpawnSystem::placeObjectAt(const Position& position, int spawnTag, const String& modelFile)
{
    // Checked before the request, so that a game without a usable tile size does not ask for a
    // model in vain. The negated comparison also turns away a size that is not a number.
    if (!gGameDefinitions || !gResourceSystem || !(gGameDefinitions->getTileSize() > 0.0f))
        return nullptr;
    ResourceHandle model;
    requestObjectModel(modelFile, model);
    return placeObjectAt(position, spawnTag, model);
}

Entity* SpawnSystem::placeObjectAt(const Position& position, int spawnTag, const ResourceHandle& model)
{
    ObjectModel held;
    held.hold(model);
    return placeObjectAt(position, spawnTag, held);
}

Entity* SpawnSystem::placeObjectAt(const Position& position, int spawnTag, const ObjectModel& model)
{
    if (!gGameDefinitions || !gResourceSystem)
        return nullptr;
    const float tile = gGameDefinitions->getTileSize();
    // The tile size is a divisor below, so zero must not get through.
    if (!(tile > 0.0f))
        return nullptr;
    // Rounds down, not towards zero: x = -1 with tile size 2 gives tile -1, where a plain cast
    // would give 0. The object then stands at that tile's usual spot, not at the exact position
    // passed in.
    return placeObject(position.level, static_cast<int>(std::floor(position.x / tile)),
                       static_cast<int>(std::floor(position.y / tile)), model, spawnTag);
}

namespace {

// A saved model name is outside input: a relative path of printable
// characters to a model file, never above the asset folders.
bool isPlausibleModelName(const String& name)
{
    constexpr int kMaxModelNameBytes = 255;
    // The test for empty comes first because name[0] is read in the same condition. The extension
    // is compared without regard to case, so "A.MDL" passes.
    if (name.empty() || name.length() > kMaxModelNameBytes || name[0] == '/' ||
        FileSystem::getExtension(name).compareNoCase("mdl") != 0)
        return false;
    for (char c : name) {
        // Read as unsigned, since a plain char may be negative above 0x7f. The range lets through
        // space to tilde; backslash and colon are barred as Windows separators and drive marks.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e || c == '\\' || c == ':')
            return false;
    }
    // Two dots in a row are refused wherever they stand, so even a harmless "a..b.mdl" fails.
    return name.find("..") == String::npos;
}

// The kind a model's entry names; false for none that placeObject makes.
bool kindOfModel(const ModelResource* resource, int& kind)
{
    // A null resource is allowed and ends here, as it has no entry.
    DatabaseEntry* entry = objectEntryOf(resource);
    if (!entry)
        return false;
    const ObjectKindRecord& record = entry_read::cachedRecord<ObjectKindRecord>(*entry);
    // Written even when the answer is false, so callers must go by the return value. Both ends of
    // the range are excluded.
    kind = record.kind;
    return record.named && kind > kObjectTypeNormal && kind < kObjectTypeCount;
}

} // namespace

// On false the caller's model is left as it was.
bool SpawnSystem::holdSavedModel(const String& modelFile, ObjectModel& model)
{
    if (!gResourceSystem || !isPlausibleModelName(modelFile))
        return false;
    // Looked at before the clients hear of it: a name the assets lack would end their program.
    ResourceHandle probe;
    // Goes straight to the resource system and not through requestObjectModel, which would use the
    // server link.
    gResourceSystem->request(modelFile, probe);
    // The cast fails both for a file that was not found and for a resource that is not a model.
    const bool found = dynamic_cast<ModelResource*>(gResourceSystem->getIfFound(probe)) != nullptr;
    if (found)
        holdObjectModel(modelFile, model);
    // Let go on both paths, and only after holdObjectModel has taken its own hold on the same
    // file.
    gResourceSystem->release(probe);
    return found;
}

bool SpawnSystem::canMakeAgainFromModel(const Entity* entity)
{
    if (!entity || !gResourceSystem || !entity->getModelHandle().isValid())
        return false;
    // A handle whose resource is not found gives null here, which kindOfModel answers with false.
    const auto* resource = dynamic_cast<const ModelResource*>(gResourceSystem->getIfFound(entity->getModelHandle()));
    int kind = 0;
    return kindOfModel(resource, kind);
}

// Makes an entity of the class that fits the model, without placing it or adding it to the game;
// it belongs to the caller. Each path returns one, at worst a plain Entity with neither model nor
// entry.
Entity* SpawnSystem::newRecordReader(const ObjectModel& model)
{
    int kind = 0;
    DatabaseEntry* entry = model.entry;
    if (!entry || !kindOfModel(model.resource, kind))
        return new Entity();
    Entity* reader = nullptr;
    switch (kind) {
    case kObjectTypeDoor: reader = new Door(); break;
    case kObjectTypeTorch: reader = new Torch(); break;
    case kObjectTypeTrigger: reader = new Trigger(); break;
    case kObjectTypeChest: reader = new Chest(); break;
    case kObjectTypeMonster: {
        const MonsterType* type = gGameDefinitions ? gGameDefinitions->findMonsterType(entry->getName()) : nullptr;
        // The random enchantments are left out here. This monster returns at once and skips
        // defineWithModel, as createMonster has set it up from its type; if none is made, a plain
        // Actor takes its place.
        if (type)
            if (Actor* monster = createMonster(type, type->rarity, type->getMinLevel(), true, true))
                return monster;
        reader = new Actor();
        break;
    }
    // The other kinds keep no record of their own.
    default: return new Entity();
    }
    // Reached by the kinds that broke out of the switch, so reader is set by now.
    defineWithModel(reader, entry, model.held);
    return reader;
}
