// The first half of a new quest's set-up by kind: whether it can start now and
// what it is about (its target kinds, goals, NPC and the factions that go to
// war). The second half, which puts it into the world, is QuestSpawn.cpp.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

// Announcements go out as general news.
constexpr int kMessageNews = 3;
// The random stream passed to each roll made directly in this file.
constexpr int kStream = 0;
// Reputations lie in 0..100 with 50 the middle.
constexpr float kNeutralReputation = 50.0f;
// The war chance is (100 - r) squared out of 10000: a reputation of 50 gives 2500, one roll in
// four, and 100 gives none.
constexpr float kMaxReputation = 100.0f;
// The roll against (100 - r) squared.
constexpr float kWarRollRange = 10000.0f;

// One ordinary kind of the level, each equally likely; null when there is none.
MonsterType* randomOrdinary(int level)
{
    if (!gGameDefinitions)
        return nullptr;
    const int n = gGameDefinitions->countMonsterTypesForLevel(level, 0);
    if (n <= 0)
        return nullptr;
    // The index is only meaningful for the same level and the same last argument as the count
    // above, so the two calls must change together.
    return gGameDefinitions->getMonsterTypeForLevel(level, RandomSystem::randomInt(n, kStream), 0);
}

// One roll against legendChance decides: a chance of 0.2 gives a legend for a roll of 0.1 and a
// unique for a roll of 0.5.
MonsterRarity rollRarity(const QuestDefinition& def)
{
    return def.legendChance > RandomSystem::randomFloat(kStream) ? kMonsterRarityLegend : kMonsterRarityUnique;
}

// A free kind of the rarity in the level range; null when none is free.
MonsterType* randomFreeKind(MonsterRarity rarity, int low, int high)
{
    if (!gGame)
        return nullptr;
    Array<MonsterType*> kinds;
    gGame->collectFreeMonsterTypes(rarity, low, high, kinds);
    if (kinds.empty())
        return nullptr;
    return kinds[static_cast<size_t>(RandomSystem::randomInt(kinds.count(), kStream))];
}

const MonsterArchetype* archetypeOf(const MonsterType* type) { return type ? type->archetype : nullptr; }

// Gives -1 when there is no kind or no faction system, so callers can pass a null kind.
int factionOf(const MonsterType* type)
{
    return type && gFactionSystem ? gFactionSystem->getFactionIndex(type->getFactionName()) : -1;
}

// Reputations below this value count as dislike. Without a faction system it is 0, which nothing
// in 0..100 falls below.
float maxDislike() { return gFactionSystem ? gFactionSystem->getMaxDislikeReputation() : 0.0f; }

// True only when the faction system exists, which is why chooseWar can declare the war afterwards
// without testing for it again. Factions already at war are refused.
bool mayWar(int a, int b)
{
    return gFactionSystem && a != b && !gFactionSystem->isAtWar(a, b) && gFactionSystem->canGoToWar(a, b);
}

QuestGoal makeGoal(MonsterType* target, int rarity, int required)
{
    QuestGoal goal;
    goal.monsterType = target;
    goal.rarity = rarity;
    goal.required = required;
    return goal;
}

bool isBossSource(const QuestBase* source) { return source && source->definition && source->definition->boss; }

// Callers treat null as a reason to make the quest invalid; they do not fall back to a random kind
// when a named one is not found.
MonsterType* named(const String& name) { return gGameDefinitions ? gGameDefinitions->findMonsterType(name) : nullptr; }

MonsterType* sourceTargetOf(const Quest* source) { return source ? source->getTarget(0) : nullptr; }

// The target is stored even when it is null, and the quest is then marked invalid. An earlier
// invalid mark is never cleared here, so the callers' later checks can rely on it.
void requireTarget(Quest& q, MonsterType* target)
{
    q.setTarget(target);
    if (!target)
        q.invalid = true;
}

// The target's archetype must have the flag.
void requireFlag(Quest& q, bool MonsterArchetype::*flag)
{
    // Reads target 0 back from the quest, so it has to run after requireTarget. A target without
    // an archetype fails like one without the flag.
    const MonsterArchetype* archetype = archetypeOf(q.getTarget(0));
    if (!archetype || !(archetype->*flag))
        q.invalid = true;
}

// A target of the rarity roll among the free kinds of the quest's level range.
MonsterType* randomFreeTarget(const Quest& q)
{
    // The rarity is rolled once. If no kind of that rarity is free, the result is null and the
    // other rarity is not tried.
    return randomFreeKind(rollRarity(*q.definition), q.getMinLevel(), q.getMaxLevel());
}

double gameSeconds(const Time& t)
{
    // Day 1 at 2 hours, 3 minutes and 4 seconds gives ((24 + 2) * 60 + 3) * 60 + 4 = 93784. The
    // sum is done in double so that seconds are not lost once the day count is large.
    return ((static_cast<double>(t.days) * 24.0 + t.hours) * 60.0 + t.minutes) * 60.0 + t.seconds;
}

} // namespace

// ---------------------------------------------------------------------------
// The order

void Quest::setupByType(bool loading, QuestBase* sourceBase)
{
    // The choose functions dereference the definition without testing it, so they depend on this
    // check.
    if (!isActive() || heldCopy || !definition)
        return;
    auto* source = dynamic_cast<Quest*>(sourceBase);
    // Set for any source, whatever its class. spawnGhost and spawnAvenger read it and then place
    // no target of their own, and chooseRevenge clears it again when it picks a kind the source
    // did not have.
    if (sourceBase)
        targetFromSource = true;
    if (!loading) {
        const QuestDefinition& def = *definition;
        if (def.defaultLevel > 0) {
            // A default level counts from the world's lowest monster level unless that is 1: a
            // default of 5 becomes 15 in a world starting at 10, but stays 5 in one starting at 1.
            level = def.defaultLevel;
            const int lowest = gWorld ? gWorld->getLowestMonsterLevel() : 1;
            if (lowest != 1)
                level += lowest;
            // The level has just changed, so the quest level has to be worked out again before the
            // checks below ask for it with false.
            getQuestLevelA(true);
        }
        // This first test comes before the choice, so a duplicate that is already certain ends
        // here, before a choice can announce anything or start a war.
        if (!def.duplicatesAllowed && gGame && gGame->hasDuplicateQuest(this)) {
            invalid = true;
            return;
        }
        if (!canStart()) {
            invalid = true;
            return;
        }
        // A choice reports failure through the invalid flag, not a return value. A kind without a
        // choice goes straight on to the checks below.
        if (const auto choose = questKind(type).choose)
            choose(*this, source);
        if (invalid)
            return;
        // Tested again because some kinds are compared by target or level, which the choice may
        // only now have settled. A definition with alwaysAdd skips this second test but not the
        // first.
        if (!def.alwaysAdd && !def.duplicatesAllowed && gGame && gGame->hasDuplicateQuest(this)) {
            invalid = true;
            return;
        }
        // Has to wait until after the choice, because a choice may copy another level and seed
        // from the source. Without a world the answer counts as no.
        if (def.hasUniqueMonster && !(gWorld && gWorld->uniqueMonstersAllowed(getQuestLevelA(false)))) {
            invalid = true;
            return;
        }
        // A quest that makes its target spawn more often needs a level that uses the target at
        // all, so a missing target or world also makes it invalid.
        if (def.monsterSpawnChanceMult > 0.0f &&
            !(getTarget(0) && gWorld && gWorld->usesMonsterType(getTarget(0), getQuestLevelA(false)))) {
            invalid = true;
            return;
        }
    }
    // A load comes straight here. It passes no source, because what was taken over from one was
    // settled when the quest was new.
    spawnByType(loading, loading ? nullptr : source);
}

// Each condition applies only when the definition sets it. Nothing is changed on failure;
// setupByType and setupFromEntity turn a false answer into the invalid flag.
bool Quest::canStart()
{
    if (!definition)
        return false;
    const QuestDefinition& def = *definition;
    if (def.minLevel > 0 && def.minLevel > level)
        return false;
    if (def.minGameTime > 0.0f && gGame && def.minGameTime > gameSeconds(gGame->getTime()))
        return false;
    // An index of -1 means the quest found no level to take place on.
    if (def.hasWorldLevel && getQuestLevelA(false) == -1)
        return false;
    if (def.hasDestWorldLevel && getQuestLevelB(false) == -1)
        return false;
    if (def.aboveGroundOnly && gWorld && gWorld->isDungeonLevel(getQuestLevelA(false)))
        return false;
    // The NPC must exist and be alive, so without a game a quest that needs one cannot start.
    if (def.needNpcType != kNpcTypeNone) {
        const Actor* npc = gGame ? gGame->getNpcByType(def.needNpcType) : nullptr;
        if (!npc || npc->isDead())
            return false;
    }
    // One player who has reached the quest's level is enough to refuse it: a level 10 quest is
    // refused by a level 10 player but not by a level 9 one.
    if (def.alwaysHigherLevel && gGame)
        for (int i = 0; i < gGame->getNumPlayers(); ++i)
            if (const Player* player = gGame->getPlayer(i); player && player->getStat(kCharacterStatLevel) >= level)
                return false;
    return true;
}

// Finished and failed quests do not count, so the same quest can come up again after one has
// ended. Two quests can only match when both type and definition entry are equal.
bool Quest::isDuplicateOf(Quest* other)
{
    if (!other || other == this || other->isComplete() || other->failed || other->type != type ||
        other->getDefinitionEntry() != getDefinitionEntry())
        return false;
    // The kind decides what else must match. Always leaves the switch and returns true, so the
    // same type and definition are enough for it.
    switch (questKind(type).sameness) {
    case QuestSameness::SameNpc: return npcIndex == other->npcIndex;
    case QuestSameness::SameTarget: return getTarget(0) == other->getTarget(0);
    case QuestSameness::SameLevel: return getQuestLevelA(false) == other->getQuestLevelA(false);
    case QuestSameness::Always: break;
    }
    return true;
}

// Turns the usual order round: instead of a seed deciding the level, seeds are drawn until one
// lands on the wanted level, at most maxSyncTries times.
bool Quest::syncToLevel(int levelIndex)
{
    if (levelIndex < 0 || !gWorld || !definition)
        return false;
    level = gWorld->getLevelMonsterLevel(levelIndex);
    for (int i = 0; i < definition->maxSyncTries; ++i) {
        seed = RandomSystem::randomRaw(kStream);
        rollDetails(true);
        // The matching seed is kept, so details rolled from it later lead to this level again.
        if (getQuestLevelA(true) == levelIndex)
            return true;
    }
    // The level and the last seed tried stay in the quest on failure, so the caller has to treat
    // it as unusable, as setupFromEntity does.
    return false;
}

// The details and the quest level are derived from level and seed, so both are refreshed after the
// copy. A null source leaves the quest as it was.
void Quest::copyLevelAndSeed(QuestBase* source)
{
    if (!source)
        return;
    level = source->level;
    seed = source->seed;
    rollDetails(true);
    getQuestLevelA(true);
}

// ---------------------------------------------------------------------------
// The kinds' choices

namespace quest_parts {

// The source's target comes first, then the definition's monster, then a random ordinary kind. A
// default name that matches nothing makes the quest invalid instead of falling through to the
// random pick.
void chooseKill(Quest& q, Quest* source)
{
    const QuestDefinition& def = *q.definition;
    if (MonsterType* sourceTarget = sourceTargetOf(source))
        requireTarget(q, sourceTarget);
    else if (!def.defaultMonster.empty())
        requireTarget(q, named(def.defaultMonster));
    else
        requireTarget(q, randomOrdinary(q.level));
}

// Unlike chooseKill this ignores the source, even when there is one with a target.
void chooseMonsterItems(Quest& q, Quest*)
{
    const QuestDefinition& def = *q.definition;
    requireTarget(q, def.defaultMonster.empty() ? randomOrdinary(q.level) : named(def.defaultMonster));
}

void chooseDefaultMonster(Quest& q, Quest*) { requireTarget(q, named(q.definition->defaultMonster)); }

// A named monster is taken whether or not it is free, since only the random pick goes through the
// list of free kinds.
void chooseUnique(Quest& q, Quest*)
{
    const QuestDefinition& def = *q.definition;
    if (!def.defaultMonster.empty())
        requireTarget(q, named(def.defaultMonster));
    else
        requireTarget(q, randomFreeTarget(q));
}

// A boss source picks a kind its faction gets on with, any other source a follower of its target's
// archetype. With no source target the kind is random.
void chooseUprising(Quest& q, Quest* source)
{
    MonsterType* sourceTarget = sourceTargetOf(source);
    requireTarget(q, sourceTarget ? q.chooseRelatedMonsterType(sourceTarget, isBossSource(source))
                                  : randomOrdinary(q.level));
    if (!q.invalid)
        requireFlag(q, &MonsterArchetype::canHaveUprising);
}

void chooseScout(Quest& q, Quest*)
{
    requireTarget(q, randomOrdinary(q.level));
    if (!q.invalid)
        requireFlag(q, &MonsterArchetype::canBeSpawned);
}

// The definition's monsterType names the engine that spawnSiege places, so the siege is refused
// before a target is chosen when that kind does not exist.
void chooseSiege(Quest& q, Quest* source)
{
    if (!named(q.definition->monsterType)) {
        q.invalid = true;
        return;
    }
    MonsterType* sourceTarget = sourceTargetOf(source);
    requireTarget(q, sourceTarget ? sourceTarget : randomOrdinary(q.level));
    if (!q.invalid)
        requireFlag(q, &MonsterArchetype::canBeSpawned);
}

// A source without a target passes null on, and chooseRelatedMonsterType then answers with a
// random ordinary kind.
void chooseTownAttack(Quest& q, Quest* source)
{
    requireTarget(q, source ? q.chooseRelatedMonsterType(sourceTargetOf(source), isBossSource(source))
                            : randomOrdinary(q.level));
    if (!q.invalid)
        requireFlag(q, &MonsterArchetype::canBeSpawned);
    // Left until the target has passed its checks, because this step announces the attack to the
    // players and uses the target's name.
    if (!q.invalid)
        q.chooseTownAttackTarget();
}

void chooseRevenge(Quest& q, Quest* source)
{
    const MonsterRarity rarity = rollRarity(*q.definition);
    MonsterType* target = nullptr;
    if (!source) {
        target = randomFreeKind(rarity, q.getMinLevel(), q.getMaxLevel());
    } else if (source->type == kQuestTypeUniqueMonsterSpotted || isBossSource(source)) {
        // The source's own monster is the one to avenge against. Level and seed are copied so that
        // the quest leads to the place where that monster already is.
        target = source->getTarget(0);
        q.copyLevelAndSeed(source);
    } else {
        const Actor* victim = source->getQuestActor();
        if (!victim) {
            q.invalid = true;
            return;
        }
        if (q.type == kQuestTypeRevenge) {
            // The texts are split by the victim's sex: with 8 texts, indices 0 to 3 need a victim
            // who is not male and 4 to 7 a male one. A mismatch drops the quest.
            const bool maleHalf = q.npcIndex >= q.definition->textList.count() / 2;
            if (victim->isMale() != maleHalf) {
                q.invalid = true;
                return;
            }
        }
        const auto* killer = dynamic_cast<const Actor*>(victim->getKiller());
        const MonsterType* kind = killer ? killer->getMonsterType() : nullptr;
        // An ordinary killer is raised to a unique or legend version of its kind. That monster is
        // not in the world yet, so targetFromSource is cleared and the spawn step will place it.
        if (kind && !kind->isUnique() && !kind->isLegend()) {
            q.targetFromSource = false;
            target = rarity == kMonsterRarityUnique ? kind->getRandomUniqueVersion() : kind->legendVersion;
        } else {
            // A killer that is already unique or legend is the target itself. A null kind, when
            // the killer was no monster, is caught by requireTarget below.
            target = const_cast<MonsterType*>(kind);
        }
    }
    requireTarget(q, target);
}

void chooseBand(Quest& q, Quest* source)
{
    const QuestDefinition& def = *q.definition;
    MonsterType* sourceTarget = sourceTargetOf(source);
    if (sourceTarget)
        q.copyLevelAndSeed(source);
    const int n = RandomSystem::randomIntRange(def.minCount, def.maxCount, kStream);
    q.goals.clear();
    Array<MonsterType*> candidates;
    if (gGame)
        gGame->collectFreeMonsterTypes(kMonsterRarityUnique, q.getMinLevel(), q.getMaxLevel(), candidates);
    // Twice the wanted number must be free, because kinds that dislike each other are skipped
    // below: a band of 3 needs 6 candidates.
    if (n < 1 || candidates.count() < 2 * n) {
        q.invalid = true;
        return;
    }
    Array<int> order;
    RandomSystem::pickDistinct(candidates.count(), 2 * n, order, kStream);
    bool first = true;
    for (int index : order) {
        if (q.goals.count() >= n)
            break;
        const int rarity =
            RandomSystem::randomFloat(kStream) < def.legendChance ? kMonsterRarityLegend : kMonsterRarityUnique;
        // The source's target takes the first place and uses up one drawn index. The first kind is
        // always accepted, as there is nobody yet for it to dislike.
        MonsterType* kind = first && sourceTarget ? sourceTarget : candidates[static_cast<size_t>(index)];
        first = false;
        // Compared with each kind already accepted, so the finished band holds no pair below the
        // dislike limit. The order of the picks can therefore change who gets in.
        bool tolerated = true;
        for (const QuestGoal& earlier : q.goals)
            if (gFactionSystem && gFactionSystem->getReputationBetween(kind, earlier.monsterType) < maxDislike())
                tolerated = false;
        if (tolerated)
            q.goals.push_back(makeGoal(kind, rarity, 1));
    }
    // All the drawn indices were used up before the band was full.
    if (q.goals.count() < n)
        q.invalid = true;
}

// The band is fixed by data, not rolled: one goal for each unique version of the named kind.
void chooseBellamBand(Quest& q, Quest*)
{
    const MonsterType* kind = named(q.definition->defaultMonster);
    if (!kind) {
        q.invalid = true;
        return;
    }
    q.goals.clear();
    for (MonsterType* version : kind->uniqueVersions)
        q.goals.push_back(makeGoal(version, kMonsterRarityUnique, 1));
}

void chooseMeeting(Quest& q, Quest*)
{
    const QuestDefinition& def = *q.definition;
    const int n = RandomSystem::randomIntRange(def.minCount, def.maxCount, kStream);
    q.goals.clear();
    // The meeting is between goal 0 and goal 1: fewer groups cannot meet.
    if (n < 2) {
        q.invalid = true;
        return;
    }
    Array<MonsterType*> candidates;
    if (gGame)
        gGame->collectFreeMonsterTypes(kMonsterRarityUnique, q.getMinLevel(), q.getMaxLevel(), candidates);
    // Exactly n are enough here, as no pick is skipped later, unlike in chooseBand.
    if (candidates.count() < n) {
        q.invalid = true;
        return;
    }
    Array<int> order;
    RandomSystem::pickDistinct(candidates.count(), n, order, kStream);
    for (int index : order) {
        const int rarity =
            RandomSystem::randomFloat(kStream) < def.legendChance ? kMonsterRarityLegend : kMonsterRarityUnique;
        q.goals.push_back(makeGoal(candidates[static_cast<size_t>(index)], rarity, 1));
    }
    // Only the first two groups have to be able to fight each other. Any further group is added
    // without a test against the rest.
    const MonsterType* a = q.goals[0].monsterType;
    const MonsterType* b = q.goals[1].monsterType;
    const MonsterArchetype* archA = archetypeOf(a);
    const MonsterArchetype* archB = archetypeOf(b);
    if (!archA || !archB || !archA->canHaveUprising || !archB->canHaveUprising || !mayWar(factionOf(a), factionOf(b)))
        q.invalid = true;
}

void chooseWar(Quest& q, Quest* source)
{
    const QuestDefinition& def = *q.definition;
    MonsterType* sideA = nullptr;
    MonsterType* sideB = nullptr;
    // 0 for A, 1 for B, -1 when nothing was carried over from a war.
    int carried = -1;
    // A follow-up war keeps one side of the old one, chosen by a coin toss, and draws a new
    // opponent below. The kept side stays in its own place, so carried is also its goal index.
    if (source && source->type == kQuestTypeWar) {
        if (RandomSystem::randomFloat(kStream) < 0.5f) {
            sideA = source->getTarget(0);
            carried = 0;
        } else {
            sideB = source->getTarget(1);
            carried = 1;
        }
    } else if (isBossSource(source)) {
        // A boss is set against the strongest spotted monster. When none is found, both sides stay
        // null and are drawn at random.
        if (const Quest* strongest = q.findStrongestSpottedMonster()) {
            sideA = source->getTarget(0);
            sideB = strongest->getTarget(0);
        }
    } else if (source && source->type == kQuestTypeMeeting) {
        sideA = source->getTarget(0);
        sideB = source->getTarget(1);
    }
    if (!sideA || !sideB) {
        Array<MonsterType*> candidates;
        if (gGameDefinitions)
            gGameDefinitions->collectMonsterTypes(0, candidates, q.getMinLevel(), q.getMaxLevel());
        if (candidates.count() < 2) {
            q.invalid = true;
            return;
        }
        // Only the missing sides are drawn. Both draws use the same list and can hit the same
        // kind, which the next check refuses.
        for (MonsterType** side : {&sideA, &sideB})
            if (!*side)
                *side = candidates[static_cast<size_t>(RandomSystem::randomInt(candidates.count(), kStream))];
    }
    if (!sideA || !sideB || sideA == sideB) {
        q.invalid = true;
        return;
    }
    const int fA = factionOf(sideA);
    const int fB = factionOf(sideB);
    float r = source ? 0.0f : (gFactionSystem ? gFactionSystem->getReputation(fA, fB) : kNeutralReputation);
    if (maxDislike() > r) {
        q.invalid = true;
        return;
    }
    // The multiplier works outward from the middle: at 0.5 a reputation of 40 becomes 20 and
    // raises the chance from 3600 to 6400 in 10000, while 60 becomes 120, is capped at 100 and
    // leaves none. A multiplier of 0 is not used as a divisor.
    if (r < kNeutralReputation)
        r *= def.reputationMult;
    else if (r > kNeutralReputation && def.reputationMult != 0.0f)
        r = std::min(kMaxReputation, r / def.reputationMult);
    const float chance = (kMaxReputation - r) * (kMaxReputation - r);
    if (!(RandomSystem::randomScaled(kWarRollRange, kStream) < chance) || !mayWar(fA, fB)) {
        q.invalid = true;
        return;
    }
    q.goals.clear();
    q.goals.push_back(makeGoal(sideA, kMonsterRarityNormal, 1));
    q.goals.push_back(makeGoal(sideB, kMonsterRarityNormal, 1));
    // The war starts here, during the choice. It comes after each check of this function, as
    // nothing below takes it back.
    gFactionSystem->declareWar(fA, fB);
    // Only a war that grew out of another one is announced from here.
    if (carried != -1 && gGame) {
        const MonsterType* kept = carried == 0 ? sideA : sideB;
        const MonsterType* fresh = carried == 0 ? sideB : sideA;
        const MonsterType* fromSource = source->getTarget(carried);
        gGame->sendMessageToAll(Translation::makeToken("QuestEventWarWar", "$$%s$$ $$%s$$ $$%s$$",
                                                       fresh->getFactionName().c_str(),
                                                       fromSource ? fromSource->getFactionName().c_str() : "",
                                                       kept->getFactionName().c_str()),
                                kMessageNews);
    }
}

// Goal 0 is the kind to kill and goal 1 the giver, which spawnMonsterQuest places. The giver's
// goal requires 0, so no kill is asked of it.
void chooseMonsterQuest(Quest& q, Quest* source)
{
    q.goals.clear();
    q.goals.push_back(makeGoal(nullptr, kMonsterRarityNormal, 1));
    q.goals.push_back(makeGoal(nullptr, kMonsterRarityNormal, 0));
    if (source) {
        // With a source the coin toss decides which of its two kinds gives the quest. The checks
        // below are for kinds drawn here, so this branch returns before them.
        const bool straight = RandomSystem::randomFloat(kStream) < 0.5f;
        q.goals[0].monsterType = source->getTarget(straight ? 0 : 1);
        q.goals[1].monsterType = source->getTarget(straight ? 1 : 0);
        return;
    }
    MonsterType* a = randomOrdinary(q.level);
    MonsterType* b = randomOrdinary(q.level);
    q.goals[0].monsterType = a;
    q.goals[1].monsterType = b;
    if (!a || !b || a == b || a->archetype == b->archetype || !archetypeOf(b)->canGiveMonsterQuest) {
        q.invalid = true;
        return;
    }
    const int fA = factionOf(a);
    const int fB = factionOf(b);
    const float r = gFactionSystem ? gFactionSystem->getReputation(fA, fB) : kNeutralReputation;
    // The odds are those of chooseWar, with the roll tested the other way round. Unlike mayWar
    // this does not ask whether the factions are at war already, so a running war is no obstacle.
    if (RandomSystem::randomScaled(kWarRollRange, kStream) > (kMaxReputation - r) * (kMaxReputation - r) || fA == fB ||
        !(gFactionSystem && gFactionSystem->canGoToWar(fA, fB)))
        q.invalid = true;
}

// The victim is the town NPC at the quest's index. Here it is only checked; spawnPoisonedNpc puts
// the effect on it.
void chooseDeadlyPoison(Quest& q, Quest*)
{
    requireTarget(q, randomOrdinary(q.level));
    const Actor* npc = gGame ? gGame->getNpc(q.npcIndex) : nullptr;
    if (!npc || !gGame->isNpcAvailable(npc))
        q.invalid = true;
}

// Works like chooseDeadlyPoison, but the apothecary cannot be the victim and the NPC becomes the
// quest's actor at once.
void choosePetrify(Quest& q, Quest*)
{
    requireTarget(q, randomOrdinary(q.level));
    Actor* npc = gGame ? gGame->getNpc(q.npcIndex) : nullptr;
    q.actor = npc;
    if (!npc || npc->getNpcType() == kNpcTypeApothecary || !gGame->isNpcAvailable(npc))
        q.invalid = true;
}

// The disease needs a carrier: the target must be a kind that occurs on the quest's level. Only
// then is a first victim chosen, announced and given the status effect.
void choosePlague(Quest& q, Quest*)
{
    MonsterType* target = randomOrdinary(q.level);
    q.setTarget(target);
    if (!target || !gWorld || !gWorld->usesMonsterType(target, q.getQuestLevelA(false))) {
        q.invalid = true;
        return;
    }
    const QuestVictim victim = q.chooseVictim();
    Sentient* entity = victim.entity.get();
    if (!entity) {
        q.invalid = true;
        return;
    }
    q.victims.push_back(victim);
    if (gGame) {
        gGame->sendMessageToAll(Translation::makeToken("QuestAnnouncePlague"), kMessageNews);
        gGame->sendMessageToAll(
            Translation::makeToken("QuestEventSpread", "%s", gGame->getEntityDisplayName(entity).c_str()),
            kMessageNews);
    }
    if (q.definition->statusEffect)
        entity->addStatusEffect(q.definition->statusEffect, entity, 1);
}

// The journey needs two different levels, one to start from and one to reach.
void chooseEscort(Quest& q, Quest*)
{
    if (q.getQuestLevelA(false) == q.getQuestLevelB(false))
        q.invalid = true;
}

// One vendor with something to steal is enough; which one gets robbed is settled later by
// chooseThiefTarget.
void chooseThief(Quest& q, Quest*)
{
    if (!q.canRobVendor(kNpcTypeVendorBasic) && !q.canRobVendor(kNpcTypeVendorWeapon) &&
        !q.canRobVendor(kNpcTypeVendorArmor) && !q.canRobVendor(kNpcTypeGambler))
        q.invalid = true;
}

void chooseKidnapping(Quest& q, Quest*)
{
    Actor* npc = gGame ? gGame->getNpc(q.npcIndex) : nullptr;
    q.actor = npc;
    // The order matters: the null test on the NPC also covers a missing game, which the later
    // conditions use. A player in town prevents the kidnapping.
    if (!npc || npc->getNpcType() == kNpcTypeSteward || gGame->isAnyPlayerInTown() || !gGame->isNpcAvailable(npc)) {
        q.invalid = true;
        return;
    }
    requireTarget(q, randomFreeTarget(q));
    if (!q.invalid)
        requireFlag(q, &MonsterArchetype::canKidnap);
}

// Without a source the quest keeps the level and seed it already has.
void chooseRenegade(Quest& q, Quest* source)
{
    if (source)
        q.copyLevelAndSeed(source);
}

// Follows on from another quest and takes over its actor, which spawnRenegadeAttack then moves to
// town. Without a source there is nothing to follow on from.
void chooseRenegadeAttack(Quest& q, Quest* source)
{
    if (!source) {
        q.invalid = true;
        return;
    }
    q.copyLevelAndSeed(source);
    q.actor = source->getQuestActor();
}

} // namespace quest_parts

// ---------------------------------------------------------------------------
// Helpers of the choices

MonsterType* Quest::chooseRelatedMonsterType(const MonsterType* monsterType, bool byFaction) const
{
    if (!gGameDefinitions)
        return nullptr;
    const int n = gGameDefinitions->countMonsterTypesForLevel(level, 0);
    Array<MonsterType*> candidates;
    const MonsterArchetype* own = archetypeOf(monsterType);
    // With no monster type to relate to, the loop does not run and the random fallback below
    // answers.
    for (int i = 0; monsterType && i < n; ++i) {
        MonsterType* kind = gGameDefinitions->getMonsterTypeForLevel(level, i, 0);
        if (!kind)
            continue;
        // By faction, the reputation has to lie above the dislike limit, not just on it. Otherwise
        // the kind's archetype must be a follower of the given one.
        const bool related =
            byFaction ? gFactionSystem && gFactionSystem->getReputationBetween(kind, monsterType) > maxDislike()
                      : own && kind->archetype && own->isFollower(kind->archetype);
        if (related)
            candidates.push_back(kind);
    }
    if (candidates.empty())
        return randomOrdinary(level);
    return candidates[static_cast<size_t>(RandomSystem::randomInt(candidates.count(), kStream))];
}

Quest* Quest::findStrongestSpottedMonster() const
{
    Quest* strongest = nullptr;
    for (int i = 0; gGame && i < gGame->getNumQuests(); ++i) {
        Quest* quest = gGame->getQuest(i);
        if (!quest || !quest->isActive() || quest->type != kQuestTypeUniqueMonsterSpotted)
            continue;
        const MonsterArchetype* archetype = archetypeOf(quest->getTarget(0));
        // Strength is the quest's success value. On a tie the quest found first stays, as only a
        // greater value replaces it.
        if (archetype && archetype->canBeBoss && (!strongest || quest->success > strongest->success))
            strongest = quest;
    }
    return strongest;
}

bool Quest::canRobVendor(NpcType npcType) const
{
    auto* vendor = dynamic_cast<Vendor*>(gGame ? gGame->getNpcByType(npcType) : nullptr);
    // The vendor can only be non-null when the game exists, so the game needs no test of its own
    // here.
    return vendor && gGame->isNpcAvailable(vendor) && vendor->hasStealableStock();
}

void Quest::chooseTownAttackTarget()
{
    if (!gGame || !gGameDefinitions)
        return;
    const MonsterType* target = getTarget(0);
    const char* name = target ? target->name.c_str() : "";
    Covenant* covenant = nullptr;
    // The roll only picks the town centre or a house. A missing covenant sends the attack to the
    // centre as well.
    const bool centre = definition->attackTownCenterChance > RandomSystem::randomFloat(kStream);
    // Without an active covenant there is no house to attack: the town centre it is.
    if (!centre)
        covenant = gGame->getRandomActiveCovenant();
    if (!covenant) {
        const float range = definition->maxDistance;
        Position at = gGameDefinitions->getTownCenterPosition();
        // The two offsets are drawn in separate statements because C++ leaves the order of
        // arguments open. A maxDistance of 10 puts the point in a square reaching 10 to each side
        // of the centre.
        const float dx = RandomSystem::randomRange(-range, range, kStream);
        const float dy = RandomSystem::randomRange(-range, range, kStream);
        at += Vector2(dx, dy);
        position = at;
        gGame->sendMessageToAll(Translation::makeToken("QuestTownAttackCenter", "%s", name), kMessageNews);
        return;
    }
    position = covenant->getLifestoneApproach();
    gGame->sendMessageToAll(Translation::makeToken("QuestTownAttackHouse", "%s %s", name,
                                                   gGameDefinitions->getCovenantLabel(covenant).c_str()),
                            kMessageNews);
}

// ---------------------------------------------------------------------------
// Around an entity

void Quest::setupFromEntity(EntityBase* entityBase)
{
    if (!isActive() || heldCopy || !definition)
        return;
    const QuestDefinition& def = *definition;
    if ((!def.duplicatesAllowed && gGame && gGame->hasDuplicateQuest(this)) || !canStart() || !entityBase) {
        invalid = true;
        return;
    }
    // The monster is already in the world, so the quest is fitted to it: its kind becomes the
    // target, and the seed is searched until the quest lies on the level where it stands.
    if (type == kQuestTypeUniqueMonsterSpotted) {
        auto* spotted = dynamic_cast<Actor*>(entityBase);
        if (!spotted || !spotted->getMonsterType()) {
            invalid = true;
            return;
        }
        spotted->setQuestActor(true);
        setTarget(const_cast<MonsterType*>(spotted->getMonsterType()));
        actor = spotted;
        if (!syncToLevel(spotted->getPosition().level)) {
            invalid = true;
            return;
        }
    }
    // The duplicate test is repeated because the target and level may have been set just above,
    // and the test on unique monsters needs that final level.
    if ((!def.duplicatesAllowed && gGame && gGame->hasDuplicateQuest(this)) ||
        (def.hasUniqueMonster && !(gWorld && gWorld->uniqueMonstersAllowed(getQuestLevelA(false)))))
        invalid = true;
}
