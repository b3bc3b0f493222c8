// The world save: "chars/<name>.wld" holds what a rebuilt world does not
// bring back by itself (spawning state, clock, quests, factions, weather,
// unlocks and the savable entities), on top of the world's name, difficulty
// and seed, from which loading builds the same levels again.
#include <string>
#include <unordered_map>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/Resource.h"
#include "game/actors/Actor.h"
#include "game/actors/Entity.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Weather.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/NameTables.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

namespace {

// Saves of this version and below carry no faction record.
constexpr int kLastVersionWithoutFactions = 4;
// Far above what a world keeps; a larger count is a damaged file.
constexpr uint32_t kMaxSavedQuests = 4096;
constexpr int kMaxSavedUnlocks = 4096;

int blocksPerLevel()
{
    if (!gGameDefinitions)
        return 0;
    const int blocks = gGameDefinitions->getBlocksPerLevelX() * gGameDefinitions->getBlocksPerLevelY();
    return blocks > 0 ? blocks : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Level records

void GameLevelData::write(PackedData& stream) const
{
    stream.writeBoolArray(spawnedBlocks);
    stream.writeInt(spawnedBlockCount, 32);
}

bool GameLevelData::read(PackedData& stream, int blockCount)
{
    // An unsized record (no block of the level ever spawned) is stored empty.
    BitArray bits;
    stream.readBoolArray(bits, true);
    const int count = stream.readInt(32);
    if (stream.isBad())
        return false;
    if (bits.count() != 0 && bits.count() != blockCount) {
        stream.markBad("a level record for another block grid");
        return false;
    }
    if (count < 0 || count > blockCount) {
        stream.markBad("a level record's block count");
        return false;
    }
    spawnBitsSized = bits.count() != 0;
    spawnedBlocks = bits;
    spawnedBlockCount = count;
    return true;
}

// ---------------------------------------------------------------------------
// The file

bool Game::makeWorldSavePath(const String& name, String& path)
{
    // The dots go (as they always did), which also rules out "..".
    String plain;
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '.')
            plain += c;
    }
    if (plain.empty())
        return false;
    path = "chars/" + plain + ".wld";
    return true;
}

void Game::writeWorld(PackedData& stream) const
{
    stream.writeInt(kWorldSaveVersion, 32);
    stream.writeString(gWorld ? gWorld->getName() : String());
    stream.writeInt(gWorld ? gWorld->getDifficulty() : 0, 32);
    stream.writeUInt(gWorld ? gWorld->getSeed() : 0u, 32);
    for (const GameLevelData& record : levelData_)
        record.write(stream);
    gameClock_.write(stream);
    stream.writeDouble(timeOfDay_);
    stream.writeBool(leftStartLevel_);
    stream.writeBool(gameOver_);
    stream.writeUInt(static_cast<uint32_t>(quests_.count()), 32);
    for (const Quest* quest : quests_) {
        stream.writeBool(quest != nullptr);
        if (quest)
            quest->writeToWorld(stream);
    }
    if (gFactionSystem)
        gFactionSystem->save(stream);
    weather_->writeSaveData(stream);
    stream.writeStringArray(unlockNames_);
    for (const GameEntityData& slot : entities_) {
        const Entity* entity = slot.entity;
        if (!entity || !entity->shouldSave() || isRemadeOnLoad(entity))
            continue;
        stream.writeBool(true);
        entity->writeSaveHeader(stream);
        entity->writeSaveData(stream);
    }
    stream.writeBool(false);
}

bool Game::isRemadeOnLoad(const Entity* entity) const
{
    if (!entity)
        return false;
    if (entity->getCovenantIndex() != -1 || entity->getNetworkObjectType() == kNetworkObjectTypeGate)
        return true;
    if (entity == tutor_.get())
        return true;
    for (const SafePtr<Actor>& npc : npcs_)
        if (npc.get() == entity)
            return true;
    // A quest makes its actors and spawns again when its record is read, the
    // recruit from the record itself: a saved copy would stand there twice.
    if (const auto* actor = dynamic_cast<const Actor*>(entity); actor && actor->isQuestActor())
        return true;
    for (const Quest* quest : quests_)
        if (quest && (quest->actor.get() == entity || quest->secondActor.get() == entity ||
                      quest->findSpawnedEntity(entity) >= 0))
            return true;
    return false;
}

bool Game::saveWorld(const String& name)
{
    if (!running_ || !getLocalPlayer())
        return false;
    String path;
    if (!makeWorldSavePath(name, path) || !gFileSystem) {
        reportError("Couldn't save world %s\n", name.c_str());
        return false;
    }
    PackedData stream;
    writeWorld(stream);
    if (!gFileSystem->writeFileAtomic(path, kDirUser, stream.getData(), stream.getSize())) {
        reportError("Couldn't save world %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Game::readWorld(PackedData& stream)
{
    if (!gWorld)
        return false;
    const int version = stream.readInt(32);
    if (stream.isBad() || version < 1 || version > kWorldSaveVersion) {
        stream.markBad("a world save version");
        return false;
    }
    gWorld->reset();
    const String worldName = stream.readString();
    const int worldDifficulty = stream.readInt(32);
    const uint32_t seed = stream.readUInt(32);
    if (stream.isBad())
        return false;
    // An adventure the database lost would build another world under the saved records.
    const DatabaseEntry* adventure = gDatabase ? gDatabase->findEntry(worldName) : nullptr;
    if (!adventure || adventure->getType() != kDatabaseEntryTypeAdventure) {
        stream.markBad("a world save of an adventure the game does not have");
        return false;
    }
    if (worldDifficulty < 0 || worldDifficulty >= kWorldDifficultyLevelCount) {
        stream.markBad("a world save's difficulty");
        return false;
    }
    gWorld->setSeed(seed);
    if (!gWorld->create(worldName, worldDifficulty))
        return false;
    // Secret levels are chosen anew on every load.
    gWorld->setSecretSeed(RandomSystem::randomRaw(0));
    gWorld->keepLevelActive(0);
    createLevelData();

    const int blocks = blocksPerLevel();
    for (GameLevelData& record : levelData_)
        if (!record.read(stream, blocks))
            return false;
    gameClock_.read(stream);
    timeOfDay_ = stream.readDouble();
    leftStartLevel_ = stream.readBool();
    gameOver_ = stream.readBool();

    const uint32_t questCount = stream.readUInt(32);
    if (stream.isBad())
        return false;
    if (questCount > kMaxSavedQuests ||
        !stream.checkReadCount(static_cast<int>(questCount), PackedData::kMinBoolBits, PackedData::kMinBoolBytes)) {
        stream.markBad("a world save's quest count");
        return false;
    }
    quests_.assign(questCount, nullptr);
    for (uint32_t i = 0; i < questCount; ++i) {
        if (!stream.readBool())
            continue;
        auto* quest = new Quest();
        quests_[i] = quest;
        quest->gameQuestIndex = static_cast<int>(i);
        if (!quest->readFromWorld(version, stream))
            return false;
    }
    if (version > kLastVersionWithoutFactions && (!gFactionSystem || !gFactionSystem->load(stream)))
        return false;
    if (!weather_->readSaveData(stream, version))
        return false;
    Array<String> unlocks;
    stream.readStringArray(unlocks);
    if (stream.isBad() || unlocks.count() > kMaxSavedUnlocks)
        return false;
    unlockNames_ = unlocks;

    // Saved objects share a few models: each is asked for once per load (the
    // entities hold their own references).
    std::unordered_map<String, SpawnSystem::ObjectModel, std::hash<std::string>> models;
    String model;
    while (stream.readBool()) {
        Position position;
        int facing = 0;
        if (!Entity::readSaveHeader(stream, position, facing, model))
            return false;
        if (position.level < 0 || position.level >= gWorld->getLevelCount()) {
            stream.markBad("a saved entity off the world's levels");
            return false;
        }
        Entity* entity = nullptr;
        if (gSpawnSystem) {
            auto [held, added] = models.try_emplace(model);
            if (added)
                SpawnSystem::holdObjectModel(model, held->second);
            entity = gSpawnSystem->placeObjectAt(position, facing, held->second);
        }
        if (!entity) {
            // Records carry no length: what follows cannot be found.
            reportWarning("The saved entity %s could not be made again; the entities after it are lost\n",
                          model.c_str());
            return true;
        }
        // The spawner puts an object on its tile; it stood where it was saved
        // (mostly that very spot).
        const Position& placed = entity->getPosition();
        if (placed.level != position.level || placed.x != position.x || placed.y != position.y)
            entity->setPosition(position);
        entity->setMovePosition(position);
        entity->readSaveData(version, stream);
        if (stream.isBad())
            return false;
    }
    return !stream.isBad();
}

bool Game::loadWorld(const String& name)
{
    String path;
    std::vector<char> bytes;
    bool loaded = makeWorldSavePath(name, path) && gFileSystem && gFileSystem->readFile(path, bytes, kDirUser);
    if (loaded) {
        PackedData stream;
        stream.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
        stream.rewind();
        loaded = readWorld(stream);
    }
    if (loaded)
        return true;
    reportError("Couldn't load world %s\n", path.empty() ? name.c_str() : path.c_str());
    // Nothing half read stays behind to be played or saved over the file.
    reset();
    if (gWorld)
        gWorld->reset();
    return false;
}
