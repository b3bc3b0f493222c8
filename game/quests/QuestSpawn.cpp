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
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Game.h"
#include "game/world/Section.h"
#include "game/world/SpawnSystem.h"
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

MonsterType* findKind(const String& name)
{
    return gGameDefinitions && !name.empty() ? gGameDefinitions->findMonsterType(name) : nullptr;
}

int levelMonsterLevel(int levelIndex) { return gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1; }

Position randomOpenPosition(int levelIndex)
{
    return gWorld ? gWorld->getRandomOpenPosition(levelIndex) : Position(levelIndex, Vector2());
}

Actor* spawnAt(const Position& at, const MonsterType* kind, int monsterLevel, int rarity)
{
    if (!gSpawnSystem || !kind || !gWorld || !gWorld->isValidLevel(at.level))
        return nullptr;
    return gSpawnSystem->spawnMonsterOfType(at, kind, monsterLevel, static_cast<MonsterRarity>(rarity));
}

Actor* spawnInBlock(const MonsterType* kind, int levelIndex, int& block, int monsterLevel)
{
    return gGame && kind ? gGame->spawnInRandomBlock(kind, levelIndex, block, monsterLevel) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// The order

void Quest::spawnByType(bool loading, Quest* source)
{
    if (failed || invalid || !definition)
        return;
    const QuestDefinition& def = *definition;
    const bool complete = isComplete();
    const int levelA = getQuestLevelA(false);
    auto markInvalidWithout = [this](const Actor* made) {
        if (!made)
            invalid = true;
        return made != nullptr;
    };
    switch (type) {
    case kQuestTypeLevelQuestItem:
    case kQuestTypeArmorsmithLevelQuestItem:
    case kQuestTypeWeaponsmithLevelQuestItem:
    case kQuestTypeStoryVoskGraves:
    case kQuestTypeStoryMorratFindItem: itemsPending = true; break;
    case kQuestTypeDeadlyPoison:
    case kQuestTypePetrify: {
        Actor* npc = gGame ? gGame->getNpc(npcIndex) : nullptr;
        actor = npc;
        if (!npc) {
            if (type == kQuestTypeDeadlyPoison) {
                fail();
                return;
            }
            break;
        }
        npc->setQuestActor(true);
        if (def.statusEffect)
            npc->addStatusEffect(def.statusEffect, npc, 1);
        break;
    }
    case kQuestTypeRecruit:
        // The world file keeps the recruit; the load puts it back in town.
        if (loading)
            break;
        createPotentialRecruit();
        if (!markInvalidWithout(actor.get()))
            return;
        if (gGame)
            gGame->offerQuestToAiCovenants(this);
        break;
    case kQuestTypeUniqueMonsterSpotted:
    case kQuestTypeStoryKillVoskScout:
    case kQuestTypeStoryKillBellamPartner:
    case kQuestTypeStoryKillMorratGuard:
    case kQuestTypeStoryKillQuellinMage:
    case kQuestTypeStoryQuellinNullifier: {
        if (complete || (type == kQuestTypeUniqueMonsterSpotted && def.entitiesAlreadySpawned))
            break;
        int block = -1;
        Actor* made = spawnInBlock(getTarget(0), levelA, block, -1);
        actor = made;
        if (!markInvalidWithout(made))
            return;
        made->setQuestActor(true);
        break;
    }
    case kQuestTypeAssassin:
    case kQuestTypeMonsterScout: {
        if (complete)
            break;
        const int rarity = type == kQuestTypeAssassin ? kMonsterRarityNormal : kMonsterRarityRare;
        Actor* made = spawnAt(randomOpenPosition(kTownLevel), getTarget(0), -1, rarity);
        actor = made;
        if (!markInvalidWithout(made))
            return;
        made->setQuestActor(true);
        made->setCanSleep(false);
        made->setQuestAlwaysWander(true);
        made->setHidden(false);
        if (type == kQuestTypeMonsterScout)
            made->setPassive(true);
        break;
    }
    case kQuestTypeRenegade: {
        if (complete)
            break;
        int block = -1;
        Actor* made = spawnRoleNpc("NpcRenegade%s", levelA, block, level + def.levelChange);
        actor = made;
        if (made) {
            made->setNameSeed(nameSeed);
            made->setQuestActor(true);
        }
        break;
    }
    case kQuestTypeRenegadeAttack: {
        if (complete)
            break;
        const Position at = randomOpenPosition(kTownLevel);
        if (Actor* renegade = actor.get()) {
            if (gWorld && gWorld->isValidLevel(at.level))
                renegade->teleportTo(at);
        } else if (gGameDefinitions) {
            seedRandom();
            const String kind =
                String::format("NpcRenegade%s", gGameDefinitions->getCharacterClassName(0, true).c_str());
            actor = spawnAt(at, findKind(kind), level + def.levelChange, kMonsterRarityNormal);
        }
        if (Actor* renegade = actor.get()) {
            renegade->setNameSeed(nameSeed);
            renegade->setQuestActor(true);
            renegade->setCanSleep(false);
        }
        break;
    }
    case kQuestTypeGhostRevenge: {
        int block = -1;
        Actor* ghost = spawnRoleNpc("NpcGhost%s", levelA, block, -1);
        actor = ghost;
        if (!markInvalidWithout(ghost))
            return;
        ghost->setNameSeed(nameSeed);
        ghost->setAlpha(def.alpha);
        ghost->addStateFlags(kStateCannotBeHurt);
        if (!complete && !targetFromSource)
            spawnRevengeTarget(levelA);
        break;
    }
    case kQuestTypeRevenge: {
        const int across = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0;
        const int down = gGameDefinitions ? gGameDefinitions->getBlocksPerLevelY() : 0;
        int centre = across / 2 + across * (down / 2);
        Actor* avenger = spawnRoleNpc("NpcRevenge%s", kTownLevel, centre, -1);
        actor = avenger;
        if (!markInvalidWithout(avenger))
            return;
        avenger->setNameSeed(nameSeed);
        avenger->setQuestActor(true);
        if (!complete && !targetFromSource)
            spawnRevengeTarget(levelA);
        break;
    }
    case kQuestTypeKillMonsterGroup:
    case kQuestTypeStoryBellamOrvanDassel:
    case kQuestTypeMeeting: spawnMonsterGroup(source); break;
    case kQuestTypeRescueNpc: {
        if (complete)
            break;
        if (source) {
            copyLevelAndSeed(source);
            if (source->type == kQuestTypeEscort) {
                actor = source->getQuestActor();
                break;
            }
        }
        if (def.entitiesAlreadySpawned)
            break;
        const int at = getQuestLevelA(false);
        int block = -1;
        Actor* made = spawnRoleNpc("NpcRescue%s", at, block, levelMonsterLevel(at));
        actor = made;
        pendingBlock = block;
        populatePendingBlock();
        if (made) {
            made->setNameSeed(nameSeed);
            made->setHealth(rollHealth(made));
            made->setPassive(true);
        }
        break;
    }
    case kQuestTypeStoryBellamRescue: {
        if (complete)
            break;
        int block = -1;
        Actor* made = spawnInBlock(findKind(def.defaultMonster), levelA, block, levelMonsterLevel(levelA));
        actor = made;
        const int n = RandomSystem::randomIntRange(def.minCount, def.maxCount, kStream);
        const MonsterType* guard = findKind(def.monsterType);
        for (int i = 0; guard && i < n; ++i)
            spawnInBlock(guard, levelA, block, -1);
        if (made) {
            made->setNameSeed(nameSeed);
            made->setHealth(rollHealth(made));
            made->setPassive(true);
        }
        break;
    }
    case kQuestTypeEscort:
    case kQuestTypeDelivery:
    case kQuestTypeWanderingVendor: {
        if (complete && type != kQuestTypeWanderingVendor)
            break;
        const char* format = type == kQuestTypeEscort     ? "NpcEscort%s"
                             : type == kQuestTypeDelivery ? "NpcDelivery%s"
                                                          : "NpcVendorWandering%s";
        int block = -1;
        Actor* made = spawnRoleNpc(format, levelA, block, levelMonsterLevel(levelA));
        actor = made;
        if (!made)
            break;
        made->setNameSeed(nameSeed);
        if (type == kQuestTypeEscort)
            made->setHealth(rollHealth(made));
        else if (type == kQuestTypeDelivery)
            made->setPassive(true);
        else
            made->setQuestActor(true);
        break;
    }
    case kQuestTypeKidnapping: {
        if (complete)
            break;
        Actor* npc = gGame ? gGame->getNpc(npcIndex) : nullptr;
        actor = npc;
        const Position at = randomOpenPosition(levelA);
        if (npc) {
            if (gWorld && gWorld->isValidLevel(at.level))
                npc->teleportTo(at);
            npc->addStateFlags(kStateCaptive);
            npc->setQuestActor(true);
            npc->setPassive(true);
            npc->setHealth(std::min(npc->getHealth(), rollHealth(npc)));
        }
        spawnAt(at, getTarget(0), -1, kMonsterRarityNormal);
        break;
    }
    case kQuestTypeCrystalGain:
    case kQuestTypeCrystalLoss:
    case kQuestTypeInfluenceGain:
    case kQuestTypeInfluenceLoss:
    case kQuestTypeGuardBreaksFree: spawnCovenantEvent(); break;
    case kQuestTypeMonsterQuest: {
        int block = -1;
        Actor* giver = spawnInBlock(getTarget(1), levelA, block, levelMonsterLevel(levelA));
        actor = giver;
        if (!markInvalidWithout(giver))
            return;
        giver->setQuestActor(true);
        giver->setQuestNpc(true);
        break;
    }
    case kQuestTypeTreasureMap: spawnTreasureChest(); break;
    case kQuestTypePoisonedSupply:
        itemsPending = true;
        if (loading) {
            const float saved = supplyMult;
            setSupplyMult(1.0f, saved);
        } else {
            setSupplyMult(supplyMult, def.startMult);
        }
        break;
    case kQuestTypeNewNpc: spawnNewNpc(); break;
    case kQuestTypeTownAttack: spawnTownAttack(); break;
    case kQuestTypeThief: {
        if (complete)
            break;
        const MonsterType* kind = findKind("NpcThief");
        Actor* thief = nullptr;
        if (kind && gSpawnSystem) {
            thief = gSpawnSystem->createMonsterOfType(kind, level + def.levelChange, -1, false, kMonsterRarityNormal);
            // Out of the world until the thief shows itself at a vendor.
            if (thief && gGame && gGame->addEntity(thief) < 0) {
                delete thief;
                thief = nullptr;
            }
        }
        actor = thief;
        if (!thief)
            break;
        outOfWorld = true;
        thief->setNameSeed(nameSeed);
        thief->setQuestActor(true);
        stealthEffect = gDatabase ? gDatabase->findEntry("StatusEffectThiefStealth") : nullptr;
        if (stealthEffect)
            thief->addStatusEffect(stealthEffect, thief, 1);
        chooseThiefTarget(false);
        break;
    }
    case kQuestTypeTownTraps: {
        const int n = targetCount - progress;
        for (int i = 0; i < n && gSpawnSystem; ++i) {
            TrapGround* trap = gSpawnSystem->spawnGroundTrap(randomOpenPosition(kTownLevel), level);
            if (!trap)
                continue;
            trap->setQuestTrap(true);
            trap->setAnyEntityTrigger(true);
            addSpawnedEntity(trap);
        }
        break;
    }
    case kQuestTypeSiege: {
        const int n = targetCount - progress;
        const MonsterType* engine = findKind(def.monsterType);
        for (int i = 0; i < n; ++i) {
            const Position at = randomOpenPosition(levelA);
            if (Actor* made = spawnAt(at, engine, level, kMonsterRarityNormal)) {
                made->setQuestActor(true);
                addSpawnedEntity(made);
            }
            spawnAt(at, getTarget(0), level, kMonsterRarityCommon);
        }
        break;
    }
    default:
        if (def.boss) {
            if (!getTarget(0)) {
                if (def.defaultMonster.empty())
                    chooseBossTarget();
                else
                    setTarget(findKind(def.defaultMonster));
            }
            if (invalid)
                return;
            if (!complete)
                spawnBossMonster();
        }
        break;
    }
    if (invalid || failed)
        return;
    if (def.monsterSpawnChanceMult > 0.0f && gWorld)
        gWorld->addQuestMonster(getTarget(0), getQuestLevelA(false), def.monsterSpawnChanceMult, this);
    if (!loading)
        success += def.startSuccess;
}

// ---------------------------------------------------------------------------
// Helpers of the rows

Actor* Quest::spawnRoleNpc(const char* format, int levelIndex, int& block, int monsterLevel)
{
    if (!gGameDefinitions)
        return nullptr;
    // The role's kind is named after character class 0; the naming also
    // reseeds stream 3, as every side does before it names the NPC.
    seedRandom();
    const String kind = String::format(format, gGameDefinitions->getCharacterClassName(0, true).c_str());
    return spawnInBlock(findKind(kind), levelIndex, block, monsterLevel);
}

int Quest::rollHealth(const Actor* target) const
{
    // A definition without a health range leaves the health alone rather than killing the NPC.
    if (!(definition->maxHealth > 0.0f))
        return target->getHealth();
    const float fraction = RandomSystem::randomRange(definition->minHealth, definition->maxHealth, kStream);
    return static_cast<int>(std::ceil(static_cast<double>(target->getMaxHealth()) * fraction));
}

void Quest::spawnRevengeTarget(int levelIndex)
{
    int block = -1;
    if (Actor* made = spawnInBlock(getTarget(0), levelIndex, block, -1))
        made->setQuestActor(true);
}

void Quest::addSpawnedMonster(Actor* monster)
{
    if (!monster)
        return;
    monster->setQuestActor(true);
    monster->setCanSleep(false);
    addSpawnedEntity(monster);
}

void Quest::spawnMonsterGroup(Quest* source)
{
    for (QuestGoal& goal : goals)
        goal.required = 1;
    int levelIndex = getQuestLevelA(false);
    int block = -1;
    Actor* leader = nullptr;
    // A source's actor leads the group where it stands; a source without one
    // leaves the group at the first quest level.
    Actor* sourceActor = source && source->getTarget(0) ? source->getQuestActor() : nullptr;
    if (sourceActor && gGame) {
        leader = sourceActor;
        gGame->getBlockIndex(sourceActor->getPosition(), levelIndex, block);
    } else if (!goals.empty() && goals[0].count < goals[0].required) {
        leader = spawnInBlock(goals[0].monsterType, levelIndex, block, -1);
        if (leader)
            leader->setQuestActor(true);
    }
    Actor* last = nullptr;
    for (int i = 1; i < goals.count(); ++i) {
        const QuestGoal& goal = goals[static_cast<size_t>(i)];
        Actor* member = nullptr;
        if (goal.count < goal.required) {
            member = spawnInBlock(goal.monsterType, levelIndex, block, -1);
            if (member)
                member->setQuestActor(true);
        }
        if (member && leader)
            leader->addFollower(member, kGroupPartySize);
        else if (!leader)
            leader = member;
        if (i == goals.count() - 1)
            last = member;
    }
    if (type == kQuestTypeMeeting) {
        actor = leader;
        secondActor = last;
    }
}

void Quest::spawnTreasureChest()
{
    const int levelIndex = getQuestLevelA(false);
    const String name = gWorld ? gWorld->getTreasureMapChestName(levelIndex) : String();
    DatabaseEntry* entry = gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
    if (!entry || !gGameDefinitions || !gGame) {
        invalid = true;
        return;
    }
    auto* made = new Chest();
    made->readDefinition(entry);
    made->setLevel(level);
    made->randomize(levelIndex);
    const float tile = gGameDefinitions->getTileSize();
    const float x =
        RandomSystem::randomScaled(static_cast<float>(gGameDefinitions->getLevelTileWidth()) * tile, kStream);
    const float y =
        RandomSystem::randomScaled(static_cast<float>(gGameDefinitions->getLevelTileHeight()) * tile, kStream);
    const Position point(levelIndex, Vector2(x, y));
    Position spot = point;
    if (!gGame->findFreePosition(point, kTreasureChestRings, spot, made, false, false, false, 0))
        spot = point;
    made->setPosition(spot);
    made->setMovePosition(spot);
    made->setDirection(kTreasureChestFacing);
    made->setAlwaysRelevant(true);
    made->setOpeningReported(true);
    if (gGame->addEntity(made) < 0) {
        delete made;
        invalid = true;
        return;
    }
    chest = made;
}

void Quest::spawnNewNpc()
{
    if (!gGame)
        return;
    Array<int> free;
    for (int i = 0; i < gGame->getNumNpcs(); ++i)
        if (!gGame->getNpc(i))
            free.push_back(i);
    if (free.empty())
        return;
    const int slot = free[static_cast<size_t>(RandomSystem::randomInt(free.count(), kStream))];
    gGame->createListedNpc(slot);
    Actor* npc = gGame->getNpc(slot);
    actor = npc;
    if (npc)
        gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceNewNpc", "$$NpcType%s$$ %s",
                                                       gNpcTypeTable.numToName(npc->getNpcType()).c_str(),
                                                       npc->getName().c_str()),
                                kMessageNews);
}

void Quest::spawnTownAttack()
{
    // A place that is on no level (a damaged or foreign world file) makes no gate.
    const bool placed = gWorld && position.valid && gWorld->isValidLevel(position.level);
    const float fraction = std::clamp(savedHealthFraction, 0.0f, 1.0f);
    if (placed && fraction > 0.0f) {
        Actor* gate = spawnAt(position, findKind("MonsterTownAttackGate"), level, kMonsterRarityNormal);
        actor = gate;
        if (gate) {
            gate->setQuestActor(true);
            if (fraction < 1.0f)
                gate->setHealth(static_cast<int>(std::ceil(static_cast<double>(gate->getMaxHealth()) * fraction)));
        }
    }
    const int n = RandomSystem::randomIntRange(definition->minCount, definition->maxCount, kStream);
    for (int i = 0; placed && i < n; ++i)
        addSpawnedMonster(spawnAt(position, getTarget(0), level + kTownAttackLevelBonus, kMonsterRarityNormal));
}

void Quest::spawnCovenantEvent()
{
    Covenant* covenant = gGame ? gGame->getRandomActiveCovenant() : nullptr;
    if (!covenant || !gGameDefinitions)
        return;
    const QuestDefinition& def = *definition;
    const String name = covenant->getName();
    auto plural = [](int n) { return gTranslation ? gTranslation->getPluralEnding(n) : String(); };
    switch (type) {
    case kQuestTypeCrystalGain:
    case kQuestTypeCrystalLoss: {
        const double average = gGame->getAverageCovenantValue(kCovenantStatMoney);
        const double r = RandomSystem::randomRange(def.minPercentChange, def.maxPercentChange, kStream);
        if (type == kQuestTypeCrystalGain) {
            const int amount = static_cast<int>(std::floor(average * r + 0.5));
            if (amount < 1)
                return;
            covenant->addMoney(amount);
            gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceCrystalGain", "%s %s %s", name.c_str(),
                                                           Translation::formatNumber(amount).c_str(),
                                                           plural(amount).c_str()),
                                    kMessageNews);
        } else {
            const int amount = std::min(static_cast<int>(std::ceil(average * r)), covenant->getMoney());
            if (amount < 1)
                return;
            covenant->addMoney(-amount);
            gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceCrystalLoss", "%s %s %s",
                                                           Translation::formatNumber(amount).c_str(),
                                                           plural(amount).c_str(), name.c_str()),
                                    kMessageNews);
        }
        return;
    }
    case kQuestTypeInfluenceGain:
    case kQuestTypeInfluenceLoss: {
        const bool gain = type == kQuestTypeInfluenceGain;
        const int amount = gain ? gGame->giveInfluence(covenant, def.minPercentChange, def.maxPercentChange)
                                : gGame->takeInfluence(covenant, def.minPercentChange, def.maxPercentChange);
        if (amount >= 1)
            gGame->sendMessageToAll(
                Translation::makeToken(gain ? "QuestAnnounceInfluenceGain" : "QuestAnnounceInfluenceLoss", "%s %s",
                                       name.c_str(), Translation::formatNumber(amount).c_str()),
                kMessageNews);
        return;
    }
    case kQuestTypeGuardBreaksFree: {
        const int slot = RandomSystem::randomInt(kGuardSlots, kStream);
        if (!covenant->getGuard(slot))
            return;
        gGame->sendMessageToAll(Translation::makeToken("QuestAnnounceGuardBreaksFree", "%s%s",
                                                       gGameDefinitions->getCovenantLabel(covenant).c_str(),
                                                       Translation::getPossessiveEnding(name).c_str()),
                                kMessageNews);
        covenant->releaseGuard(slot);
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------------------
// Bosses and recruits

void Quest::chooseBossTarget()
{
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
    if (kinds.empty())
        return;
    setTarget(kinds[static_cast<size_t>(RandomSystem::randomInt(kinds.count(), kStream))]);
}

void Quest::spawnBossMonster()
{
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
    level = monsterLevel;
}

void Quest::createPotentialRecruit()
{
    if (!gGame || !gGame->hasPlayers() || !gGameDefinitions || !gSpawnSystem)
        return;
    seedRandom();
    const String archetype = "ArchetypeNpcPotentialRecruit" + gGameDefinitions->getCharacterClassName(0, true);
    const MonsterType* kind = gGameDefinitions->getRandomMonsterTypeOfArchetype(archetype, recruitLevel);
    if (!kind)
        return;
    actor = gSpawnSystem->createMonsterOfType(kind, recruitLevel, kTownLevel, false, kMonsterRarityNormal);
    placeRecruit();
}

void Quest::placeRecruit()
{
    Actor* recruit = actor.get();
    if (!recruit || !gGame || !gGameDefinitions)
        return;
    const Position home = gGameDefinitions->getNpcPosition(kNpcTypeRecruit);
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
        actor = nullptr;
        delete recruit;
    }
}
