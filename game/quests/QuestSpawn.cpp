// The second half of a quest's set-up by kind: what it puts into the world. It
// runs after the choices of a new quest and again after a world load, because
// the world file keeps the quest but not the actors and spawns it made.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Covenant.h"
#include "game/actors/Trap.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Section.h"
#include "game/world/World.h"

namespace {

constexpr int kMessageNews = 3;
constexpr int kStream = 0;
constexpr int kTownLevel = 0;
// A group's members follow its leader in one party.
constexpr int kGroupPartySize = 10;
constexpr int kTreasureChestRings = 64;
constexpr int kTreasureChestFacing = 4;
constexpr int kRecruitRings = 4;
// Town attackers come this many levels above the quest's.
constexpr int kTownAttackLevelBonus = 5;
// A covenant has this many guard slots.
constexpr int kGuardSlots = 4;
// Entity state bits set on quest NPCs.
constexpr uint32_t kStateCannotBeHurt = 0x2;
constexpr uint32_t kStateCaptive = 0x200;

// An empty name gives null without a lookup, so optional definition fields can be passed straight
// in.
MonsterType* findKind(const String& name)
{
    return gGameDefinitions && !name.empty() ? gGameDefinitions->findMonsterType(name) : nullptr;
}

int levelMonsterLevel(int levelIndex) { return gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1; }

// Without a world this is only a stand-by position; spawnAt refuses to use it in that case.
Position randomOpenPosition(int levelIndex)
{
    return gWorld ? gWorld->getRandomOpenPosition(levelIndex) : Position(levelIndex, Vector2());
}

// Gives null for a missing kind, world or spawn system and for a level the world does not have, so
// callers can pass on a kind they have not tested.
Actor* spawnAt(const Position& at, const MonsterType* kind, int monsterLevel, int rarity)
{
    if (!gSpawnSystem || !kind || !gWorld || !gWorld->isValidLevel(at.level))
        return nullptr;
    return gSpawnSystem->spawnMonsterOfType(at, kind, monsterLevel, static_cast<MonsterRarity>(rarity));
}

// The block is passed by reference: callers start with -1 and hand the same variable to later
// calls to keep monsters together in one block.
Actor* spawnInBlock(const MonsterType* kind, int levelIndex, int& block, int monsterLevel)
{
    return gGame && kind ? gGame->spawnInRandomBlock(kind, levelIndex, block, monsterLevel) : nullptr;
}

// The role's kind is named after character class 0 ("NpcGhost%s" and so on);
// the naming also reseeds stream 3, as every side does before it names the
// NPC. Null when the kind does not exist.
Actor* spawnRoleNpc(const Quest& q, const char* format, int levelIndex, int& block, int monsterLevel)
{
    if (!gGameDefinitions)
        return nullptr;
    q.seedRandom();
    const String kind = String::format(format, gGameDefinitions->getCharacterClassName(0, true).c_str());
    return spawnInBlock(findKind(kind), levelIndex, block, monsterLevel);
}

// The actor's health rolled in [MinHealth, MaxHealth) of its maximum.
int rollHealth(const Quest& q, const Actor* target)
{
    const QuestDefinition& def = *q.definition;
    // A definition without a health range leaves the health alone rather than killing the NPC.
    if (!(def.maxHealth > 0.0f))
        return target->getHealth();
    const float fraction = RandomSystem::randomRange(def.minHealth, def.maxHealth, kStream);
    // Rounded up so that a positive fraction never ends at 0: a quarter of 101 is 25.25 and gives
    // 26. A fraction just above 0 still leaves 1 point.
    return static_cast<int>(std::ceil(static_cast<double>(target->getMaxHealth()) * fraction));
}

// Whether the actor was made; the quest is invalid without it.
bool made(Quest& q, const Actor* actor)
{
    if (!actor)
        q.invalid = true;
    return actor != nullptr;
}

// The target is not stored as the quest's actor, since that place belongs to the ghost or avenger.
// If it cannot be made, the quest goes on.
void spawnRevengeTarget(const Quest& q, int levelIndex)
{
    int block = -1;
    if (Actor* target = spawnInBlock(q.getTarget(0), levelIndex, block, -1))
        target->setQuestActor(true);
}

// The NPC to rescue: named, wounded and passive.
void awaitRescue(const Quest& q, Actor* npc)
{
    // Accepts null, so the rescue kinds can pass on the result of their spawn untested.
    if (!npc)
        return;
    npc->setNameSeed(q.nameSeed);
    npc->setHealth(rollHealth(q, npc));
    npc->setPassive(true);
}

// The town NPC of the quest's index, its actor, under the definition's status effect.
Actor* afflictNpc(Quest& q)
{
    // The NPC lives in town independently of the quest, so nothing is made here. Without one the
    // actor becomes null and the caller decides what that means.
    Actor* npc = gGame ? gGame->getNpc(q.npcIndex) : nullptr;
    q.actor = npc;
    if (!npc)
        return nullptr;
    npc->setQuestActor(true);
    if (q.definition->statusEffect)
        npc->addStatusEffect(q.definition->statusEffect, npc, 1);
    return npc;
}

// The target, wandering the town awake; null when complete or not made.
Actor* spawnInTown(Quest& q, const QuestSpawn& s, int rarity)
{
    // A finished quest returns null without becoming invalid. Only a failed spawn does that.
    if (s.complete)
        return nullptr;
    Actor* wanderer = spawnAt(randomOpenPosition(kTownLevel), q.getTarget(0), -1, rarity);
    q.actor = wanderer;
    if (!made(q, wanderer))
        return nullptr;
    wanderer->setQuestActor(true);
    wanderer->setCanSleep(false);
    wanderer->setQuestAlwaysWander(true);
    wanderer->setHidden(false);
    return wanderer;
}

// A role NPC of the format on the first quest level, named; null when not made.
Actor* spawnWayfarer(Quest& q, const QuestSpawn& s, const char* format)
{
    int block = -1;
    Actor* npc = spawnRoleNpc(q, format, s.levelA, block, levelMonsterLevel(s.levelA));
    q.actor = npc;
    // A missing NPC does not make the quest invalid here; callers only skip their own settings.
    if (npc)
        npc->setNameSeed(q.nameSeed);
    return npc;
}

// The last member is the one made for the final goal. It is null when that monster is already
// dead, could not be made, or there is only one goal.
struct Group {
    Actor* leader = nullptr;
    Actor* last = nullptr;
};

// The goals' monsters still to kill in one block, following the first of them.
Group spawnGroup(Quest& q, Quest* source)
{
    for (QuestGoal& goal : q.goals)
        goal.required = 1;
    int levelIndex = q.getQuestLevelA(false);
    int block = -1;
    Group group;
    // A source's actor leads the group where it stands; a source without one
    // leaves the group at the first quest level.
    Actor* sourceActor = source && source->getTarget(0) ? source->getQuestActor() : nullptr;
    // The level and block are overwritten with the place where the source's actor stands, so the
    // members spawned below appear beside it. Goal 0 is this actor and is not spawned again.
    if (sourceActor && gGame) {
        group.leader = sourceActor;
        gGame->getBlockIndex(sourceActor->getPosition(), levelIndex, block);
    } else if (!q.goals.empty() && q.goals[0].count < q.goals[0].required) {
        group.leader = spawnInBlock(q.goals[0].monsterType, levelIndex, block, -1);
        if (group.leader)
            group.leader->setQuestActor(true);
    }
    for (int i = 1; i < q.goals.count(); ++i) {
        const QuestGoal& goal = q.goals[static_cast<size_t>(i)];
        Actor* member = nullptr;
        // After a load, goals already met are skipped, so killed monsters do not come back.
        if (goal.count < goal.required) {
            member = spawnInBlock(goal.monsterType, levelIndex, block, -1);
            if (member)
                member->setQuestActor(true);
        }
        // If the first monster is dead, the next one made takes the lead: with goal 0 met, goal
        // 1's monster leads and goal 2's follows it.
        if (member && group.leader)
            group.leader->addFollower(member, kGroupPartySize);
        else if (!group.leader)
            group.leader = member;
        if (i == q.goals.count() - 1)
            group.last = member;
    }
    return group;
}

// The covenant an event befalls, one of the active ones; null for none.
Covenant* eventCovenant()
{
    // A covenant is only returned when both the game and the definitions exist, so callers use the
    // two without testing them.
    Covenant* covenant = gGame ? gGame->getRandomActiveCovenant() : nullptr;
    return covenant && gGameDefinitions ? covenant : nullptr;
}

// The covenants' average crystals times a roll in the definition's range.
double crystalChange(const QuestDefinition& def)
{
    // The average scales the event to the whole town's wealth: with 1000 crystals on average and a
    // roll of 0.2 the change is 200. Relies on eventCovenant having found a game.
    const double average = gGame->getAverageCovenantValue(kCovenantStatMoney);
    const double r = RandomSystem::randomRange(def.minPercentChange, def.maxPercentChange, kStream);
    return average * r;
}

String pluralEnding(int n) { return gTranslation ? gTranslation->getPluralEnding(n) : String(); }

void changeInfluence(const Quest& q, bool gain)
{
    Covenant* covenant = eventCovenant();
    if (!covenant)
        return;
    const QuestDefinition& def = *q.definition;
    const String name = covenant->getName();
    // The game works out and applies the amount; here it only decides whether there is anything to
    // announce.
    const int amount = gain ? gGame->giveInfluence(covenant, def.minPercentChange, def.maxPercentChange)
                            : gGame->takeInfluence(covenant, def.minPercentChange, def.maxPercentChange);
    if (amount >= 1)
        gGame->sendMessageToAll(
            Translation::makeToken(gain ? "QuestAnnounceInfluenceGain" : "QuestAnnounceInfluenceLoss", "%s %s",
                                   name.c_str(), Translation::formatNumber(amount).c_str()),
            kMessageNews);
}

// A boss definition of a kind without a spawn of its own: the section's boss.
void spawnForBoss(Quest& q, bool complete)
{
    // A target kept from before is used again, so a loaded quest keeps its boss. Otherwise the
    // definition's monster comes first and a free boss of the section second.
    const QuestDefinition& def = *q.definition;
    if (!q.getTarget(0)) {
        if (def.defaultMonster.empty())
            q.chooseBossTarget();
        else
            q.setTarget(findKind(def.defaultMonster));
    }
    // chooseBossTarget marks the quest invalid when the section is missing, and nothing may be
    // placed then.
    if (q.invalid)
        return;
    if (!complete)
        q.spawnBossMonster();
}

} // namespace

// ---------------------------------------------------------------------------
// The order

void Quest::spawnByType(bool loading, Quest* source)
{
    if (failed || invalid || !definition)
        return;
    const QuestDefinition& def = *definition;
    // A snapshot from before the kind runs. A kind that changes level or seed has to ask for the
    // quest level again, as spawnRescueNpc does.
    const QuestSpawn spawn{loading, source, isComplete(), getQuestLevelA(false)};
    // A kind's own spawn takes precedence: a boss definition of such a kind gets no section boss
    // from here.
    if (const auto spawnKind = questKind(type).spawn)
        spawnKind(*this, spawn);
    else if (def.boss)
        spawnForBoss(*this, spawn.complete);
    if (invalid || failed)
        return;
    // Done on a load as well as for a new quest, and only when the kind's spawn did not fail, so
    // the world never gets an entry for a quest dropped here.
    if (def.monsterSpawnChanceMult > 0.0f && gWorld)
        gWorld->addQuestMonster(getTarget(0), getQuestLevelA(false), def.monsterSpawnChanceMult, this);
    // Added only once, when the quest is new; otherwise each load would raise the success again.
    if (!loading)
        success += def.startSuccess;
}

// Monsters registered here stay awake. Entities that are not actors, such as traps, go to
// addSpawnedEntity directly.
void Quest::addSpawnedMonster(Actor* monster)
{
    if (!monster)
        return;
    monster->setQuestActor(true);
    monster->setCanSleep(false);
    addSpawnedEntity(monster);
}

// ---------------------------------------------------------------------------
// What the kinds put into the world

namespace quest_parts {

// Nothing is placed at this point; the flag marks the quest's items as still to come.
void spawnLevelItems(Quest& q, const QuestSpawn&) { q.itemsPending = true; }

// Without its NPC the quest fails instead of becoming invalid, and spawnByType stops for either
// one.
void spawnPoisonedNpc(Quest& q, const QuestSpawn&)
{
    if (!afflictNpc(q))
        q.fail();
}

void spawnPetrifiedNpc(Quest& q, const QuestSpawn&) { afflictNpc(q); }

void spawnRecruit(Quest& q, const QuestSpawn& s)
{
    // The world file keeps the recruit; the load puts it back in town.
    if (s.loading)
        return;
    // The actor is the only sign of success, as the method returns nothing. It is null when no
    // recruit could be made or added to the game.
    q.createPotentialRecruit();
    if (!made(q, q.actor.get()))
        return;
    if (gGame)
        gGame->offerQuestToAiCovenants(&q);
}

// A finished hunt brings nothing back after a load. An unfinished one cannot go on without its
// monster, so a failed spawn makes it invalid.
void spawnHunted(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    int block = -1;
    Actor* hunted = spawnInBlock(q.getTarget(0), s.levelA, block, -1);
    q.actor = hunted;
    if (!made(q, hunted))
        return;
    hunted->setQuestActor(true);
}

void spawnSpotted(Quest& q, const QuestSpawn& s)
{
    // With entitiesAlreadySpawned the monster was in the world before the quest, and spawning here
    // would put a second one beside it.
    if (!q.definition->entitiesAlreadySpawned)
        spawnHunted(q, s);
}

void spawnAssassin(Quest& q, const QuestSpawn& s) { spawnInTown(q, s, kMonsterRarityNormal); }

void spawnScout(Quest& q, const QuestSpawn& s)
{
    if (Actor* scout = spawnInTown(q, s, kMonsterRarityRare))
        scout->setPassive(true);
}

void spawnRenegade(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    int block = -1;
    // The definition's levelChange shifts the renegade from the quest's level: a level 12 quest
    // with a change of -2 gives a level 10 renegade.
    Actor* renegade = spawnRoleNpc(q, "NpcRenegade%s", s.levelA, block, q.level + q.definition->levelChange);
    q.actor = renegade;
    if (renegade) {
        renegade->setNameSeed(q.nameSeed);
        renegade->setQuestActor(true);
    }
}

void spawnRenegadeAttack(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    const Position at = randomOpenPosition(kTownLevel);
    // An actor taken over from the source is moved to town. Only without one is a new renegade
    // made, for example after a load that brought no actor back.
    if (Actor* renegade = q.actor.get()) {
        if (gWorld && gWorld->isValidLevel(at.level))
            renegade->teleportTo(at);
    } else if (gGameDefinitions) {
        // The generator is seeded before the kind is named, in the same order as in spawnRoleNpc.
        // The town position is drawn before that.
        q.seedRandom();
        const String kind = String::format("NpcRenegade%s", gGameDefinitions->getCharacterClassName(0, true).c_str());
        q.actor = spawnAt(at, findKind(kind), q.level + q.definition->levelChange, kMonsterRarityNormal);
    }
    if (Actor* renegade = q.actor.get()) {
        renegade->setNameSeed(q.nameSeed);
        renegade->setQuestActor(true);
        renegade->setCanSleep(false);
    }
}

// The ghost appears even when the quest is complete, but its target does not. A target that came
// from the source is in the world already and is not made twice.
void spawnGhost(Quest& q, const QuestSpawn& s)
{
    int block = -1;
    Actor* ghost = spawnRoleNpc(q, "NpcGhost%s", s.levelA, block, -1);
    q.actor = ghost;
    if (!made(q, ghost))
        return;
    ghost->setNameSeed(q.nameSeed);
    ghost->setAlpha(q.definition->alpha);
    ghost->addStateFlags(kStateCannotBeHurt);
    if (!s.complete && !q.targetFromSource)
        spawnRevengeTarget(q, s.levelA);
}

void spawnAvenger(Quest& q, const QuestSpawn& s)
{
    const int across = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0;
    const int down = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelY() : 0;
    // Blocks are numbered row by row, so the middle is half a row plus half the rows: a level of 5
    // by 5 gives 2 + 5 * 2 = 12, the centre of 0..24.
    int centre = across / 2 + across * (down / 2);
    Actor* avenger = spawnRoleNpc(q, "NpcRevenge%s", kTownLevel, centre, -1);
    q.actor = avenger;
    if (!made(q, avenger))
        return;
    avenger->setNameSeed(q.nameSeed);
    avenger->setQuestActor(true);
    if (!s.complete && !q.targetFromSource)
        spawnRevengeTarget(q, s.levelA);
}

void spawnBand(Quest& q, const QuestSpawn& s) { spawnGroup(q, s.source); }

// The leader and the member of the final goal stand for the two parties. The last one can be null,
// for instance when its goal was already met before a load.
void spawnMeeting(Quest& q, const QuestSpawn& s)
{
    const Group group = spawnGroup(q, s.source);
    q.actor = group.leader;
    q.secondActor = group.last;
}

void spawnRescueNpc(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    if (s.source) {
        q.copyLevelAndSeed(s.source);
        // The escorted NPC is the one now in need of rescue, so it is taken over as it is and no
        // new one is made.
        if (s.source->type == kQuestTypeEscort) {
            q.actor = s.source->getQuestActor();
            return;
        }
    }
    if (q.definition->entitiesAlreadySpawned)
        return;
    // Asked for again instead of using s.levelA, because copying the source's level and seed above
    // may have changed it.
    const int at = q.getQuestLevelA(false);
    int block = -1;
    Actor* npc = spawnRoleNpc(q, "NpcRescue%s", at, block, levelMonsterLevel(at));
    q.actor = npc;
    // Remembered before populatePendingBlock, which has no arguments and finds the NPC's block
    // through this field.
    q.pendingBlock = block;
    q.populatePendingBlock();
    awaitRescue(q, npc);
}

void spawnBellamRescue(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    const QuestDefinition& def = *q.definition;
    int block = -1;
    Actor* npc = spawnInBlock(findKind(def.defaultMonster), s.levelA, block, levelMonsterLevel(s.levelA));
    q.actor = npc;
    const int n = RandomSystem::randomIntRange(def.minCount, def.maxCount, kStream);
    const MonsterType* guard = findKind(def.monsterType);
    // The guards use the block variable from the NPC's spawn, which keeps them around it. Without
    // a guard kind the NPC waits alone.
    for (int i = 0; guard && i < n; ++i)
        spawnInBlock(guard, s.levelA, block, -1);
    // The wounds come last, once the guards have been made, and a missing NPC is ignored.
    awaitRescue(q, npc);
}

void spawnEscort(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    // Only the escorted NPC is wounded at the start; the delivery NPC below keeps its health and
    // is made passive instead.
    if (Actor* npc = spawnWayfarer(q, s, "NpcEscort%s"))
        npc->setHealth(rollHealth(q, npc));
}

void spawnDelivery(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    if (Actor* npc = spawnWayfarer(q, s, "NpcDelivery%s"))
        npc->setPassive(true);
}

// The vendor has no test for completion, so it comes back after a load of a finished quest too.
void spawnWanderingVendor(Quest& q, const QuestSpawn& s)
{
    if (Actor* vendor = spawnWayfarer(q, s, "NpcVendorWandering%s"))
        vendor->setQuestActor(true);
}

void spawnKidnapping(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    Actor* npc = gGame ? gGame->getNpc(q.npcIndex) : nullptr;
    q.actor = npc;
    // One position is drawn and used for both, so the kidnapper stands with its captive.
    const Position at = randomOpenPosition(s.levelA);
    if (npc) {
        if (gWorld && gWorld->isValidLevel(at.level))
            npc->teleportTo(at);
        npc->addStateFlags(kStateCaptive);
        npc->setQuestActor(true);
        npc->setPassive(true);
        // The roll can only lower the health: an NPC at 30 with a roll of 50 stays at 30. Running
        // this again after a load therefore does not heal the captive.
        npc->setHealth(std::min(npc->getHealth(), rollHealth(q, npc)));
    }
    spawnAt(at, q.getTarget(0), -1, kMonsterRarityNormal);
}

void spawnCrystalGain(Quest& q, const QuestSpawn&)
{
    Covenant* covenant = eventCovenant();
    if (!covenant)
        return;
    const String name = covenant->getName();
    // Rounded to the nearest whole number, with halves going up: 99.5 gives 100. A change that
    // rounds to less than 1 pays nothing and is not announced.
    const int amount = static_cast<int>(std::floor(crystalChange(*q.definition) + 0.5));
    if (amount < 1)
        return;
    covenant->addMoney(amount);
    gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceCrystalGain", "%s %s %s", name.c_str(),
                                                   Translation::formatNumber(amount).c_str(),
                                                   pluralEnding(amount).c_str()),
                            kMessageNews);
}

void spawnCrystalLoss(Quest& q, const QuestSpawn&)
{
    Covenant* covenant = eventCovenant();
    if (!covenant)
        return;
    const String name = covenant->getName();
    // Rounded up, then limited to what the covenant owns: a loss of 120.2 becomes 121, but only 80
    // when that is all it has. The limit keeps its money from going below 0.
    const int amount = std::min(static_cast<int>(std::ceil(crystalChange(*q.definition))), covenant->getMoney());
    if (amount < 1)
        return;
    covenant->addMoney(-amount);
    gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceCrystalLoss", "%s %s %s",
                                                   Translation::formatNumber(amount).c_str(),
                                                   pluralEnding(amount).c_str(), name.c_str()),
                            kMessageNews);
}

void spawnInfluenceGain(Quest& q, const QuestSpawn&) { changeInfluence(q, true); }

void spawnInfluenceLoss(Quest& q, const QuestSpawn&) { changeInfluence(q, false); }

void spawnGuardBreaksFree(Quest&, const QuestSpawn&)
{
    Covenant* covenant = eventCovenant();
    if (!covenant)
        return;
    const String name = covenant->getName();
    // The slot is drawn without looking at which are filled, so the event can come to nothing:
    // with one guard in four slots, one draw in four frees it.
    const int slot = RandomSystem::randomInt(kGuardSlots, kStream);
    if (!covenant->getGuard(slot))
        return;
    gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceGuardBreaksFree", "%s%s",
                                                   gGameDefinitions->getCovenantLabel(covenant).c_str(),
                                                   Translation::getPossessiveEnding(name).c_str()),
                            kMessageNews);
    covenant->releaseGuard(slot);
}

void spawnMonsterQuest(Quest& q, const QuestSpawn& s)
{
    int block = -1;
    // Target 1 is the giver and target 0 the kind to kill, as chooseMonsterQuest arranged them.
    // The giver is needed after completion too, so that state is not tested.
    Actor* giver = spawnInBlock(q.getTarget(1), s.levelA, block, levelMonsterLevel(s.levelA));
    q.actor = giver;
    if (!made(q, giver))
        return;
    giver->setQuestActor(true);
    giver->setQuestNpc(true);
}

void spawnTreasureChest(Quest& q, const QuestSpawn&)
{
    const int levelIndex = q.getQuestLevelA(false);
    const String name = gWorld ? gWorld->getTreasureMapChestName(levelIndex) : String();
    DatabaseEntry* entry = gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
    // Everything needed is checked before the chest is allocated, so this exit has nothing to
    // free.
    if (!entry || !gGameDefinitions || !gGame) {
        q.invalid = true;
        return;
    }
    auto* chest = new Chest();
    chest->readDefinition(entry);
    chest->setLevel(q.level);
    chest->randomize(levelIndex);
    const float tile = gGameDefinitions->getTileSize();
    // The point is drawn in world units over the whole level: 64 tiles of size 2 give 0 to 128. x
    // and y are separate statements so that the order of the draws is fixed.
    const float x =
        RandomSystem::randomScaled(static_cast<float>(gGameDefinitions->getLevelTileWidth()) * tile, kStream);
    const float y =
        RandomSystem::randomScaled(static_cast<float>(gGameDefinitions->getLevelTileHeight()) * tile, kStream);
    const Position point(levelIndex, Vector2(x, y));
    Position spot = point;
    // When no free place is found the drawn point itself is used, so the chest is placed all the
    // same.
    if (!gGame->findFreePosition(point, kTreasureChestRings, spot, chest, false, false, false, 0))
        spot = point;
    chest->setPosition(spot);
    chest->setMovePosition(spot);
    chest->setDirection(kTreasureChestFacing);
    chest->setAlwaysRelevant(true);
    chest->setOpeningReported(true);
    // A negative result means the game did not take the chest, so it still belongs to this
    // function and is deleted here. Once it is added, the quest only refers to it.
    if (gGame->addEntity(chest) < 0) {
        delete chest;
        q.invalid = true;
        return;
    }
    q.chest = chest;
}

void spawnSupply(Quest& q, const QuestSpawn& s)
{
    q.itemsPending = true;
    // A load passes 1 and the saved multiplier; a new quest passes its present value and the
    // definition's startMult. Using the second form on a load would replace the saved value with
    // the start value.
    if (s.loading) {
        const float saved = q.supplyMult;
        q.setSupplyMult(1.0f, saved);
    } else {
        q.setSupplyMult(q.supplyMult, q.definition->startMult);
    }
}

void spawnNewNpc(Quest& q, const QuestSpawn&)
{
    if (!gGame)
        return;
    // A free slot is one where the game has no NPC. With all of them taken nobody arrives, and the
    // quest stays valid.
    Array<int> free;
    for (int i = 0; i < gGame->getNumNpcs(); ++i)
        if (!gGame->getNpc(i))
            free.push_back(i);
    if (free.empty())
        return;
    const int slot = free[static_cast<size_t>(RandomSystem::randomInt(free.count(), kStream))];
    gGame->createListedNpc(slot);
    Actor* npc = gGame->getNpc(slot);
    q.actor = npc;
    if (npc)
        gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceNewNpc", "$$NpcType%s$$ %s",
                                                       gNpcTypeTable.numToName(npc->getNpcType()).c_str(),
                                                       npc->getName().c_str()),
                                kMessageNews);
}

void spawnTownAttack(Quest& q, const QuestSpawn&)
{
    // A place that is on no level (a damaged or foreign world file) makes no gate.
    const bool placed = gWorld && q.position.valid && gWorld->isValidLevel(q.position.level);
    // The fraction is limited to 0..1, as it may come from a file. At 0 the gate counts as
    // destroyed and is not made, though the attackers still come.
    const float fraction = std::clamp(q.savedHealthFraction, 0.0f, 1.0f);
    if (placed && fraction > 0.0f) {
        Actor* gate = spawnAt(q.position, findKind("MonsterTownAttackGate"), q.level, kMonsterRarityNormal);
        q.actor = gate;
        if (gate) {
            gate->setQuestActor(true);
            // At exactly 1 the gate keeps the health it was made with. A saved 0.25 of a 500 point
            // gate gives 125, rounded up so that a damaged gate keeps at least 1.
            if (fraction < 1.0f)
                gate->setHealth(static_cast<int>(std::ceil(static_cast<double>(gate->getMaxHealth()) * fraction)));
        }
    }
    const int n = RandomSystem::randomIntRange(q.definition->minCount, q.definition->maxCount, kStream);
    // All attackers start from the gate's position. For a level 10 quest they are level 15.
    for (int i = 0; placed && i < n; ++i)
        q.addSpawnedMonster(spawnAt(q.position, q.getTarget(0), q.level + kTownAttackLevelBonus, kMonsterRarityNormal));
}

void spawnThief(Quest& q, const QuestSpawn& s)
{
    if (s.complete)
        return;
    const MonsterType* kind = findKind("NpcThief");
    Actor* thief = nullptr;
    if (kind && gSpawnSystem) {
        thief = gSpawnSystem->createMonsterOfType(kind, q.level + q.definition->levelChange, -1, false,
                                                  kMonsterRarityNormal);
        // Out of the world until the thief shows itself at a vendor.
        if (thief && gGame && gGame->addEntity(thief) < 0) {
            // The game did not take the thief, so it is freed here, and the pointer is cleared
            // before it can be stored as the actor.
            delete thief;
            thief = nullptr;
        }
    }
    q.actor = thief;
    if (!thief)
        return;
    q.outOfWorld = true;
    thief->setNameSeed(q.nameSeed);
    thief->setQuestActor(true);
    // Kept in the quest as well as put on the thief, so the same effect can be found again later.
    // A missing entry just leaves the thief visible.
    q.stealthEffect = gDatabase ? gDatabase->findEntry("StatusEffectThiefStealth") : nullptr;
    if (q.stealthEffect)
        thief->addStatusEffect(q.stealthEffect, thief, 1);
    // Comes last, when the actor, its name and its stealth are in place.
    q.chooseThiefTarget(false);
}

void spawnTraps(Quest& q, const QuestSpawn&)
{
    // Only what is left is placed, which matters after a load: with 10 wanted and 4 done, 6 traps
    // are made. A finished quest gives 0 or less and the loop does not run.
    const int n = q.targetCount - q.progress;
    for (int i = 0; i < n && gSpawnSystem; ++i) {
        TrapGround* trap = gSpawnSystem->spawnGroundTrap(randomOpenPosition(kTownLevel), q.level);
        if (!trap)
            continue;
        trap->setQuestTrap(true);
        trap->setAnyEntityTrigger(true);
        q.addSpawnedEntity(trap);
    }
}

void spawnSiege(Quest& q, const QuestSpawn& s)
{
    const int n = q.targetCount - q.progress;
    const MonsterType* engine = findKind(q.definition->monsterType);
    for (int i = 0; i < n; ++i) {
        // Each engine gets its own place, shared with one monster of the target kind. Only the
        // engine is registered with the quest; the monster beside it is not.
        const Position at = randomOpenPosition(s.levelA);
        if (Actor* siegeEngine = spawnAt(at, engine, q.level, kMonsterRarityNormal)) {
            siegeEngine->setQuestActor(true);
            q.addSpawnedEntity(siegeEngine);
        }
        spawnAt(at, q.getTarget(0), q.level, kMonsterRarityCommon);
    }
}

} // namespace quest_parts

// ---------------------------------------------------------------------------
// Bosses and recruits

void Quest::chooseBossTarget()
{
    // A target that is already set is left alone, so calling this again cannot change the boss.
    if (getTarget(0) || !gWorld || !gGame)
        return;
    // A rank whose section the world lacks has no boss to fight.
    const Section* section = gWorld->getSection(bossRank() - 1);
    if (!section) {
        invalid = true;
        return;
    }
    Array<MonsterType*> kinds;
    gGame->collectFreeMonsterTypes(kMonsterRarityBoss, section->getBaseMonsterLevel(),
                                   section->getHighestMonsterLevel(), kinds);
    // With no boss kind free the target stays empty without the quest becoming invalid, and
    // spawnBossMonster then returns without placing anything.
    if (kinds.empty())
        return;
    setTarget(kinds[static_cast<size_t>(RandomSystem::randomInt(kinds.count(), kStream))]);
}

void Quest::spawnBossMonster()
{
    // Ranks count from 1 and sections from 0, so rank 1 fights at the end of section 0.
    // chooseBossTarget uses the same step.
    const int sectionIndex = bossRank() - 1;
    const MonsterType* kind = getTarget(0);
    if (!kind || !gWorld || !gSpawnSystem)
        return;
    if (!gWorld->getSection(sectionIndex)) {
        invalid = true;
        return;
    }
    const int monsterLevel = gWorld->getSectionHighestMonsterLevel(sectionIndex);
    Actor* boss = gSpawnSystem->createMonster(kind, kMonsterRarityBoss, monsterLevel, false, false);
    if (!boss || !gSpawnSystem->placeMonster(boss, gWorld->getSectionEndPosition(sectionIndex), kind))
        return;
    boss->setQuestActor(true);
    actor = boss;
    // The quest takes on the boss's level, which is the section's highest, but only once the boss
    // has been placed.
    level = monsterLevel;
}

void Quest::createPotentialRecruit()
{
    if (!gGame || !gGame->hasPlayers() || !gGameDefinitions || !gSpawnSystem)
        return;
    // Seeded before the class is named and the kind is picked, so that both follow from the
    // quest's seed.
    seedRandom();
    const String archetype = "ArchetypeNpcPotentialRecruit" + gGameDefinitions->getCharacterClassName(0, true);
    const MonsterType* kind = gGameDefinitions->getRandomMonsterTypeOfArchetype(archetype, recruitLevel);
    if (!kind)
        return;
    actor = gSpawnSystem->createMonsterOfType(kind, recruitLevel, kTownLevel, false, kMonsterRarityNormal);
    // Must follow the assignment above, because placeRecruit works on the actor and clears it when
    // the recruit cannot be added.
    placeRecruit();
}

void Quest::placeRecruit()
{
    Actor* recruit = actor.get();
    if (!recruit || !gGame || !gGameDefinitions)
        return;
    const Position home = gGameDefinitions->getNpcPosition(kNpcTypeRecruit);
    // Starts as the recruit's fixed place in town; the search then looks for a free spot around
    // it.
    Position spot = home;
    gGame->findFreePosition(home, kRecruitRings, spot, recruit, false, false, true, 0);
    recruit->setPosition(spot);
    recruit->setMovePosition(spot);
    recruit->setDirection(gGameDefinitions->getNpcDirection(kNpcTypeRecruit));
    recruit->setNameSeed(nameSeed);
    recruit->setQuestActor(true);
    recruit->addStatusEffect(String("EnhancementRecruitBasic"), recruit, 1);
    // An actor the world file brought back is in the game already.
    if (recruit->getEntityNumber() < 0 && gGame->addEntity(recruit) < 0) {
        // The quest lets go of the recruit before it is deleted, so it keeps no reference to freed
        // memory. spawnRecruit then finds no actor and marks the quest invalid.
        actor = nullptr;
        delete recruit;
    }
}
