// The world save: "chars/<name>.wld" holds what a rebuilt world does not
// bring back by itself (spawning state, clock, quests, factions, weather,
// unlocks and the savable entities), on top of the world's name, difficulty
// and seed, from which loading builds the same levels again.
#include <zlib.h>

#include <cstring>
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
// The trailer after the end flag: this tag as a string, then the CRC-32 of
// every byte before the tag. Files without it (older builds) still load.
constexpr const char* kTrailerTag = "CRC";
constexpr int kTrailerBytes = 4 + 4;
// Entities a load could not make again are named one by one up to here.
constexpr int kMaxLostEntityLines = 16;

// Far above any world a game holds.
constexpr size_t kMaxWorldSaveBytes = 64u << 20;

// A name out of a file, fit for a log line.
String cleanForLine(const String& text)
{
    constexpr int kMaxBytes = 80;
    String out;
    for (char c : text) {
        if (out.length() >= kMaxBytes)
            break;
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u >= 0x20 && u < 0x7f ? c : '?');
    }
    return out;
}

uint32_t checksumOf(const char* bytes, int count)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(count > 0 ? count : 0)));
}

// Whether the stream's last bytes are a trailer, and then whether its checksum holds.
bool findTrailer(const PackedData& stream, bool& matches)
{
    const int size = stream.getSize();
    matches = false;
    if (size < kTrailerBytes)
        return false;
    const char* tail = stream.getData() + size - kTrailerBytes;
    if (std::memcmp(tail, kTrailerTag, 4) != 0)
        return false;
    uint32_t stored = 0;
    for (int b = 0; b < 4; ++b)
        stored |= static_cast<uint32_t>(static_cast<unsigned char>(tail[4 + b])) << (8 * b);
    matches = stored == checksumOf(stream.getData(), size - kTrailerBytes);
    return true;
}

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
        if (!isWrittenToSave(entity))
            continue;
        stream.writeBool(true);
        entity->writeSaveHeader(stream);
        entity->writeSaveData(stream);
    }
    stream.writeBool(false);
    const uint32_t checksum = checksumOf(stream.getData(), stream.getSize());
    stream.writeString(kTrailerTag);
    stream.writeUInt(checksum, 32);
}

bool Game::isWrittenToSave(const Entity* entity) const
{
    if (!entity || !entity->shouldSave() || isRemadeOnLoad(entity))
        return false;
    // A fleeting effect is no part of the world.
    if (entity->findPostedEvent(Entity::getDeleteEvent()))
        return false;
    return SpawnSystem::canMakeAgainFromModel(entity);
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
    loadProblem_.clear();
    loadLost_ = 0;
    auto refuse = [&](const char* cause) {
        stream.markBad(cause);
        if (loadProblem_.empty())
            loadProblem_ = cause;
        return false;
    };
    // What a reader found wrong on its own, or the file's end reached early.
    auto damaged = [&]() {
        if (loadProblem_.empty())
            loadProblem_ =
                String::format("damaged or cut short at byte %d of %d", stream.getBytePosition(), stream.getSize());
        return false;
    };
    if (!gWorld)
        return refuse("no world to load into");
    // A trailer that does not match refuses the file before anything of it is believed.
    bool checksumMatches = false;
    const bool trailer = findTrailer(stream, checksumMatches);
    if (trailer && !checksumMatches)
        return refuse("its checksum does not match its contents");
    const int end = stream.getSize() - (trailer ? kTrailerBytes : 0);
    const int version = stream.readInt(32);
    if (stream.isBad() || version < 1 || version > kWorldSaveVersion)
        return refuse("a save version this build does not read");
    gWorld->reset();
    const String worldName = stream.readString();
    const int worldDifficulty = stream.readInt(32);
    const uint32_t seed = stream.readUInt(32);
    if (stream.isBad())
        return damaged();
    // An adventure the database lost would build another world under the saved records.
    const DatabaseEntry* adventure = gDatabase ? gDatabase->findEntry(worldName) : nullptr;
    if (!adventure || adventure->getType() != kDatabaseEntryTypeAdventure)
        return refuse("a world of an adventure the game does not have");
    if (worldDifficulty < 0 || worldDifficulty >= kWorldDifficultyLevelCount)
        return refuse("a world difficulty out of range");
    gWorld->setSeed(seed);
    if (!gWorld->create(worldName, worldDifficulty))
        return refuse("its world could not be built");
    // Secret levels are chosen anew on every load.
    gWorld->setSecretSeed(RandomSystem::randomRaw(0));
    gWorld->keepLevelActive(0);
    createLevelData();

    const int blocks = blocksPerLevel();
    for (GameLevelData& record : levelData_)
        if (!record.read(stream, blocks))
            return damaged();
    gameClock_.read(stream);
    timeOfDay_ = stream.readDouble();
    leftStartLevel_ = stream.readBool();
    gameOver_ = stream.readBool();

    const uint32_t questCount = stream.readUInt(32);
    if (stream.isBad())
        return damaged();
    if (questCount > kMaxSavedQuests ||
        !stream.checkReadCount(static_cast<int>(questCount), PackedData::kMinBoolBits, PackedData::kMinBoolBytes))
        return refuse("a quest count out of range");
    quests_.assign(questCount, nullptr);
    for (uint32_t i = 0; i < questCount; ++i) {
        if (!stream.readBool())
            continue;
        auto* quest = new Quest();
        quests_[i] = quest;
        quest->gameQuestIndex = static_cast<int>(i);
        if (!quest->readFromWorld(version, stream))
            return damaged();
    }
    if (version > kLastVersionWithoutFactions && (!gFactionSystem || !gFactionSystem->load(stream)))
        return damaged();
    if (!weather_->readSaveData(stream, version))
        return damaged();
    Array<String> unlocks;
    stream.readStringArray(unlocks);
    if (stream.isBad())
        return damaged();
    if (unlocks.count() > kMaxSavedUnlocks)
        return refuse("an unlock count out of range");
    unlockNames_ = unlocks;

    // Saved objects share a few models: each is looked up once per load (the
    // entities hold their own references).
    struct SavedModel {
        SpawnSystem::ObjectModel model;
        bool found = false;
    };
    std::unordered_map<String, SavedModel, std::hash<std::string>> models;
    String model;
    while (stream.readBool()) {
        Position position;
        int facing = 0;
        if (!Entity::readSaveHeader(stream, position, facing, model))
            return damaged();
        if (position.level < 0 || position.level >= gWorld->getLevelCount())
            return refuse("a saved entity off the world's levels");
        auto [held, added] = models.try_emplace(model);
        if (added)
            held->second.found = SpawnSystem::holdSavedModel(model, held->second.model);
        // Without its model the kind of its record is unknown, and so is where the next entity starts.
        if (!held->second.found) {
            loadProblem_ =
                String::format("a saved entity's model \"%s\" is not among the assets", cleanForLine(model).c_str());
            return refuse(loadProblem_.c_str());
        }
        Entity* entity = gSpawnSystem ? gSpawnSystem->placeObjectAt(position, facing, held->second.model) : nullptr;
        if (!entity) {
            // Its record is still read, into an object of its kind that stays out of the game.
            Entity* reader = gSpawnSystem ? gSpawnSystem->newRecordReader(held->second.model) : new Entity();
            reader->readSaveData(version, stream);
            deleteEntity(reader, true);
            if (stream.isBad())
                return damaged();
            if (++loadLost_ <= kMaxLostEntityLines)
                reportWarning("The saved entity %s at %.0f, %.0f of level %d could not be made again\n",
                              cleanForLine(model).c_str(), position.x, position.y, position.level);
            continue;
        }
        // The spawner puts an object on its tile; it stood where it was saved
        // (mostly that very spot).
        const Position& placed = entity->getPosition();
        if (placed.level != position.level || placed.x != position.x || placed.y != position.y)
            entity->setPosition(position);
        entity->setMovePosition(position);
        entity->readSaveData(version, stream);
        if (stream.isBad())
            return damaged();
    }
    if (stream.isBad())
        return damaged();
    // The entities' end flag ends the file, or the trailer follows it.
    const int at = stream.getBytePosition() + (stream.getBitPosition() != 0 ? 1 : 0);
    if (at != end)
        return refuse(trailer ? "bytes between the saved entities and the checksum"
                              : "bytes after the saved entities that are no checksum");
    return true;
}

bool Game::loadWorld(const String& name)
{
    String path;
    std::vector<char> bytes;
    loadProblem_.clear();
    loadLost_ = 0;
    bool loaded = false;
    if (!makeWorldSavePath(name, path) || !gFileSystem)
        loadProblem_ = "a save name that is no file name";
    else if (!gFileSystem->readFile(path, bytes, kDirUser))
        loadProblem_ =
            gFileSystem->fileExists(path, kDirUser) ? "the file is empty or cannot be read" : "there is no such file";
    else if (bytes.size() > kMaxWorldSaveBytes)
        loadProblem_ = "the file is larger than any world save";
    else {
        PackedData stream;
        // The refusal's one line names the cause.
        stream.setQuiet(true);
        stream.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
        stream.rewind();
        loaded = readWorld(stream);
    }
    if (loaded) {
        if (loadLost_ > 0)
            reportWarning("%d saved entities of %s could not be made again\n", loadLost_, path.c_str());
        return true;
    }
    reportError("Couldn't load world %s: %s\n", path.empty() ? cleanForLine(name).c_str() : path.c_str(),
                loadProblem_.c_str());
    // Nothing half read stays behind to be played or saved over the file.
    reset();
    if (gWorld)
        gWorld->reset();
    return false;
}
