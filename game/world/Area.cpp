/*
 * Turns an area's database entry into settings, spawn lists and shader handles, and answers from
 * them how much to spawn, what to spawn and where the gates are. load fills the lists together
 * with the sums of their weights, and the weighted picks draw against those sums, so a list and
 * its total must change together. chooseMonsterTypes then settles, once, which monster types the
 * area uses. Quest monsters are accepted only if their type is among those candidates or choices,
 * so quests have to be added after that step. pickSpawnMonsterType finally draws from the chosen
 * and the quest types in proportion to their two totals.
 */
#include "game/world/Area.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/shaders/defs/ShaderSystem.h"

using namespace entry_read;

namespace {

// load translates the generator's name through this table, so fillGeneratorNames has to run before
// an area is loaded.
EnumNames<RandomLevelGenerator> gGeneratorNames;

// The stream for an area's size and for the level that gets its gate; the spawn draws in this file
// pass stream 0 instead.
constexpr int kWorldStream = 1;

// X(kind, member, Key): the plain keys, in the order they are read.
#define GV_AREA_KEYS_SIZES(X) \
    X(Text, name, Name) \
    X(Text, areaFileName, AreaFileName) \
    X(Text, soundFileName, SoundFileName) \
    X(Int, minWidth, MinWidth) \
    X(Int, maxWidth, MaxWidth) \
    X(Int, minHeight, MinHeight) \
    X(Int, maxHeight, MaxHeight) \
    X(Int, minDepth, MinDepth) \
    X(Int, maxDepth, MaxDepth) \
    X(Int, maxBlockWidth, MaxBlockWidth) \
    X(Int, maxBlockHeight, MaxBlockHeight) \
    X(Int, minBlocks, MinBlocks) \
    X(Float, monsterChancePerBlock, MonsterChancePerBlock) \
    X(Int, minMonstersPerBlock, MinMonstersPerBlock) \
    X(Int, maxMonstersPerBlock, MaxMonstersPerBlock) \
    X(Float, chestChancePerBlock, ChestChancePerBlock) \
    X(Int, minChestsPerBlock, MinChestsPerBlock) \
    X(Int, maxChestsPerBlock, MaxChestsPerBlock) \
    X(Float, trapChancePerBlock, TrapChancePerBlock) \
    X(Int, minTrapsPerBlock, MinTrapsPerBlock) \
    X(Int, maxTrapsPerBlock, MaxTrapsPerBlock) \
    X(Float, questItemChancePerBlock, QuestItemChancePerBlock) \
    X(Int, maxQuestItemsPerBlock, MaxQuestItemsPerBlock) \
    X(Entry, questItem, QuestItem) \
    X(Int, numMonsterTypesToUse, NumMonsterTypesToUse) \
    X(Int, minMonsterLevelOffset, MinMonsterLevelOffset) \
    X(Int, maxMonsterLevelOffset, MaxMonsterLevelOffset) \
    X(Int, minDesiredMonsterLevelOffset, MinDesiredMonsterLevelOffset) \
    X(Int, maxDesiredMonsterLevelOffset, MaxDesiredMonsterLevelOffset) \
    X(Float, npcSpawnChance, NpcSpawnChance) \
    X(Float, dungeonChance, DungeonChance) \
    X(Bool, spawnGate, SpawnGate) \
    X(Float, spawnChance, SpawnChance)

// The keys are split into three lists because load reads other values between them: colours,
// spawns and the generator before this one, the start position after it.
#define GV_AREA_KEYS_GATES_TO_MAP(X) \
    X(Text, defaultShaderName, DefaultShader) \
    X(Text, entranceGateName, EntranceGateName) \
    X(Text, downGateName, DownGateName) \
    X(Text, upGateName, UpGateName) \
    X(Text, treasureMapChestName, TreasureMapChestName) \
    X(Float, weatherIntensityMult, WeatherIntensityMult) \
    X(Int, maxBlockFailures, MaxBlockFailures) \
    X(Int, maxLevelFailures, MaxLevelFailures) \
    X(Bool, playerCanCreateGate, PlayerCanCreateGate) \
    X(Bool, uniqueMonstersAllowed, UniqueMonstersAllowed) \
    X(Bool, secretLevel, SecretLevel) \
    X(Text, textFile, TextFile)

#define GV_AREA_KEYS_NEIGHBOURS_TO_END(X) \
    X(Text, areaDown, AreaDown) \
    X(Text, areaNorth, AreaNorth) \
    X(Text, areaSouth, AreaSouth) \
    X(Text, areaWest, AreaWest) \
    X(Text, areaEast, AreaEast) \
    X(Bool, canBePurged, CanBePurged) \
    X(Bool, autoMap, AutoMap) \
    X(Bool, trapsAllowed, TrapsAllowed) \
    X(Text, musicName, MusicName) \
    X(Text, defaultMapShaderName, DefaultMapShader)

// The archetypes the values name: each name is an entry (of any type) and the
// archetype is found by that entry's name; missing ones and those that never
// start to spawn are left out.
Array<MonsterArchetype*> readArchetypes(const DatabaseEntry& e, const DatabaseKey& key)
{
    Array<MonsterArchetype*> out;
    if (!gDatabase || !gGameDefinitions)
        return out;
    // A name that is listed twice puts its archetype into the result twice; chooseMonsterTypes
    // filters the repeated types later.
    for (const String& name : readTexts(e, key)) {
        const DatabaseEntry* found = gDatabase->findEntry(name);
        if (!found)
            continue;
        MonsterArchetype* archetype = gGameDefinitions->findMonsterArchetype(found->getName());
        if (archetype && archetype->initChance > 0.0f)
            out.push_back(archetype);
    }
    return out;
}

// Fills the list and returns the sum of its chances, which the caller must keep beside it for
// pickEntry. Names without an entry are skipped, and a name listed twice counts with double
// weight. Without a database the list is emptied and the total is 0.
float readSpawns(const Array<String>& names, Array<SimpleSpawnInfo>& out)
{
    static const DatabaseKey kSpawnChance("SpawnChance");
    out.clear();
    float total = 0.0f;
    if (!gDatabase)
        return total;
    for (const String& name : names)
        if (DatabaseEntry* found = gDatabase->findEntry(name)) {
            out.push_back({found->getFloat(kSpawnChance), found});
            // pickEntry adds the chances up again in this same order, so its running sum ends at
            // exactly this total.
            total += out.back().spawnChance;
        }
    return total;
}

} // namespace

void Area::fillGeneratorNames()
{
    gGeneratorNames.setup("RandomGenerator", kRandomLevelGeneratorCount, kRandomLevelGeneratorNormal);
    gGeneratorNames.set(kRandomLevelGeneratorNormal, "Normal");
    gGeneratorNames.set(kRandomLevelGeneratorCave, "Cave");
    gGeneratorNames.set(kRandomLevelGeneratorDungeon, "Dungeon");
}

const EnumNames<RandomLevelGenerator>& Area::getGeneratorNames() { return gGeneratorNames; }

// Rebuilds what comes from the definition. The candidate, chosen and quest types are not touched
// here. With a null definition the spawn lists and their totals are emptied, while the plain
// settings keep their values.
void Area::load(DatabaseEntry* definition)
{
    // Kept because getStartPosition reads further keys from the entry on demand.
    entry_ = definition;
    monsterSpawns_.clear();
    desiredMonsterSpawns_.clear();
    chestSpawns_.clear();
    trapSpawns_.clear();
    chestTotal_ = trapTotal_ = 0.0f;
    if (!definition)
        return;
    const DatabaseEntry& e = *definition;

// The kind selects the reader and the key's name becomes the string: X(Int, minWidth, MinWidth)
// turns into minWidth = readInt(e, k) with k built from "MinWidth". The braces give each use its
// own k, and static builds it only once for all areas.
#define GV_AREA_READ(kind, member, key) \
    { \
        static const DatabaseKey k(#key); \
        member = read##kind(e, k); \
    }
    GV_AREA_KEYS_SIZES(GV_AREA_READ)
    static const DatabaseKey kDaySunColor("DaySunColor");
    static const DatabaseKey kDaySunIntensity("DaySunIntensity");
    static const DatabaseKey kNightSunColor("NightSunColor");
    static const DatabaseKey kNightSunIntensity("NightSunIntensity");
    static const DatabaseKey kColorTransitionTime("ColorTransitionTime");
    dayColor_ = readColor(e, kDaySunColor);
    daySunIntensity = readFloat(e, kDaySunIntensity);
    // The stored colour already contains the intensity: a channel of 0.5 with intensity 2 is kept
    // as 1.0. Code that uses dayColor_ or nightColor_ must not multiply by the intensity again.
    dayColor_ *= daySunIntensity;
    nightColor_ = readColor(e, kNightSunColor);
    nightSunIntensity = readFloat(e, kNightSunIntensity);
    nightColor_ *= nightSunIntensity;
    colorTransitionTime = readFloat(e, kColorTransitionTime);

    static const DatabaseKey kMonsterSpawn("MonsterSpawn");
    static const DatabaseKey kDesiredMonsterSpawn("DesiredMonsterSpawn");
    static const DatabaseKey kDesiredChanceMult("DesiredChanceMult");
    static const DatabaseKey kChestSpawn("ChestSpawn");
    static const DatabaseKey kTrapSpawn("TrapSpawn");
    monsterSpawns_ = readArchetypes(e, kMonsterSpawn);
    // Being desired only changes the level offsets and the weight. chooseMonsterTypes walks the
    // MonsterSpawn archetypes, so one named here alone brings in no types.
    desiredMonsterSpawns_ = readArchetypes(e, kDesiredMonsterSpawn);
    desiredChanceMult = readFloat(e, kDesiredChanceMult);
    // Chests come from the nearest entry of the chain that names any; traps
    // from the whole chain.
    Array<String> names;
    e.getStringValues(kChestSpawn, names, true, true);
    chestTotal_ = readSpawns(names, chestSpawns_);
    e.getStringValues(kTrapSpawn, names, true, false);
    trapTotal_ = readSpawns(names, trapSpawns_);

    // Static, so the keys are built once and shared by all areas. Entry i belongs to rarity i, the
    // index getRarityChance uses.
    static const KeyFamily dayChanceKeys("MonsterChance", gMonsterRarityNames, kMonsterRarityCount);
    static const KeyFamily nightChanceKeys("MonsterNightChance", gMonsterRarityNames, kMonsterRarityCount);
    for (int i = 0; i < kMonsterRarityCount; ++i)
        dayRarityChances_[static_cast<size_t>(i)] = readFloat(e, dayChanceKeys[i]);
    for (int i = 0; i < kMonsterRarityCount; ++i)
        nightRarityChances_[static_cast<size_t>(i)] = readFloat(e, nightChanceKeys[i]);

    // An absent key is reported like an unknown name.
    static const DatabaseKey kRandomLevelGenerator("RandomLevelGenerator");
    randomLevelGenerator = gGeneratorNames.nameToNum(e.getString(kRandomLevelGenerator));

    GV_AREA_KEYS_GATES_TO_MAP(GV_AREA_READ)
    static const DatabaseKey kStartPosition("StartPosition");
    startPosition = parseVector2(e.getString(kStartPosition));
    GV_AREA_KEYS_NEIGHBOURS_TO_END(GV_AREA_READ)
#undef GV_AREA_READ
    // Without the shader service (a headless tool) the handles stay empty.
    if (gShaderSystem) {
        // Must stay below the key lists, which read the two shader names used here.
        gShaderSystem->requestShader(defaultShaderName, defaultShader);
        gShaderSystem->requestShader(defaultMapShaderName, defaultMapShader);
    }
}

// ---------------------------------------------------------------------------
// Sizes, counts and chances

void Area::pickSize(int& width, int& height) const
{
    // Width and height come from the same stream, so swapping the two draws would give a different
    // size for the same random state.
    width = RandomSystem::randomIntRange(minWidth, maxWidth, kWorldStream);
    height = RandomSystem::randomIntRange(minHeight, maxHeight, kWorldStream);
}

// Two steps: a draw against the chance decides whether the block gets anything, then a second draw
// gives the number. With chance 0.25 a draw of 0.1 goes on to the count and a draw of 0.25 ends
// with 0. Force skips only the first step, so a forced block can still get 0 when the minimum is
// 0.
int Area::countForBlock(bool force, float chance, int minimum, int maximum)
{
    if (!force && RandomSystem::randomScaled(1.0f, 0) >= chance)
        return 0;
    return RandomSystem::randomIntRange(minimum, maximum, 0);
}

int Area::getNumMonstersForBlock(bool force) const
{
    return countForBlock(force, monsterChancePerBlock, minMonstersPerBlock, maxMonstersPerBlock);
}

int Area::getNumChestsForBlock(bool force) const
{
    return countForBlock(force, chestChancePerBlock, minChestsPerBlock, maxChestsPerBlock);
}

int Area::getNumTrapsForBlock() const
{
    // Traps pass false, so unlike monsters and chests they must pass the chance draw.
    return countForBlock(false, trapChancePerBlock, minTrapsPerBlock, maxTrapsPerBlock);
}

float Area::getRarityChance(int rarity, bool night) const
{
    if (rarity < 0 || rarity >= kMonsterRarityCount)
        return 0.0f;
    return night ? nightRarityChances_[static_cast<size_t>(rarity)] : dayRarityChances_[static_cast<size_t>(rarity)];
}

// Monster levels start at 1: level 2 with an offset of -5 gives 1, not -3.
int Area::getMinMonsterLevel(int level) const { return std::max(1, level + minMonsterLevelOffset); }

int Area::getMaxMonsterLevel(int level) const { return std::max(1, level + maxMonsterLevelOffset); }

// A weighted draw over the running sum. With weights 2 and 6 the total is 8: a draw of 1.5 takes
// the first entry and a draw of 2 the second, because the sum has to be strictly greater. That
// also keeps an entry of weight 0 from being taken on a draw of 0.
DatabaseEntry* Area::pickEntry(const Array<SimpleSpawnInfo>& list, float total)
{
    if (!(total > 0.0f))
        return nullptr;
    const float r = RandomSystem::randomScaled(total, 0);
    float sum = 0.0f;
    for (const SimpleSpawnInfo& info : list) {
        if (!info.entry)
            continue;
        sum += info.spawnChance;
        if (sum > r)
            return info.entry;
    }
    return nullptr;
}

DatabaseEntry* Area::pickChestEntry() const { return pickEntry(chestSpawns_, chestTotal_); }

DatabaseEntry* Area::pickTrapEntry() const { return pickEntry(trapSpawns_, trapTotal_); }

// ---------------------------------------------------------------------------
// Monster types

bool Area::isDesired(const MonsterArchetype* archetype) const
{
    // The cast only fits the pointer to the list's element type; the archetype is looked up, not
    // changed.
    return desiredMonsterSpawns_.find(const_cast<MonsterArchetype*>(archetype)) >= 0;
}

// Works in two stages: it collects the types that fit the level as candidates, then draws up to
// numMonsterTypesToUse of them by weight.
void Area::chooseMonsterTypes(int level)
{
    if (typesChosen_)
        return;
    // Set before the work, so the first call decides for good: later calls do nothing, even with
    // another level or after a run that found no types.
    typesChosen_ = true;

    Array<MonsterType*> found;
    for (const MonsterArchetype* archetype : monsterSpawns_) {
        const bool desired = isDesired(archetype);
        // Both ends are raised to at least 1, so offsets of -4..-2 at level 1 give the range 1..1
        // instead of none. For a desired archetype with offsets 1..3, level 5 searches levels
        // 6..8.
        const int low = std::max(1, level + (desired ? minDesiredMonsterLevelOffset : minMonsterLevelOffset));
        const int high = std::max(1, level + (desired ? maxDesiredMonsterLevelOffset : maxMonsterLevelOffset));
        for (int n = low; n <= high; ++n) {
            archetype->getMonsterTypesForLevel(n, found);
            // Types of Normal rarity stand in for their parent when they have one. Adding them
            // uniquely matters because one type can fit several levels, and repeats would raise
            // its odds in the draw.
            for (MonsterType* type : found)
                if (type->rarity == kMonsterRarityNormal)
                    candidateTypes_.push_backUnique(type->parent ? type->parent : type);
        }
    }

    // Each draw takes one candidate out, so no type is drawn twice.
    Array<MonsterType*> remaining = candidateTypes_;
    // A desired type's weight is scaled: an initial chance of 0.5 with desiredChanceMult 4 weighs
    // 2.
    auto weightOf = [this](const MonsterType* type) {
        const float chance = type->getInitChance();
        return type->archetype && isDesired(type->archetype) ? chance * desiredChanceMult : chance;
    };
    for (int draw = 0; draw < numMonsterTypesToUse && !remaining.empty(); ++draw) {
        // Summed afresh for each draw, since the previous one took a candidate and its weight out.
        float total = 0.0f;
        for (const MonsterType* type : remaining)
            total += weightOf(type);
        // The candidates left weigh nothing together, so no further draw could choose one.
        if (!(total > 0.0f))
            break;
        const float r = RandomSystem::randomScaled(total, 0);
        float sum = 0.0f;
        for (int i = 0; i < remaining.count(); ++i) {
            sum += weightOf(remaining[static_cast<size_t>(i)]);
            if (sum > r) {
                // The pointer is taken out before the removal shifts the list, and the loop is
                // left right after it because the index no longer fits. One draw can add more than
                // one type, as addMonsterType also brings in the parent and child.
                MonsterType* type = remaining[static_cast<size_t>(i)];
                remaining.removeAtIndex(i);
                addMonsterType(type);
                break;
            }
        }
    }
}

// One draw over both totals decides between the chosen and the quest types. With totals 6 and 2, a
// draw of 5 falls to the chosen types and a draw of 7 to the quest types.
MonsterType* Area::pickSpawnMonsterType() const
{
    if (!(chosenTotal_ > 0.0f) && !(questTotal_ > 0.0f))
        return nullptr;
    const float r = RandomSystem::randomScaled(chosenTotal_ + questTotal_, 0);
    if (chosenTotal_ > r) {
        // The first draw is already below chosenTotal_ here, so it serves again to find the type.
        // The quest branch needs a new draw scaled to its own total.
        float sum = 0.0f;
        for (MonsterType* type : chosenTypes_) {
            sum += type->getSpawnChance();
            if (sum > r)
                return type;
        }
        return nullptr;
    }
    const float r2 = RandomSystem::randomScaled(questTotal_, 0);
    float sum = 0.0f;
    for (const QuestSpawnInfo& spawn : questSpawns_) {
        // Records freed by removeQuestSpawns stay in the list with a null type and are passed
        // over.
        if (!spawn.type)
            continue;
        sum += spawn.weight;
        if (sum > r2)
            return spawn.type;
    }
    return nullptr;
}

// Candidates count even if they were not drawn, and so does a type whose parent is listed.
bool Area::usesMonsterType(const MonsterType* type) const
{
    auto listed = [this](const MonsterType* t) {
        MonsterType* key = const_cast<MonsterType*>(t);
        return candidateTypes_.find(key) >= 0 || chosenTypes_.find(key) >= 0;
    };
    return type && (listed(type) || (type->parent && listed(type->parent)));
}

void Area::addMonsterType(MonsterType* type)
{
    if (!type || type->rarity != kMonsterRarityNormal || chosenTypes_.find(type) >= 0)
        return;
    // The type has to be listed before the recursive calls. A parent and child that point at each
    // other would otherwise call back and forth without end; the test above stops them once both
    // are in. The total grows only here, in step with the list.
    chosenTypes_.push_back(type);
    chosenTotal_ += type->getSpawnChance();
    addMonsterType(type->parent);
    addMonsterType(type->child);
}

void Area::addQuestMonster(MonsterType* type, float weightMult, const Quest* quest)
{
    if (!type)
        return;
    // A child type is represented by its parent, as in the candidate list, so both are tested
    // under the same type.
    MonsterType* base = type->parent ? type->parent : type;
    if (usesMonsterType(base))
        addQuestSpawn(base, weightMult, quest);
}

void Area::addQuestSpawn(MonsterType* type, float weightMult, const Quest* quest)
{
    if (!type)
        return;
    QuestSpawnInfo* freeRecord = nullptr;
    for (QuestSpawnInfo& spawn : questSpawns_) {
        // The same type for the same quest is added once, which also ends the recursion between
        // parent and child. Different quests may each hold a record for one type, and their
        // weights add up.
        if (spawn.type == type && spawn.quest == quest)
            return;
        // The first free record is only remembered, because a matching record may still follow
        // further down the list.
        if (!spawn.type && !freeRecord)
            freeRecord = &spawn;
    }
    if (!freeRecord) {
        questSpawns_.push_back(QuestSpawnInfo());
        // Taken after the push, since growing the list can move its records.
        freeRecord = &questSpawns_.back();
    }
    // The record is completed before the recursive calls: they look for it to know when to stop,
    // and they may grow the list, after which this pointer must not be used.
    freeRecord->type = type;
    freeRecord->quest = quest;
    // The product is stored so that removal can subtract what was added, even if the type's chance
    // differs by then. A spawn chance of 2 with a multiplier of 3 weighs 6.
    freeRecord->weight = type->getSpawnChance() * weightMult;
    questTotal_ += freeRecord->weight;
    addQuestSpawn(type->parent, weightMult, quest);
    addQuestSpawn(type->child, weightMult, quest);
}

// Frees the quest's records in place instead of erasing them, so the loop is not disturbed and
// addQuestSpawn can fill them again.
void Area::removeQuestSpawns(const Quest* quest)
{
    for (QuestSpawnInfo& spawn : questSpawns_)
        if (spawn.type && spawn.quest == quest) {
            // The weight has to be subtracted before the record is reset, which would lose it.
            questTotal_ -= spawn.weight;
            spawn = QuestSpawnInfo();
        }
}

// ---------------------------------------------------------------------------
// Gates and positions

String Area::getGateName(int upperLevelIndex, bool down) const
{
    if (!down)
        return upGateName;
    const Level* upper = gWorld ? gWorld->getLevel(upperLevelIndex) : nullptr;
    // The way down has the area's own down gate when the level above belongs to this area too, and
    // the entrance gate when it leads in from another one. Without a world or such a level, the
    // entrance gate's name is given.
    return upper && upper->area == this ? downGateName : entranceGateName;
}

void Area::placeGate()
{
    if (!inUse_ || levels_.empty() || !spawnGate)
        return;
    // The level is drawn from the world stream, and the list was checked above because a draw from
    // 0 levels would give no valid index.
    Level* level = levels_[static_cast<size_t>(RandomSystem::randomInt(levels_.count(), kWorldStream))];
    level->setRandomGatePosition();
}

Level* Area::getGateLevel() const
{
    // The first level with a gate answers, so the order of levels_ decides if several have one.
    for (Level* level : levels_)
        if (level->hasGatePosition)
            return level;
    return nullptr;
}

int Area::getGateLevelIndex() const
{
    const Level* level = getGateLevel();
    // -1 stands for an area without a gate, so callers must test it before using it as a level
    // index.
    return level ? level->index : -1;
}

Position Area::getDefaultPosition() const
{
    // Without levels the position carries level -1; otherwise it is the middle of the area's first
    // level.
    if (levels_.empty())
        return Position(-1, Vector2());
    const Vector2 centre = gGameDefinitions ? gGameDefinitions->getHalfLevelSize() : Vector2();
    return Position(levels_[0]->index, centre);
}

Vector2 Area::getStartPosition(const String& suffix) const
{
    if (suffix.empty())
        return startPosition;
    if (!entry_)
        return Vector2();
    // The suffix is joined to the key, so "North" would read "StartPositionNorth". This is looked
    // up on each call, whereas the plain position was read by load.
    return parseVector2(entry_->getString("StartPosition" + suffix));
}

bool Area::canConnectTo(const Area* other) const
{
    if (!other || isConnectedTo(other))
        return false;
    // A null section matches nothing, so two areas without one do not count as belonging together.
    // startOrEnd_ of this area lifts the section rule, but not the one against connecting twice.
    return (section_ && section_ == other->section_) || startOrEnd_;
}
