// The network baselines: one reference object per kind, built once when the
// Game is created and sent whole to every client that joins, and the game's
// own record in every state message.
#include <utility>

#include "engine/core/RandomSystem.h"
#include "engine/data/PackedDataObject.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Covenant.h"
#include "game/actors/Door.h"
#include "game/actors/Entity.h"
#include "game/actors/Gate.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Projectile.h"
#include "game/actors/Torch.h"
#include "game/actors/Trap.h"
#include "game/actors/Weather.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"

namespace {

// Fills one stream per network object kind by making a sample object, writing it against no
// previous object and destroying it again. getBaseline hands out a finished one as the reference
// for later writes, as writeSharedState does for quests, and writeBaselines appends them all in
// kind order. State messages work in rounds: between beginStateRecords and endStateRecords,
// writeGameState records the fields common to all players once, replays that recording into each
// stream that accepts it, and then adds the rest for the one player.
DatabaseEntry* findEntry(const char* name) { return gDatabase ? gDatabase->findEntry(name) : nullptr; }

// An entity of the class with the named definition; the entry is looked up
// by name so a missing one leaves the plain defaults.
template <class T>
T* makeDefined(const char* definition)
{
    // The caller owns the new object and has to delete it after writing.
    T* entity = new T();
    if (DatabaseEntry* entry = findEntry(definition))
        entity->setDefinition(entry);
    return entity;
}

// The common fields go first and the kind's own after them. The entity baselines all pass through
// here, so they share that order.
void writeEntityRecord(const Entity& entity, PackedData& stream)
{
    entity.writePackedData(stream);
    entity.writeKindData(stream);
}

// The set-ups below draw from the random streams (scales, names); the game's
// seeded sequences must not depend on whether baselines were built.
class RandomStateGuard {
public:
    // Without a random system the saved states are zeros, and the destructor doesn't put them
    // back.
    RandomStateGuard()
    {
        for (int s = 0; s < RandomSystem::kStreamCount; ++s)
            states_[s] = gRandomSystem ? gRandomSystem->getState(s) : 0;
    }
    // Runs when the scope is left, so each stream goes on from the state it had when the guard was
    // made.
    ~RandomStateGuard()
    {
        for (int s = 0; s < RandomSystem::kStreamCount; ++s)
            if (gRandomSystem)
                gRandomSystem->setSeed(s, states_[s]);
    }

private:
    uint32_t states_[RandomSystem::kStreamCount] = {};
};

} // namespace

void Game::loadBaselines()
{
    // Declared before anything is created, so the states are saved before the first constructor
    // can draw and are put back after the last object is gone.
    RandomStateGuard keepSequences;
    // The player of row 0 is the entity of row 10; the item of row 1 lies on the ground of row 8.
    Player* player = nullptr;
    Item* item = nullptr;
    for (int kind = 0; kind < kNetworkObjectTypeCount; ++kind) {
        PackedData& baseline = baselines_[kind];
        baseline.clear();
        baseline.packed = true;
        // The unused kind stays cleared, with no object started, but keeps its slot, so the array
        // index still equals the kind number.
        if (kind == kNetworkObjectTypeUnused)
            continue;
        // Each holds every parameter that differs from an empty object.
        baseline.setSequence(0);
        baseline.setAcknowledged(0);
        baseline.startObject(nullptr, false);
        switch (kind) {
        case kNetworkObjectTypePlayer:
            player = new Player();
            player->writePackedData(baseline);
            break;
        case kNetworkObjectTypeItem:
            // Without this entry the item stays null, the baseline holds an object with no fields
            // written, and the ground item further down is given a null item.
            if (DatabaseEntry* entry = findEntry("BaseItem")) {
                item = new Item();
                item->setDefinition(entry);
                item->finishCreation();
                item->write(baseline, false);
            }
            break;
        case kNetworkObjectTypeQuest: {
            // When the entry is missing, the quest is written without having been started.
            Quest quest;
            if (DatabaseEntry* entry = findEntry("BaseQuest"))
                quest.start(1, 0, entry, gameClock_, 0, nullptr);
            quest.writePackedData(baseline, false);
            break;
        }
        // No player is passed, so the weather is written without a receiver. With no state round
        // open, the shared fields go straight into the baseline.
        case kNetworkObjectTypeGame: writeGameState(nullptr, baseline); break;
        case kNetworkObjectTypeActor: {
            Actor actor;
            const MonsterType* type = gGameDefinitions ? gGameDefinitions->findMonsterType("MonsterOrc") : nullptr;
            // The stats are updated after the monster set-up and before writing, so the record has
            // the figures of the finished monster. Without the type, the plain actor is written.
            if (type) {
                actor.setupMonster(type, 0, false);
                actor.updateStats(true);
            }
            writeEntityRecord(actor, baseline);
            break;
        }
        case kNetworkObjectTypeChest: {
            Chest* chest = makeDefined<Chest>("ChestBase");
            writeEntityRecord(*chest, baseline);
            delete chest;
            break;
        }
        case kNetworkObjectTypeEntity: {
            Entity plain;
            writeEntityRecord(plain, baseline);
            break;
        }
        case kNetworkObjectTypeGate: {
            Gate* gate = makeDefined<Gate>("ObjectGate");
            writeEntityRecord(*gate, baseline);
            delete gate;
            break;
        }
        case kNetworkObjectTypeItemGround: {
            ItemGround* ground = makeDefined<ItemGround>("BaseItem");
            ground->setItem(item);
            // The ground object has taken over the item, so the pointer is cleared; otherwise the
            // delete at the end would free the item a second time.
            item = nullptr;
            writeEntityRecord(*ground, baseline);
            delete ground;
            break;
        }
        case kNetworkObjectTypeProjectile: {
            Projectile* projectile = makeDefined<Projectile>("BaseProj");
            writeEntityRecord(*projectile, baseline);
            delete projectile;
            break;
        }
        case kNetworkObjectTypePlayerEntity:
            // The object made in the player case is written again here, this time as an entity,
            // and is no longer needed afterwards.
            if (player)
                writeEntityRecord(*player, baseline);
            delete player;
            player = nullptr;
            break;
        case kNetworkObjectTypeDoor: {
            Door* door = makeDefined<Door>("ObjectBaseDoor");
            writeEntityRecord(*door, baseline);
            delete door;
            break;
        }
        case kNetworkObjectTypeTrapGround: {
            TrapGround* trap = makeDefined<TrapGround>("TrapBase");
            writeEntityRecord(*trap, baseline);
            delete trap;
            break;
        }
        case kNetworkObjectTypeTorch: {
            Torch* torch = makeDefined<Torch>("ObjectBaseTorch");
            writeEntityRecord(*torch, baseline);
            delete torch;
            break;
        }
        case kNetworkObjectTypeServer:
            if (gServerLink)
                gServerLink->writeServerInfo(baseline);
            break;
        default: break;
        }
        // Closes the object opened above the switch. Kinds that reach the default case get an
        // object too, just without fields.
        baseline.finishObject(true);
    }
    // Frees whatever a later case has not taken over. Once the player entity and ground item cases
    // have run, both pointers are null and these deletes do nothing.
    delete player;
    delete item;
}

PackedDataObject* Game::getBaseline(int networkObjectType)
{
    if (networkObjectType < 0 || networkObjectType >= kNetworkObjectTypeCount)
        return nullptr;
    return baselines_[networkObjectType].getObject();
}

void Game::writeBaselines(PackedData& stream)
{
    stream.packed = true;
    for (PackedData& baseline : baselines_)
        stream.append(baseline);
}

void Game::beginStateRecords()
{
    stateRound_ = true;
    // Makes the first writeGameState of the round record the shared fields anew instead of
    // replaying those of the round before.
    sharedStateRecorded_ = false;
}

void Game::endStateRecords()
{
    // The round's shared fields stay: the next round's are compared with them once.
    stateRound_ = false;
    sharedStateRecorded_ = false;
}

void Game::writeGameState(Entity* player, PackedData& stream)
{
    bool shared = false;
    // The recording is only replayed inside a round and into a stream in object mode; otherwise
    // the fields are written directly further down.
    if (stateRound_ && stream.isObjectMode()) {
        if (!sharedStateRecorded_) {
            // Recorded without a previous object: each record compares them against its own.
            std::swap(sharedState_, earlierSharedState_);
            // After the swap this buffer holds the recording from two rounds ago, while the last
            // round's is kept as the earlier one. It has to be emptied before it is filled again.
            sharedState_.clear();
            sharedState_.packed = true;
            sharedState_.startObject(nullptr, false);
            writeSharedState(sharedState_);
            sharedState_.clearObjectMode();
            sharedState_.getObject()->markRecorded(earlierSharedState_.getObject());
            sharedStateRecorded_ = true;
        }
        // When writeRecorded returns false, shared stays false and the fields are written
        // directly, so the stream gets them either way.
        shared = sharedState_.getObject() && stream.writeRecorded(*sharedState_.getObject());
    }
    if (!shared)
        writeSharedState(stream);
    // The weather is written for the given player, so it can't be part of the recording that
    // several streams share.
    weather_->writePackedData(player, stream);
    stream.writeBool(alliedVictoryOffered_, true);
    stream.writeBool(awaitingWinConfirmation_, true);
}

// Nothing in here may depend on the receiving player, because one recording made from it can go to
// many streams in a round.
void Game::writeSharedState(PackedData& stream)
{
    gameClock_.write(stream);
    stream.writeInt(getDifficultyLevel(), 32, true);
    // The count includes empty slots, and each of those gets a vacant record, so the covenants
    // after it keep their index.
    stream.writeInt(covenants_.count(), 32);
    for (Covenant* covenant : covenants_) {
        if (covenant)
            covenant->writePackedData(stream);
        else
            writeVacantCovenant(stream);
    }
    stream.writeFloat(static_cast<float>(timeOfDay_));
    stream.beginWriteArray(npcs_.count());
    for (const SafePtr<Actor>& npc : npcs_) {
        const Actor* actor = npc.get();
        // An NPC that is gone still fills its element, with type 0 and an empty name, so the
        // number of elements matches the count given to beginWriteArray.
        stream.writeInt(actor ? static_cast<int32_t>(actor->getNpcType()) : 0, 32, true);
        stream.writeString(actor ? actor->getName() : String(), true);
    }
    stream.endWriteArray();
    PackedDataObject* questBaseline = getBaseline(kNetworkObjectTypeQuest);
    stream.beginWriteArray(quests_.count());
    for (const Quest* quest : quests_) {
        // A null quest is marked as absent but still opens and closes its object, which keeps the
        // array at its announced length.
        stream.beginWriteObject(quest != nullptr, questBaseline);
        if (quest)
            quest->writePackedData(stream, false);
        stream.endWriteObject();
    }
    stream.endWriteArray();
    stream.writeFloat(getFoodMultiplier(), true);
    stream.writeFloat(getDrinkMultiplier(), true);
}
