/*
 * Carries a server quest through its life: reset, failure and the start of its next quest,
 * declining, the entities it spawned, the choice of plague victims, and its record in the world
 * file. Most paths first ask whether this is a held copy, because a copy leaves game-wide effects
 * such as deleting the quest or starting the next one to the game quest of its index. writeToWorld
 * and readFromWorld go through the same fields in the same order, so a change to one needs its
 * match in the other, and a version check for older files. A load sets the quest up by kind only
 * after its whole record was read.
 */
#include "game/quests/Quest.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

// The news of an accepted quest goes to its player as level-up and quest news.
constexpr int kMessageQuestNews = 3;

// Quests that start their next quest from their own clean-up (a chain of
// invalid quests) nest; a chain that leads back to itself stops at this depth.
int gNextQuestDepth = 0;

} // namespace

Quest::Quest()
{
    eventTimer.setRegistered();
    // Inside a constructor the virtual call resolves to Quest's own onReset, even when a derived
    // class overrides it.
    onReset();
}

// heldCopy is left alone here: whether the quest is a copy depends on where it lives, not on what
// it holds at the moment.
void Quest::onReset()
{
    actor.setSafePtr(nullptr);
    success = 0;
    supplyMult = 1.0f;
    victimsUnresolved = false;
    spawnedCount = 0;
    outOfWorld = false;
    savedHealthFraction = 1.0f;
    itemsPending = false;
    pendingBlock = -1;
    targetFromSource = false;
    stealthEffect = nullptr;
    meetingDisturbed = false;
}

void Quest::fail()
{
    if (failed)
        return;
    // Set before the next quest starts, so that a call coming back here in the meantime stops at
    // the guard above and the next quest starts once.
    failed = true;
    // Held copies fail together with their game quest, which goes on to the
    // next quest once for all of them.
    if (!heldCopy)
        startNextQuest();
}

GameBase* Quest::getGame() const { return gGame; }

Quest* Quest::getGameQuest() const
{
    if (!heldCopy)
        return const_cast<Quest*>(this);
    // Looked up by index on each call instead of keeping a pointer, so a copy cannot hold on to a
    // destroyed quest. Callers have to handle null.
    return gGame ? gGame->getQuest(gameQuestIndex) : nullptr;
}

// A MonsterQuest goes back to its actor whatever npcType says. Other kinds go by the definition's
// NPC type, and for kNpcTypeOneShot the type is not enough: the entity must be the game quest's
// own actor.
bool Quest::isReturnNpc(int npcType, EntityBase* entity) const
{
    const SafeClass* target = entity;
    if (type == kQuestTypeMonsterQuest)
        return target && target == actor.getTarget();
    if (!definition || npcType != definition->returnNpcType)
        return false;
    if (definition->returnNpcType != kNpcTypeOneShot)
        return true;
    const Quest* gameQuest = getGameQuest();
    return target && gameQuest && target == gameQuest->actor.getTarget();
}

int Quest::getNumNpcs() const { return gGame ? gGame->getNpcType().count() : 0; }

String Quest::getNpcName(int npcIndex) const
{
    const Actor* npc = gGame ? gGame->getNpc(npcIndex) : nullptr;
    return npc ? npc->getName() : String();
}

int Quest::getNpcType(int npcIndex) const
{
    const Actor* npc = gGame ? gGame->getNpc(npcIndex) : nullptr;
    return npc ? npc->getNpcType() : kNpcTypeNone;
}

void Quest::startNextQuest()
{
    if (!definition || definition->nextQuest.empty() || !gDatabase || !gGame)
        return;
    DatabaseEntry* next = gDatabase->findEntry(definition->nextQuest);
    if (!next)
        return;
    const int limit = gGameDefinitions ? gGameDefinitions->getNumQuestDefinitions() : 0;
    // A chain without repeats cannot be longer than the number of definitions. With 3 definitions,
    // the nested calls at depths 0, 1 and 2 each create a quest and the call at depth 3 is
    // refused. Without loaded definitions the limit is 0 and no next quest starts.
    if (gNextQuestDepth >= limit) {
        reportWarning("Quest %s: the chain of next quests leads back to itself\n", next->getName().c_str());
        return;
    }
    ++gNextQuestDepth;
    gGame->createQuest(next, nullptr, -1);
    --gNextQuestDepth;
}

void Quest::cleanUp()
{
    if (questKind(type).has(kQuestTraitFadesOnCleanUp))
        fadeOutActors();
    // Copies held by the players must not follow the slot to its next quest;
    // the AI covenants hold copies of Recruit quests only, emptied below.
    if (!heldCopy && gGame && gGame->getQuest(gameQuestIndex) == this)
        for (int i = 0; i < gGame->getNumPlayers(); ++i)
            if (Player* player = gGame->getPlayer(i))
                player->forgetGameQuest(gameQuestIndex);
    if (definition && definition->monsterSpawnChanceMult > 0.0f && gWorld)
        gWorld->removeQuestSpawns(getQuestLevelA(false), this);
    // A quest that could not be set up is passed over: its successor starts from here, so one
    // invalid link does not end the chain.
    if (invalid)
        startNextQuest();
    if (type == kQuestTypeRecruit && !heldCopy && gGame)
        gGame->resetAiCovenantQuests();
}

// Declining a game quest does not remove it as a rule: it stays in the list unless it is a
// treasure map, has failed, or is complete and of an NPC-bound one-time kind. A held copy is only
// reset, which empties the player's slot.
void Quest::finish()
{
    if (!heldCopy && type == kQuestTypeTreasureMap) {
        // The slot must still hold this very quest, or another one that has taken the index would
        // be deleted. The call may destroy this object, so no member is touched after it.
        if (gGame && gGame->getQuest(gameQuestIndex) == this)
            gGame->deleteQuest(gameQuestIndex);
        return;
    }
    if (isLevelItemKind(type))
        deleteSpawnedEntities();
    if (heldCopy) {
        reset();
        return;
    }
    if (!failed && !isComplete())
        return;
    if (!failed && !isNpcBoundOneTimeKind(type))
        return;
    if (gGame && gGame->getQuest(gameQuestIndex) == this)
        gGame->deleteQuest(gameQuestIndex);
}

void Quest::accepted(Entity* player)
{
    if (gGame)
        gGame->sendMessage(player, Translation::makeToken("QuestAccepted", "%s", getTitle(false, Position()).c_str()),
                           kMessageQuestNews);
    if (itemsPending)
        spawnQuestItems();
}

// ---------------------------------------------------------------------------
// Spawned entities

void Quest::addSpawnedEntity(Entity* entity)
{
    if (!entity)
        return;
    // Counts every addition, also when an emptied entry is reused. Add A and B, let A die
    // unreleased, then add C: the list still has 2 entries, while the count is 3.
    ++spawnedCount;
    for (SafePtr<Entity>& slot : spawnedEntities)
        if (!slot) {
            slot = entity;
            return;
        }
    spawnedEntities.push_back(SafePtr<Entity>(entity));
}

int Quest::findSpawnedEntity(const Entity* entity) const
{
    // Released entries hold null, so without this check a null entity would match the first empty
    // one.
    if (!entity)
        return -1;
    for (size_t i = 0; i < spawnedEntities.size(); ++i)
        if (spawnedEntities[i].get() == entity)
            return static_cast<int>(i);
    return -1;
}

bool Quest::releaseSpawnedEntity(const Entity* entity)
{
    const int i = findSpawnedEntity(entity);
    if (i < 0)
        return false;
    // The entry is emptied, not erased, so the indices of the others stay valid and
    // addSpawnedEntity can fill the gap.
    spawnedEntities[static_cast<size_t>(i)] = nullptr;
    --spawnedCount;
    return true;
}

void Quest::deleteSpawnedEntities()
{
    for (SafePtr<Entity>& slot : spawnedEntities) {
        Entity* entity = slot.get();
        // Cleared before the game is asked to delete, so the quest no longer claims an entity that
        // is on its way out.
        slot = nullptr;
        if (entity && gGame)
            gGame->deleteEntity(entity, false);
    }
    spawnedCount = 0;
}

int Quest::countLiveSpawnedEntities() const
{
    int live = 0;
    for (const SafePtr<Entity>& slot : spawnedEntities)
        if (slot)
            ++live;
    return live;
}

// Collects every candidate with the covenant index and slot that the world file stores. Town NPC 5
// becomes (-1, 5), the recruit in slot 2 of covenant 1 becomes (1, 2), and the player of covenant
// 1 becomes (1, -1).
QuestVictim Quest::chooseVictim() const
{
    Array<QuestVictim> candidates;
    auto admit = [this, &candidates](Sentient* entity, int covenantIndex, int slot) {
        if (!entity || entity->isDead() || hasVictim(entity))
            return;
        QuestVictim victim;
        victim.entity = entity;
        victim.covenantIndex = covenantIndex;
        victim.slot = slot;
        candidates.push_back(victim);
    };
    for (int i = 0; gGame && i < gGame->getNumNpcs(); ++i)
        admit(gGame->getNpc(i), -1, i);
    const int maxRecruits = gGameDefinitions ? gGameDefinitions->getMaxRecruits() : 0;
    for (int c = 0; gGame && c < gGame->getNumCovenants(); ++c)
        if (const Covenant* covenant = gGame->getCovenant(c))
            for (int slot = 0; slot < maxRecruits; ++slot)
                admit(covenant->getRecruitEntity(slot), c, slot);
    for (int i = 0; gGame && i < gGame->getNumPlayers(); ++i) {
        Sentient* player = gGame->getPlayer(i);
        admit(player, player ? player->getCovenantIndex() : -1, -1);
    }
    // Returns before the draw, so no random number is asked for from an empty range.
    if (candidates.empty())
        return QuestVictim();
    return candidates[static_cast<size_t>(RandomSystem::randomInt(candidates.count(), 0))];
}

bool Quest::hasVictim(const EntityBase* entity) const
{
    const SafeClass* target = entity;
    // Victims read from a world file have no entity until they are resolved, and a null target
    // would match them.
    if (!target)
        return false;
    for (const QuestVictim& victim : victims)
        if (victim.entity.getTarget() == target)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// World file

void Quest::writeToWorld(PackedData& stream) const
{
    writePackedData(stream, true);
    // The reader repeats this test on the type and failed flag it has just read, so both
    // conditions must stay the same.
    if (type == kQuestTypeRecruit && !failed) {
        const Actor* recruit = actor.get();
        stream.writeBool(recruit != nullptr);
        if (recruit)
            recruit->writeQuestRecord(stream);
    }
    stream.writeInt(success, 32);
    stream.writeFloat(supplyMult);
    if (type == kQuestTypePlague) {
        // The count precedes the entries, so victims whose entity is gone are left out of it
        // first. Both loops must use the same test, or the reader would take the following fields
        // for victims.
        int living = 0;
        for (const QuestVictim& victim : victims)
            if (victim.entity.getTarget())
                ++living;
        stream.writeInt(living, 32);
        for (const QuestVictim& victim : victims) {
            if (!victim.entity.getTarget())
                continue;
            stream.writeInt(victim.covenantIndex, 32);
            stream.writeInt(victim.slot, 32);
        }
    }
    if (type == kQuestTypeTownAttack) {
        writePackedPosition(stream, position);
        // The gate's health fraction; 0 without a gate.
        const Actor* gate = actor.get();
        const int most = gate ? gate->getMaxHealth() : 0;
        // A gate with 150 of 600 health is stored as 0.25. The test on most avoids a division by
        // zero.
        stream.writeFloat(most > 0 ? static_cast<float>(gate->getHealth()) / static_cast<float>(most) : 0.0f);
    }
    stream.writeBool(targetFromSource);
}

bool Quest::readFromWorld(int version, PackedData& stream)
{
    readPackedData(stream, false, true, version);
    // The type and the failed flag decide which blocks follow, so a bad stream has to stop the
    // load before they are used.
    if (stream.isBad())
        return false;
    if (type == kQuestTypeRecruit && !failed) {
        const bool hasActor = version >= kRecruitPresenceVersion ? stream.readBool() : true;
        if (hasActor) {
            Actor* recruit = Actor::readQuestRecord(stream, version);
            if (stream.isBad()) {
                delete recruit;
                return false;
            }
            // The game's table owns the recruit; its place in town is the kind's set-up.
            if (recruit && (!gGame || gGame->addEntity(recruit) < 0)) {
                // A negative result means the game did not take the recruit, so it still belongs
                // to this function. The load then goes on with a null actor.
                delete recruit;
                recruit = nullptr;
            }
            actor = recruit;
        }
    }
    success = stream.readInt(32);
    if (version >= kSupplyMultVersion)
        supplyMult = stream.readFloat();
    if (stream.isBad())
        return false;
    // NaN or infinity would pass into the game's price factors and could not be divided or
    // multiplied out again.
    if (!std::isfinite(supplyMult)) {
        stream.markBad("quest supply multiplier");
        return false;
    }
    if (type == kQuestTypePlague) {
        const int npcSlots = gGame ? gGame->getNpcType().count() : 0;
        const int recruits = gGameDefinitions ? std::max(0, gGameDefinitions->getMaxRecruits()) : 0;
        // A town NPC, a recruit or a player (at most one per covenant) each.
        const int64_t most = int64_t{npcSlots} + int64_t{CovenantBase::kMaxCovenants} * (recruits + 1);
        // The count is checked against what the game can hold and what the stream can still supply
        // before the array is allocated. With 20 NPC slots and 4 recruits per covenant, the limit
        // is 20 plus 5 for each possible covenant.
        const int n = stream.readInt(32);
        if (n < 0 || n > most || !stream.checkReadCount(n, 2 * PackedData::kMinIntBits, 2 * PackedData::kMinIntBytes)) {
            stream.markBad("quest victim count");
            return false;
        }
        // Read into a local array first: a record that breaks off midway leaves victims unchanged.
        Array<QuestVictim> read(static_cast<size_t>(n));
        for (QuestVictim& victim : read) {
            victim.covenantIndex = stream.readInt(32);
            victim.slot = stream.readInt(32);
            if (victim.covenantIndex < -1 || victim.covenantIndex >= CovenantBase::kMaxCovenants || victim.slot < -1) {
                stream.markBad("quest victim");
                return false;
            }
        }
        if (stream.isBad())
            return false;
        victims = read;
        victimsUnresolved = true;
    }
    if (type == kQuestTypeTownAttack) {
        Position place = readPackedPosition(stream);
        const float fraction = stream.readFloat();
        if (stream.isBad())
            return false;
        if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(fraction)) {
            stream.markBad("town attack place");
            return false;
        }
        // A level this world does not have is no reason to refuse the file; the place is only
        // marked invalid and the load goes on.
        if (!gWorld || !gWorld->isValidLevel(place.level))
            place.valid = false;
        position = place;
        savedHealthFraction = fraction;
    }
    if (version >= kTargetFromSourceVersion)
        targetFromSource = stream.readBool();
    if (stream.isBad())
        return false;
    // The record does not hold the target count: it is derived as when the
    // quest started, so a kind without a count of its own is not done at once.
    rollDetails(false);
    // Set-up by kind waits until the last field was read, so a failed stream returns before
    // anything is set up from half a record. The recruit is placed last, as its place comes from
    // this set-up.
    setupByType(true, nullptr);
    setupTargets();
    if (type == kQuestTypeRecruit)
        placeRecruit();
    return true;
}
