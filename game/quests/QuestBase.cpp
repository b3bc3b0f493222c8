/*
 * Turns a quest's core into its counts, names, rewards, levels and deadline, then tracks kills and
 * progress against them. The path is init, which stores the core, then rollDetails, the kind's own
 * set-up, and setupTargets, which reads the monsters and goals that set-up chose. rollDetails and
 * setupTargets each reseed the shared random stream, so a draw added, dropped or moved shifts the
 * ones after it up to the next seeding. Differences between kinds go through the roll, targets and
 * levels hooks of questKind, several of which are defined at the end. Quest levels are searched
 * for on demand and cached.
 */
#include "game/quests/QuestBase.h"

#include <cmath>
#include <iterator>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NameGenerator.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

constexpr int kStream = QuestBase::kRandomStream;

// Sums of data values that must not wrap.
int32_t addSaturated(int32_t a, int64_t b) { return saturatingInt(int64_t{a} + b); }

// An index into a list of n entries. An empty list gives -1 (the draw is still
// taken, so the draws after it stay where every side expects them); readers
// check the index.
int drawIndex(int n)
{
    const int drawn = RandomSystem::randomInt(n, kStream);
    return n > 0 ? drawn : -1;
}

bool isWorldReady() { return gWorld && gWorld->isCreated(); }

// A search that finds nothing gives -1, which is also the mark of an uncomputed cache, so
// getQuestLevelA searches again on its next call.
int levelIndexOf(const Level* level) { return level ? level->index : -1; }

} // namespace

// During construction the onReset call inside reset reaches this class's empty version, not an
// override, so a derived class must initialise its own fields.
QuestBase::QuestBase() { reset(); }

bool QuestBase::isReturnNpc(int npcType, EntityBase*) const
{
    // Without the first test, a definition whose returnNpcType is kNpcTypeNone would accept
    // anything that has no NPC type.
    return npcType != kNpcTypeNone && definition && npcType == definition->returnNpcType;
}

// ---------------------------------------------------------------------------
// Life

void QuestBase::reset()
{
    definition = nullptr;
    goals.clear();
    level = -1;
    seed = 0;
    npcIndex = 0;
    textIndex = -1;
    invalid = false;
    progress = 0;
    targetCount = 0;
    targetMonster = nullptr;
    xpReward = 0;
    moneyReward = 0;
    levelFraction = 0.0f;
    firstQuestLevel = -1;
    secondQuestLevel = -1;
    npcName.clear();
    recruitLevel = 0;
    failed = false;
    redoSetup = false;
    // Runs last, so an override finds the fields already emptied.
    onReset();
}

bool QuestBase::init(int newLevel, uint32_t newSeed, DatabaseEntry* definitionEntry, const Time& newStartTime,
                     int newProgress)
{
    // redoSetup must be read before reset clears it. Start time and progress are not compared: a
    // call that differs only in those returns false and leaves the stored values alone.
    if (!redoSetup && newLevel == level && newSeed == seed && definitionEntry == getDefinitionEntry())
        return false;
    reset();
    // Passing -1 empties the quest: the reset has already happened, and false says that no new
    // quest was stored.
    if (newLevel == -1)
        return false;
    QuestDefinition* found =
        gGameDefinitions && definitionEntry ? gGameDefinitions->getQuestDefinitionOfEntry(definitionEntry) : nullptr;
    if (!found) {
        reportWarning("Quest definition %s not found; the quest stays empty\n",
                      definitionEntry ? definitionEntry->getName().c_str() : "(none)");
        return false;
    }
    level = newLevel;
    seed = newSeed;
    startTime = newStartTime;
    progress = newProgress;
    definition = found;
    type = found->questType;
    // Values below 1 leave the passed level in place. A forced level becomes part of the core, so
    // rewards and level searches use it and copyFrom passes it on.
    if (found->forceLevel >= 1)
        level = found->forceLevel;
    return true;
}

void QuestBase::start(int newLevel, uint32_t newSeed, DatabaseEntry* definitionEntry, const Time& newStartTime,
                      int newProgress, QuestBase* source)
{
    // The result is not needed. For an unchanged core the steps below repeat their draws from the
    // same seed. For an empty quest rollDetails and setupTargets return at once, but setupByType
    // is still called and must cope with a null definition.
    init(newLevel, newSeed, definitionEntry, newStartTime, newProgress);
    rollDetails(false);
    setupByType(false, source);
    setupTargets();
}

void QuestBase::startFromEntity(int newLevel, uint32_t newSeed, DatabaseEntry* definitionEntry,
                                const Time& newStartTime, EntityBase* entity)
{
    init(newLevel, newSeed, definitionEntry, newStartTime, 0);
    rollDetails(false);
    setupFromEntity(entity);
    setupTargets();
}

void QuestBase::copyFrom(QuestBase* other)
{
    if (!other)
        return;
    // The progress counter starts at 0 in the copy, while the counts inside goals come across with
    // the assignment below.
    init(other->level, other->seed, other->getDefinitionEntry(), other->startTime, 0);
    rollDetails(false);
    setupByType(false, other);
    gameQuestIndex = other->gameQuestIndex;
    // Taken after the kind's set-up, to override what it chose, and before setupTargets, which
    // works out counts and rewards from the monster and the goals.
    targetMonster = other->getTarget(0);
    if (!other->goals.empty())
        goals = other->goals;
    setupTargets();
    // Has to follow setupTargets, because completeGoals copies targetCount or each goal's required
    // count, and those are settled only there.
    if (other->isComplete())
        completeGoals();
}

// ---------------------------------------------------------------------------
// Derived values

void QuestBase::rollDetails(bool keepTarget)
{
    if (!isActive() || !definition)
        return;
    RandomSystem::seedStream(kStream, seed);
    // Drawn once and stored, so that computeQuestLevels can repeat its level search later and pass
    // the same fraction without another draw.
    levelFraction = RandomSystem::randomScaled(1.0f, kStream);
    // With keepTarget the present count survives, unless the kind's roll sets it, as rollCount
    // does.
    if (!keepTarget)
        targetCount = 1;
    if (definition->needRandomNpcName) {
        nameSeed = RandomSystem::randomRaw(kStream);
        // Naming reseeds the stream with the name seed (but for two kinds), and
        // the draws below go on from there.
        npcName = generateNpcName();
    }
    // The range comes from the side's own getNumNpcs, so both sides must report the same number or
    // they will pick different NPCs.
    if (isTownNpcKind(type))
        npcIndex = drawIndex(getNumNpcs());
    else if (isTextLineKind(type))
        npcIndex = drawIndex(definition->textList.count());
    const QuestKind& kind = questKind(type);
    if (kind.roll)
        kind.roll(*this);
    // Drawn after the kind's roll, so a change in the number of draws a roll takes also changes
    // the text line.
    if (kind.has(kQuestTraitTextLine))
        textIndex = drawIndex(definition->textList.count());
}

int QuestBase::drawCount(const MonsterType* monsterType, bool useCountOverride) const
{
    int low = 1;
    int high = 1;
    if (useCountOverride && definition->count >= 1) {
        low = high = definition->count;
    } else {
        // The products are floats, truncated toward zero.
        const float spawnChance = monsterType ? monsterType->getSpawnChance() : 0.0f;
        // A spawn chance of 2.5 with multipliers 3 and 5 gives 7.5 and 12.5, so the count is drawn
        // between 7 and 12. With no monster type the chance is 0 and the range starts at 1.
        low =
            Math::forceRange(1, 100, true, saturatingInt(static_cast<double>(spawnChance * definition->minCountMult)));
        // low serves as the lower limit here, so a maxCountMult smaller than minCountMult cannot
        // turn the range upside down.
        high = Math::forceRange(low, 100, true,
                                saturatingInt(static_cast<double>(spawnChance * definition->maxCountMult)));
    }
    return RandomSystem::randomIntRange(low, high, kStream);
}

void QuestBase::setupTargets()
{
    if (!isActive() || invalid || !definition)
        return;
    const QuestDefinition& def = *definition;
    // Seeding again makes the draws below independent of how many rollDetails and the kind's
    // set-up took.
    RandomSystem::seedStream(kStream, seed);
    // These draws come ahead of the kind's hook. A hook that works out rewards itself replaces the
    // values but still draws after them.
    if (def.boss)
        computeRewards(kMonsterRarityBoss);

    if (const auto targets = questKind(type).targets)
        targets(*this);

    // Without a time limit deadline keeps whatever it held, since reset does not clear it either.
    if (def.maxTime > 0.0f) {
        float seconds = RandomSystem::randomRange(def.minTime, def.maxTime, kStream);
        const GameBase* game = getGame();
        // Applied after the draw, so difficulty changes the time but not the stream: 600 seconds
        // drawn at a factor of 0.5 puts the deadline 300 seconds after the start.
        if (def.useDifficultyTimeMult && gGameDefinitions && game)
            seconds *= gGameDefinitions->getDifficultyTimeMult(game->getDifficultyLevel());
        deadline = startTime + seconds;
    }
}

void QuestBase::computeRewards(int rarity)
{
    xpReward = 0;
    moneyReward = 0;
    // Only a quest without goals uses the rarity passed in; otherwise each goal is paid by its own
    // required count and rarity.
    if (goals.empty()) {
        addReward(targetCount, rarity);
        return;
    }
    for (const QuestGoal& goal : goals)
        addReward(goal.required, goal.rarity);
}

void QuestBase::addReward(int count, int rarity)
{
    if (!definition)
        return;
    const QuestDefinition& def = *definition;
    // For a count of 10 and 5 to 8 xp per monster the draw lies between 50 and 80; a draw of 60 at
    // a rarity multiplier of 1.5 adds 90.
    const int xp = RandomSystem::randomIntRange(saturatingMultiply(count, def.xpMinRewardPerMonster),
                                                saturatingMultiply(count, def.xpMaxRewardPerMonster), kStream);
    const double xpMult = gGameDefinitions ? gGameDefinitions->getXpMultMonster(rarity) : 0.0;
    xpReward = addSaturated(xpReward, saturatingInt(static_cast<double>(xp) * xpMult));
    const double average = gGameDefinitions ? gGameDefinitions->getAverageMoney(level) : 0.0;
    // With average money 20, count 10 and multipliers 0.5 and 1.5 the range is 100 to 300. Without
    // game definitions the average is 0, yet the call is still made.
    const float money =
        RandomSystem::randomRange(static_cast<float>(average * count * def.moneyRewardMinMultiplier),
                                  static_cast<float>(average * count * def.moneyRewardMaxMultiplier), kStream);
    moneyReward = addSaturated(moneyReward, saturatingInt(static_cast<double>(money)));
}

void QuestBase::computeQuestLevels()
{
    // Cleared first, so a search that fails leaves -1 and not an outdated level. The second level
    // stays -1 unless a kind's levels hook sets it.
    firstQuestLevel = -1;
    secondQuestLevel = -1;
    if (!definition || !definition->hasWorldLevel || !gWorld)
        return;
    const QuestDefinition& def = *definition;
    // The first case that applies wins: boss, the kind's hook, the definition's area, then a
    // search by monster level. For that search, level 12 with a bonus of 3 looks for monster level
    // 15.
    if (def.boss) {
        firstQuestLevel = gWorld->getBossLevel(bossRank() - 1);
    } else if (const auto levels = questKind(type).levels) {
        levels(*this);
    } else if (def.defaultArea) {
        firstQuestLevel = levelIndexOf(gWorld->findLevelOfAreaEntry(def.defaultArea));
    } else {
        firstQuestLevel = levelIndexOf(
            gWorld->findLevelByMonsterLevel(addSaturated(level, def.levelBonus), levelFraction, def.aboveGroundOnly));
    }
}

void QuestBase::seedRandom() const
{
    // For this one kind the stream runs on from wherever it stands.
    if (type != kQuestTypeStoryBellamRescue)
        RandomSystem::seedStream(kStream, nameSeed);
}

bool QuestBase::isNpcMale() const
{
    // This kind answers from npcIndex and returns before seedRandom, so asking leaves the stream
    // untouched.
    if (type == kQuestTypeKidnapping)
        return npcIndex == 0 || npcIndex == 2 || npcIndex == 3 || npcIndex == 5;
    // Moves the shared stream although the method is const: a caller halfway through its draws
    // goes on from the name seed.
    seedRandom();
    const CharacterClass* first = gGameDefinitions ? gGameDefinitions->getCharacterClass(0) : nullptr;
    return first && first->male;
}

String QuestBase::generateNpcName() const
{
    // Called even when there is no name generator, because it also seeds the stream that
    // rollDetails keeps drawing from.
    const bool male = isNpcMale();
    return gNameGenerator ? gNameGenerator->generateName(male ? "npcsMale" : "npcsFemale", nameSeed) : String();
}

// ---------------------------------------------------------------------------
// Queries

bool QuestBase::isComplete() const
{
    if (failed)
        return false;
    // An empty quest stands at 0 of 0 and so counts as complete; isQuestLevel tests isActive first
    // for that reason. Once there are goals, progress no longer decides.
    if (goals.empty())
        return progress >= targetCount;
    for (const QuestGoal& goal : goals)
        if (!goal.isReached())
            return false;
    return true;
}

bool QuestBase::isBoss() const { return definition && definition->boss; }

DatabaseEntry* QuestBase::getDefinitionEntry() const { return definition ? definition->getDefinition() : nullptr; }

int QuestBase::getDefinitionIndex() const
{
    const DatabaseEntry* entry = getDefinitionEntry();
    return entry ? entry->getIndex() : -1;
}

MonsterType* QuestBase::getTarget(int goalIndex) const
{
    if (!isGoalTargetKind(type))
        return targetMonster;
    return goals.validIndex(goalIndex) ? goals[static_cast<size_t>(goalIndex)].monsterType : nullptr;
}

int QuestBase::getMinLevel() const { return addSaturated(level, definition ? definition->minLevelChange : 0); }

int QuestBase::getMaxLevel() const { return addSaturated(level, definition ? definition->maxLevelChange : 0); }

int QuestBase::getScore() const
{
    if (!definition)
        return 0;
    // Scored by the count asked for, not the progress made: 10 per count, a target of 12 and a
    // base of 50 give 170.
    return addSaturated(saturatingMultiply(definition->scorePerCount, targetCount), definition->scoreBase);
}

int QuestBase::getSolvedBit(int base) const
{
    // -1 stands for no bit. Added to the base it would name the bit just before it, whereas bit 4
    // on base 32 gives 36.
    if (!definition || definition->questSolvedBit == -1)
        return -1;
    return addSaturated(base, definition->questSolvedBit);
}

float QuestBase::getTimeLeft(const Time& now) const
{
    if (!(deadline > now))
        return 0.0f;
    const Time left = deadline - now;
    // 1 day, 2 hours, 3 minutes and 4 seconds become 26 hours, 1563 minutes and 93784 seconds. The
    // sum is done in double so that many days cannot overflow an integer.
    const double seconds = ((static_cast<double>(left.days) * 24 + left.hours) * 60 + left.minutes) * 60 + left.seconds;
    return static_cast<float>(seconds);
}

int QuestBase::bossRank() const { return getBossRank(type); }

int QuestBase::getQuestLevelA(bool force)
{
    if (firstQuestLevel == -1 || force)
        computeQuestLevels();
    return firstQuestLevel;
}

int QuestBase::getQuestLevelB(bool force)
{
    // Tests the first level on purpose: both are computed together, and -1 is a normal result for
    // the second, so testing that one would repeat the search on each call.
    if (firstQuestLevel == -1 || force)
        computeQuestLevels();
    return secondQuestLevel;
}

bool QuestBase::isQuestLevel(int levelIndex)
{
    if (!isActive() || failed || isComplete())
        return false;
    // This call also fills secondQuestLevel, which is read directly below.
    const int first = getQuestLevelA(false);
    if (first == -1)
        return false;
    if (levelIndex == first || levelIndex == secondQuestLevel)
        return true;
    // The root level of the first quest level counts too; the root of the second does not.
    return gWorld && levelIndexOf(gWorld->getRootLevel(first)) == levelIndex;
}

float QuestBase::getMonsterMult(int levelIndex, const MonsterType* monsterType)
{
    const int first = getQuestLevelA(false);
    // Needs the exact target type on the first quest level; unlike in onKill, a type that only has
    // the target as its base does not qualify.
    if (definition && first != -1 && levelIndex == first && monsterType && monsterType == targetMonster)
        return definition->monsterRarityMultiplier;
    return 1.0f;
}

bool QuestBase::wantsItemsFrom(const MonsterType* monsterType) const
{
    return progress < targetCount && isMonsterItemKind(type) && monsterType && targetMonster == monsterType;
}

bool QuestBase::isQuestItem(const DatabaseEntry* itemKey)
{
    if (!definition || !itemKey || failed)
        return false;
    if (progress >= targetCount && !definition->canPickupExtra)
        return false;
    // For these kinds the item is identified by the entry of the monster it comes from.
    if (isMonsterItemKind(type))
        return targetMonster && targetMonster->entry == itemKey;
    if (isAreaItemKind(type)) {
        if (definition->defaultItem && definition->defaultItem == itemKey)
            return true;
        const Level* first = gWorld ? gWorld->getLevel(getQuestLevelA(false)) : nullptr;
        return first && first->area && first->area->getEntry() == itemKey;
    }
    // itemKey is not null here, so a definition without a default item matches nothing.
    if (isFixedItemKind(type))
        return definition->defaultItem == itemKey;
    return false;
}

// ---------------------------------------------------------------------------
// Changes

void QuestBase::addProgress(int n)
{
    // The target is a gate and not a cap: at 9 of 10, adding 5 gives 14, which isComplete accepts.
    if (progress < targetCount)
        progress = addSaturated(progress, n);
}

void QuestBase::completeGoals()
{
    if (goals.empty()) {
        progress = targetCount;
        return;
    }
    for (QuestGoal& goal : goals)
        goal.count = goal.required;
}

void QuestBase::mergeProgress(const QuestBase* other)
{
    if (!other)
        return;
    // Taking the larger value means a merge never sets progress back, and repeating it changes
    // nothing.
    if (other->progress > progress)
        progress = other->progress;
    // Goals are paired by position, so unequal lists are left alone. Only the lengths are
    // compared; the caller must pass a quest with the same goals in the same order.
    if (goals.empty() || goals.count() != other->goals.count())
        return;
    for (size_t i = 0; i < goals.size(); ++i)
        if (other->goals[i].count > goals[i].count)
            goals[i].count = other->goals[i].count;
}

void QuestBase::onKill(const MonsterType* killed, int killLevel)
{
    if (failed || !killed || !definition)
        return;
    const MonsterType* target = getTarget(0);
    // A variant whose base is the target counts as the target.
    const bool match = target && (killed == target || killed->base == target);
    auto step = [this] {
        if (progress < targetCount)
            ++progress;
    };
    if (!match) {
        // For a kill that is not the target, this kind looks at where it happened and not at what
        // died.
        if (type == kQuestTypeClearLevel && killLevel == getQuestLevelA(false)) {
            step();
            return;
        }
        bool counted = false;
        // Each unfinished goal for this exact type goes up, but progress rises by one at most per
        // kill, even if two goals share the monster.
        for (QuestGoal& goal : goals)
            if (goal.monsterType == killed && goal.count < goal.required) {
                ++goal.count;
                counted = true;
            }
        if (counted)
            step();
        return;
    }
    if (isLevelBoundKillKind(type)) {
        if (killLevel == getQuestLevelA(false))
            step();
    } else if (type == kQuestTypeKillMonsters || isSingleKillKind(type) || definition->boss) {
        step();
    } else if (type == kQuestTypeMonsterQuest && goals.validIndex(0)) {
        QuestGoal& goal = goals[0];
        // Stricter than the match above: a kill that matched only through its base type is not
        // counted.
        if (killed == goal.monsterType && goal.count < goal.required)
            ++goal.count;
    }
}

// ---------------------------------------------------------------------------
// The kinds' draws, targets and levels

namespace {

// The item kinds pay per item from their own ranges.
void payPerItem(QuestBase& q, int n)
{
    // Used without a null check because setupTargets, which runs the targets hooks, returns early
    // when there is no definition.
    const QuestDefinition& def = *q.definition;
    q.xpReward = RandomSystem::randomIntRange(saturatingMultiply(n, def.xpMinRewardPerMonster),
                                              saturatingMultiply(n, def.xpMaxRewardPerMonster), kStream);
    const double average = gGameDefinitions ? gGameDefinitions->getAverageMoney(q.level) : 0.0;
    q.moneyReward = saturatingInt(static_cast<double>(
        RandomSystem::randomRange(static_cast<float>(average * n * def.moneyRewardMinMultiplier),
                                  static_cast<float>(average * n * def.moneyRewardMaxMultiplier), kStream)));
}

void requireEveryGoalOnce(QuestBase& q)
{
    for (QuestGoal& goal : q.goals)
        goal.required = 1;
}

// n goals of one each.
void setOnceGoals(QuestBase& q, size_t n)
{
    q.goals.resize(n);
    requireEveryGoalOnce(q);
    // Comes last because rewards are summed from each goal's required count.
    q.computeRewards(kMonsterRarityNormal);
}

} // namespace

namespace quest_parts {

void rollRecruitLevel(QuestBase& q)
{
    // Both ends are forced into 1 to 100. Level 50 with changes of -3 and 1 draws between 47 and
    // 51.
    const int low = Math::forceRange(1, 100, true, addSaturated(q.level, q.definition->minLevelChange));
    const int high = Math::forceRange(1, 100, true, addSaturated(q.level, q.definition->maxLevelChange));
    q.recruitLevel = RandomSystem::randomIntRange(low, high, kStream);
}

void rollCount(QuestBase& q)
{
    q.targetCount = RandomSystem::randomIntRange(q.definition->minCount, q.definition->maxCount, kStream);
}

void targetsCountedKill(QuestBase& q)
{
    const QuestDefinition& def = *q.definition;
    q.targetCount = q.drawCount(q.targetMonster, true);
    // A multiplier of exactly 1 needs no level, so such a quest never has to wait for the world.
    if (def.dungeonCountMult != 1.0f) {
        if (isWorldReady()) {
            if (q.firstQuestLevel == -1)
                q.computeQuestLevels();
            // Rounds up: 7 at a multiplier of 1.5 is 10.5 and becomes 11. The rewards below are
            // paid for the raised count.
            if (gWorld->isDungeonLevel(q.firstQuestLevel))
                q.targetCount = saturatingInt(std::ceil(static_cast<double>(q.targetCount) * def.dungeonCountMult));
        } else {
            // The count stays unscaled for now; the flag makes the next init with the same core
            // rebuild the quest.
            q.redoSetup = true;
        }
    }
    q.computeRewards(kMonsterRarityNormal);
}

void targetsBarbarians(QuestBase& q)
{
    // Rewards are computed while the count is 1, so without goals the pay does not grow with the
    // number drawn afterwards. Swapping the steps would multiply it.
    q.targetCount = 1;
    q.computeRewards(kMonsterRarityNormal);
    q.targetCount = q.drawCount(q.targetMonster, false);
}

void targetsOneUnique(QuestBase& q)
{
    q.targetCount = 1;
    q.computeRewards(kMonsterRarityUnique);
}

void targetsBand(QuestBase& q)
{
    requireEveryGoalOnce(q);
    q.computeRewards(kMonsterRarityNormal);
}

void targetsOne(QuestBase& q)
{
    q.targetCount = 1;
    q.computeRewards(kMonsterRarityNormal);
}

void targetsRewardsOnly(QuestBase& q) { q.computeRewards(kMonsterRarityNormal); }

void targetsOneItem(QuestBase& q)
{
    q.targetCount = 1;
    payPerItem(q, 1);
}

void targetsClearLevel(QuestBase& q)
{
    rollCount(q);
    q.computeRewards(kMonsterRarityNormal);
}

void targetsMonsterQuest(QuestBase& q)
{
    if (q.goals.validIndex(0))
        q.goals[0].required = q.drawCount(q.goals[0].monsterType, false);
    // A required count of 0 adds nothing to the reward, though computeRewards still makes the draw
    // calls for this goal.
    if (q.goals.validIndex(1))
        q.goals[1].required = 0;
    q.computeRewards(kMonsterRarityNormal);
}

// The text table sets the number of goals, so a row added there also adds a goal, its share of the
// reward and its draws.
void targetsHouse(QuestBase& q) { setOnceGoals(q, std::size(questtext::kHouseParts)); }

void targetsQuestGivers(QuestBase& q) { setOnceGoals(q, std::size(questtext::kQuestGivers)); }

void targetsVendors(QuestBase& q) { setOnceGoals(q, std::size(questtext::kVendors)); }

void targetsMonsterItems(QuestBase& q)
{
    q.targetCount = q.drawCount(q.targetMonster, true);
    payPerItem(q, q.targetCount);
}

void targetsLevelItems(QuestBase& q)
{
    const QuestDefinition& def = *q.definition;
    // A fixed count skips the draw, so the pay below then starts one draw earlier in the stream.
    q.targetCount = def.count >= 1 ? def.count : RandomSystem::randomIntRange(def.minCount, def.maxCount, kStream);
    payPerItem(q, q.targetCount);
}

void levelsEscort(QuestBase& q)
{
    // gWorld was checked by computeQuestLevels. A level 20 quest searches for monster levels 20
    // and 21 with the same fraction.
    q.firstQuestLevel = levelIndexOf(gWorld->findLevelByMonsterLevel(q.level, q.levelFraction, false));
    q.secondQuestLevel =
        levelIndexOf(gWorld->findLevelByMonsterLevel(addSaturated(q.level, 1), q.levelFraction, false));
}

void levelsTown(QuestBase& q)
{
    // 0 is a real level index, so unlike -1 it marks the cache as filled.
    q.firstQuestLevel = 0;
    q.secondQuestLevel = 0;
}

void levelsSiege(QuestBase& q) { q.firstQuestLevel = 1; }

} // namespace quest_parts
