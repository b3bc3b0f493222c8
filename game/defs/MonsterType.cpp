/*
 * Turns a monster's database entry into a MonsterType in two passes: load copies the values and
 * keeps related types as names, and link later resolves those names through gGameDefinitions. The
 * split lets an entry name a type that is loaded after it. load also ties the type to its
 * archetype, which then supplies the fallback faction and the spawn, init and experience values.
 * The level getters apply the world's difficulty at the time of the call, so the stored levels
 * stay as read.
 */
#include "game/defs/MonsterType.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/platform/PlatformSystem.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"
#include "game/defs/MonsterArchetype.h"

using namespace entry_read;

namespace {

// Shared by all monster types; while it is null, raiseByDifficulty works with difficulty 0.
MonsterType::WorldDifficultySource gWorldDifficultySource = nullptr;

// The platform ends the program; without one (tools, tests) the line is
// reported and the caller refuses the type.
void monsterCriticalError(const String& message)
{
    if (gPlatformSystem)
        gPlatformSystem->criticalError(message);
    reportError("%s\n", message.c_str());
}

MonsterType* findType(const String& name)
{
    // An empty name gives null without a lookup, so an entry that names no legend version, parent,
    // child or base simply has none.
    return gGameDefinitions && !name.empty() ? gGameDefinitions->findMonsterType(name) : nullptr;
}

} // namespace

void MonsterType::setWorldDifficultySource(WorldDifficultySource source) { gWorldDifficultySource = source; }

bool MonsterType::load(DatabaseEntry* definition)
{
    if (!definition)
        return false;
    const DatabaseEntry& e = *definition;
    static const DatabaseKey kName("Name"), kPluralName("PluralName"), kLevel("Level"), kMinLevel("MinLevel"),
        kMaxLevel("MaxLevel"), kUniqueVersion("UniqueVersion"), kLegendVersion("LegendVersion"), kRarity("Rarity"),
        kDeathSkill("DeathSkill"), kModelName("ModelName"), kEnhancement("Enhancement"), kSkill("Skill"),
        kParent("ParentMonsterType"), kChild("ChildMonsterType"), kBase("BaseMonsterType"), kArchetype("Archetype"),
        kAttachment("Attachment"), kScale("Scale"), kLightIntensity("LightIntensity"), kLightColor("LightColor"),
        kHideSurface("HideSurface"), kPrecache("precache"), kFactionName("FactionName"), kVendor("Vendor"),
        kSecretMonster("SecretMonster"), kTextFile("TextFile"), kTriggerName("TriggerName"),
        kTriggerOnDeath("TriggerOnDeath"), kMusic("Music"), kCountAsKill("CountAsKill");
    // Built on the first load rather than at program start, so they do not depend on the order in
    // which files set up their globals. Index t is the damage type, as in the arrays filled below.
    static const KeyFamily resistanceKeys("BaseResistance", gDamageTypeNames, kDamageTypeCount);
    static const KeyFamily damagePercentKeys("DamagePercent", gDamageTypeNames, kDamageTypeCount);

    name = e.getString(kName);
    pluralName = e.getString(kPluralName);
    const int level = e.getInt(kLevel, 0);
    // A positive Level fixes both ends: Level 12 gives 12 to 12 and leaves MinLevel and MaxLevel
    // unread. Zero, the default, selects the range.
    if (level > 0) {
        minLevel = maxLevel = level;
    } else {
        minLevel = e.getInt(kMinLevel, 0);
        maxLevel = e.getInt(kMaxLevel, 0);
    }
    uniqueVersionNames = readTexts(e, kUniqueVersion);
    legendVersionName = e.getString(kLegendVersion);
    rarity = monsterRarityFromName(e.getString(kRarity));
    const bool special =
        rarity == kMonsterRarityUnique || rarity == kMonsterRarityLegend || rarity == kMonsterRarityBoss;
    if (special && e.getBase())
        baseName = e.getBase()->getString(kName);

    deathSkill = e.getString(kDeathSkill);
    modelName = e.getString(kModelName);
    enhancements = readTexts(e, kEnhancement);
    skills = readTexts(e, kSkill);
    for (int t = 0; t < kDamageTypeCount; ++t) {
        resistance[static_cast<size_t>(t)] = e.getInt(resistanceKeys[t], 0);
        damagePercent[static_cast<size_t>(t)] = e.getFloat(damagePercentKeys[t], 0.0f);
    }
    parentName = e.getString(kParent);
    childName = e.getString(kChild);
    baseTypeName = e.getString(kBase);

    const String& archetypeName = e.getString(kArchetype);
    // Without gGameDefinitions the archetype counts as missing too, so the load fails. The fields
    // above are already filled by then.
    archetype = gGameDefinitions ? gGameDefinitions->findMonsterArchetype(archetypeName) : nullptr;
    if (!archetype) {
        monsterCriticalError(String::format("Missing monster archetype %s!", archetypeName.c_str()));
        return false;
    }
    // The archetype receives this object before the fields below are read, so addMonsterType
    // cannot count on scale, factionName or entry.
    archetype->addMonsterType(this);

    attachments = readAttachments(e, kAttachment);
    scale = e.getFloat(kScale, 0.0f);
    lightIntensity = e.getFloat(kLightIntensity, 0.0f);
    lightColor = readColor(e, kLightColor);
    hideSurfaces = readInts(e, kHideSurface);
    precache = readTexts(e, kPrecache);
    factionName = e.getString(kFactionName);
    vendor = e.getBool(kVendor);
    secretMonster = e.getBool(kSecretMonster);
    textFile = e.getString(kTextFile);
    triggerName = e.getString(kTriggerName);
    triggerOnDeath = e.getString(kTriggerOnDeath);
    music = readEntry(e, kMusic);
    countAsKill = e.getBool(kCountAsKill);
    // Set last: after a first load, a non-null entry means that the load ran to its end.
    entry = definition;
    return true;
}

void MonsterType::link()
{
    // Clearing first lets link run again without doubling the list.
    uniqueVersions.clear();
    for (const String& versionName : uniqueVersionNames) {
        // Unknown names are skipped, so indices need not match uniqueVersionNames: with A, B, C
        // and B unknown, C sits at index 1.
        if (MonsterType* version = findType(versionName))
            uniqueVersions.push_back(version);
        else
            reportError("Unknown monster type %s!\n", versionName.c_str());
    }
    legendVersion = findType(legendVersionName);
    parent = findType(parentName);
    child = findType(childName);
    base = findType(baseTypeName);
}

// Level 1 lands exactly on the difficulty's start level: with start 30, level 1 becomes 30 and
// level 5 becomes 34.
int MonsterType::raiseByDifficulty(int level) const
{
    const int difficulty = gWorldDifficultySource ? gWorldDifficultySource() : 0;
    if (difficulty == 0 || !gGameDefinitions)
        return level;
    // Kept in 64 bits so that the sum below cannot overflow before it is narrowed to int.
    const int64_t start = gGameDefinitions->getDifficultyMonsterLevelStart(difficulty);
    return saturatingInt(static_cast<double>(int64_t{level} + start - 1));
}

int MonsterType::getMinLevel() const { return raiseByDifficulty(minLevel); }

int MonsterType::getMaxLevel() const { return raiseByDifficulty(maxLevel); }

const String& MonsterType::getFactionName() const
{
    // Returns a reference into this type or its archetype, so it must not outlive either. Without
    // an archetype the result is the type's own empty name.
    if (!factionName.empty() || !archetype)
        return factionName;
    return archetype->factionName;
}

float MonsterType::getInitChance() const { return archetype ? archetype->initChance : 0.0f; }

float MonsterType::getSpawnChance() const { return archetype ? archetype->spawnChance : 0.0f; }

float MonsterType::getXpMult() const { return archetype ? archetype->xpMult : 0.0f; }

MonsterType* MonsterType::getRandomUniqueVersion() const
{
    if (uniqueVersions.empty())
        return nullptr;
    return getUniqueVersion(RandomSystem::randomInt(uniqueVersions.count(), 0));
}

MonsterType* MonsterType::getUniqueVersion(int i) const
{
    return uniqueVersions.validIndex(i) ? uniqueVersions[static_cast<size_t>(i)] : nullptr;
}
