/*
 * Stands in for the game side of a network client: ClientSystem hands it messages, and it reads
 * them field by field, mostly to move the stream on. The readers keep to the exact order and
 * widths of the game's writers, since one field too many or too few shifts everything after it.
 * Decoded objects go back to the client as baselines for later messages. A committed state then
 * arrives through reapplyEntities, whose copy in applied_ answers the entity queries and gives the
 * player its first position. From there update moves the player, warp overrides the place, and
 * getInput reports it.
 */
#include "tests/net/harness/HeadlessMirror.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Time.h"
#include "engine/data/BitArray.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/data/PackedSchema.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/CovenantInfluence.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestBase.h"
#include "game/server/Game.h"
#include "net/ClientSystem.h"
#include "tests/net/harness/SyntheticWorld.h"
#include "tests/net/harness/Wanderers.h"

namespace {

// Matches the bound of the prototypes array in readJoinState, which is indexed by kind, so the two
// have to change together.
constexpr int kMirroredKinds = 14;

// Limits both the covenants of a game and the traits of one covenant. The covenant count drives a
// nested loop, so at the limit 64 records hold 64 relations each, 4096 in all.
constexpr int kMaxCovenants = 64;

// One covenant of the game state record, as Covenant::writePackedData writes it.
void readCovenant(PackedData& s, int covenants)
{
    // The values are dropped; only their order and width matter here, because the next covenant
    // starts right where this one ends.
    s.readInt(32); // definition
    s.readString();
    readPackedPosition(s);
    s.readBool(); // eliminated
    for (int i = 0; i < kCovenantInfluenceComponentCount; ++i)
        s.readInt(32);
    for (int i = 0; i < 6 + 3; ++i) // six stats, level, health, maximum health
        s.readInt(32);
    // Each record holds an entry for every covenant of the game: with 4 covenants, 4 records of 4
    // entries make 16 relations.
    for (int i = 0; i < covenants && !s.isBad(); ++i) {
        s.readFloat(); // relation
        s.readInt(32); // treaty
        s.readInt(32); // trade route
        Time routeTime;
        routeTime.read(s);
    }
    s.readInt(32); // quest NPC
    const int traits = s.readInt(32);
    // The loop stops at the limit by itself and the range is judged afterwards: a count of 70
    // reads 64 values and then marks the stream bad, and a negative count reads none and is marked
    // as well.
    for (int i = 0; i < traits && !s.isBad() && i < kMaxCovenants; ++i)
        s.readInt(32);
    if (traits < 0 || traits > kMaxCovenants)
        s.markBad("covenant traits");
    s.readInt(32); // hero gold
    s.readBool();  // being raided
    s.readInt(32); // raider
}

// The game state record in the order Game::writeGameState writes it; its
// arrays grow past the prototype's, so the layout comes from here.
bool readGameState(PackedData& s)
{
    Time clock;
    clock.read(s);
    s.readInt(32); // difficulty
    const int covenants = s.readInt(32);
    // Refused before the loops, as the count sets both the number of records and the length of
    // each.
    if (covenants < 0 || covenants > kMaxCovenants)
        return false;
    for (int c = 0; c < covenants && !s.isBad(); ++c)
        readCovenant(s, covenants);
    s.readFloat(); // time of day
    const int npcs = s.beginReadArray();
    // The count has no limit of its own; the test for a bad stream ends the loop once the data
    // fails.
    for (int i = 0; i < npcs && !s.isBad(); ++i) {
        s.readInt(32);
        s.readString();
    }
    s.endReadArray();
    const int quests = s.beginReadArray();
    // Quests inside the game record are read against the quest baseline of this build's Game, or
    // against none when no Game exists.
    PackedDataObject* questBase = gGame ? gGame->getBaseline(kNetworkObjectTypeQuest) : nullptr;
    for (int i = 0; i < quests && !s.isBad(); ++i) {
        // An object may be absent, in which case its fields are skipped, but endReadObject is
        // called either way to keep the pair balanced.
        if (s.beginReadObject(questBase)) {
            // The quest's own reader takes the fields, so the layout is not repeated here; the
            // quest itself is thrown away.
            Quest scratch;
            scratch.readPackedData(s, false, false, 0);
        }
        s.endReadObject();
    }
    s.endReadArray();
    s.readFloat(); // food price factor
    s.readFloat(); // drink price factor
    s.readFloat(); // rain
    readPackedVector2(s);
    s.readBool(); // allied victory offered
    s.readBool(); // awaiting win confirmation
    return !s.isBad();
}

} // namespace

bool HeadlessMirror::readJoinState(PackedData& message, PackedDataObject* prototypes[14])
{
    bool ok = true;
    for (int kind = 0; kind < kMirroredKinds && ok; ++kind) {
        // The loop index is also the network object type, so prototypes come in type order.
        const PackedDataObject* schema = gGame ? gGame->getBaseline(kind) : nullptr;
        ok = readWithLayout(message, schema);
        // Done after a refusal too: the message leaves object mode and the object read so far
        // still goes to the caller. If kind 5 is refused, slots 0 to 5 have been assigned and 6 to
        // 13 are untouched.
        message.clearObjectMode();
        prototypes[kind] = message.releaseObject();
    }
    if (ok)
        ++joinStatesRead_;
    else
        ++joinStatesRefused_;
    return ok;
}

bool HeadlessMirror::writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed)
{
    // Tested before the first write, so a false result leaves the message as it was.
    if (!gGameDefinitions)
        return false;
    // The covenant part is written only when the game uses covenants. A writer that was set
    // replaces the whole part, so it has to produce a complete one, not an addition to the empty
    // form.
    if (gGameDefinitions->getUsingCovenants() && covenantWriter_) {
        covenantWriter_(message);
    } else if (gGameDefinitions->getUsingCovenants()) {
        // The join data of no covenant: no name, no inventory, no recruits.
        message.writeString(String());
        message.writeBool(false);
        message.writeBool(false);
    }
    // A new character.
    message.writeBool(false);
    message.writeString(characterName_);
    // The class travels as an index into the definitions, not as a name, so both sides need the
    // same class list.
    message.writeInt(gGameDefinitions->getCharacterClassIndexByEntryName(className_), 32);
    // This field exists only under that option; written without it, it would be read as the flags
    // that follow.
    if (gGameDefinitions->getUseNewCharSkillBonuses())
        message.writeInt(0, 32);
    message.writeBool(false); // hardcore
    message.writeBool(false); // loner
    // The world's size and seed are only noted for the getters; they are not part of the message.
    worldSize_ = worldSize;
    worldSeed_ = worldSeed;
    ++charactersWritten_;
    return true;
}

bool HeadlessMirror::createPlayer(bool load)
{
    // Nothing is read from a file: a load finds the character only when one is said to be saved.
    if (load && !savedCharacter_)
        return false;
    // Only existence is set here. The position comes later, from the first commit that holds the
    // player's entity or from a warp.
    hasPlayer_ = true;
    return true;
}

void HeadlessMirror::clearPlayer()
{
    hasPlayer_ = false;
    playerLevel_ = -1;
    // With an empty applied state the next commit differs in everything it holds, so the player's
    // entity number is found anew. The cleared position likewise lets reapplyEntities place the
    // player again. Counters and recorded commits stay.
    applied_.clear();
    playerEntity_ = -1;
    position_ = Position();
}

bool HeadlessMirror::isUnlocked(const String& name) const
{
    // Case is ignored, and a name unlocked twice does no harm, since the first match decides.
    for (const String& u : unlocked_)
        if (u.compareNoCase(name) == 0)
            return true;
    return false;
}

void HeadlessMirror::getAvailableClasses(Array<Info>& out, bool, bool, bool, bool) const
{
    // Cleared first, so the caller gets an empty list rather than a stale one when there are no
    // definitions. The four filter flags are ignored.
    out.clear();
    if (!gGameDefinitions)
        return;
    // Compared by pointer below, so the monsters' class drops out whatever its index is.
    const CharacterClass* monsters = gGameDefinitions->findCharacterClassByEntryName("ClassMonsterGeneric");
    for (int i = 0; i < gGameDefinitions->getNumCharacterClasses(); ++i) {
        const CharacterClass* definition = gGameDefinitions->getCharacterClass(i);
        if (!definition || definition == monsters || !definition->getDefinition())
            continue;
        Info info;
        info.label = gGameDefinitions->getCharacterClassName(i, false);
        info.value = definition->getDefinition()->getName();
        out.push_back(info);
    }
}

void HeadlessMirror::getAvailableAdventures(Array<Info>& out, bool, bool, bool) const
{
    out.clear();
    if (!gDatabase)
        return;
    // An adventure that has to be unlocked is the user's once unlocked.
    static const DatabaseKey kUnlocks("Unlocks");
    static const DatabaseKey kName("Name");
    for (DatabaseEntry* entry = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeAdventure); entry;
         entry = gDatabase->getNextEntryOfType(entry)) {
        // An entry without the flag is offered to everyone. The check uses the entry's own name,
        // which is also the value handed out, not the label shown.
        if (entry->getBool(kUnlocks) && !isUnlocked(entry->getName()))
            continue;
        Info info;
        info.label = entry->getString(kName);
        info.value = entry->getName();
        out.push_back(info);
    }
}

// ---------------------------------------------------------------- state messages

namespace {

// Stops a message that never sends its end mark; see the loop in readUpdate.
constexpr int kMaxRecords = 2 * ClientSystem::kEntitySlots;
constexpr int kMaxStatusEffects = 256;
constexpr int kMaxFollowers = 1500;
// Units per second: an update of 0.1 seconds moves the player 4 units.
constexpr float kWalkSpeed = 40.0f;
// Applies to each axis on its own, so a target in the corner of the square lies about 424 units
// from home.
constexpr float kWalkRange = 300.0f;
constexpr int kStreamVersion = GameDefinitions::kFirstNamedRefVersion;

// A float taken from raw bits can be NaN or infinite, which would spread through later arithmetic.
// The level is not judged here.
bool finitePosition(const Position& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A quest record of the player state, as QuestBase writes it for a client.
void readQuestRecord(PackedData& s)
{
    s.readInt(32);  // level
    s.readUInt(32); // seed
    s.readInt(32);  // progress
    s.readInt(32);  // definition
    Time start;
    start.read(s);
    s.readInt(32); // game quest index
    s.readBool();  // failed
    // The reference is consumed by the definitions' reader, so the fields after it line up only
    // when definitions are loaded.
    if (gGameDefinitions)
        gGameDefinitions->readMonsterTypeRef(s, false, kStreamVersion);
    int goals = s.beginReadArray();
    if (goals < 0 || goals > QuestBase::kMaxGoals) {
        // There is no return value; marking the stream is how the caller's loop learns to stop.
        s.markBad("quest goals");
        return;
    }
    for (int i = 0; i < goals && !s.isBad(); ++i) {
        if (gGameDefinitions)
            gGameDefinitions->readMonsterTypeRef(s, false, kStreamVersion);
        s.readInt(32);
    }
    s.endReadArray();
}

// The bags as InventoryBase writes them, each item read as a record only.
void readInventory(PackedData& s)
{
    int bags = s.readInt(32);
    // As with quests, a refusal is passed on through the stream's bad state, which readPlayerState
    // tests at its end.
    if (s.isBad() || bags < 0 || bags > InventoryBase::kNumBags) {
        s.markBad("inventory bags");
        return;
    }
    for (int g = 0; g < bags && !s.isBad(); ++g) {
        int size = s.readInt(32);
        if (s.isBad() || size < 0 || size > InventoryBase::kMaxStreamBagSize) {
            s.markBad("inventory bag size");
            return;
        }
        for (int j = 0; j < size && !s.isBad(); ++j) {
            // Items are read without a baseline, and a place in the bag that holds no object still
            // needs its endReadObject.
            if (s.beginReadObject(nullptr)) {
                ItemStreamRecord record;
                ItemBase::readRecord(s, false, kStreamVersion, record);
            }
            s.endReadObject();
        }
    }
}

} // namespace

void HeadlessMirror::registerCommands()
{
    if (!gCommandSystem)
        return;
    gCommandSystem->registerCommand(
        "warp",
        [](const Array<String>& args) {
            // Looked up at each call rather than captured, so the command follows whichever client
            // is current and does nothing for another kind of mirror.
            auto* mirror = gClientSystem ? dynamic_cast<HeadlessMirror*>(gClientSystem->getMirror()) : nullptr;
            if (!mirror || args.count() < 3)
                return;
            // The arguments exclude the command's name: "warp 2 100.5 40" gives level 2 at x
            // 100.5, y 40.
            Position at(args[0].toInt(), Vector2(static_cast<float>(std::atof(args[1].c_str())),
                                                 static_cast<float>(std::atof(args[2].c_str()))));
            mirror->warp(at);
        },
        "dff", "level x y", "The server moved the player", true, kCommandFromServer);
}

bool HeadlessMirror::readEntity(PackedData& s, int type)
{
    // Kept, unlike most fields, because the tail of a ground item depends on it.
    int definition = s.readInt(32);
    s.readUInt(32); // flags
    s.readBool();   // solid
    s.readInt(32);  // covenant
    // reapplyEntities reads this field back by index: definition, flags, solid and covenant take 0
    // to 3, so level is 4, x is 5 and y is 6. A field added ahead of it has to move those indexes
    // too.
    Position position = readPackedPosition(s);
    Position movePosition = readPackedPosition(s);
    s.readInt(12); // carrier
    s.readInt(32); // tag
    for (int i = 0; i < 4; ++i)
        s.readFloat(); // light and fall-off
    readPackedVector2(s);
    s.readInt(32); // model handle
    s.readInt(32); // health
    s.readInt(32); // maximum
    s.readInt(32); // animation
    s.readUInt(2); // loop
    s.readInt(32); // counter
    readPackedDirection(s);
    s.readFloat(); // scale
    s.readFloat(); // alpha
    BitArray mesh;
    s.readBoolArray(mesh, true);
    s.readBool(); // always sent
    int effects = s.beginReadArray();
    // The limit is tested before the loop, which does not look at the stream's state itself; at
    // most 256 pairs are read.
    if (s.isBad() || effects < 0 || effects > kMaxStatusEffects) {
        s.markBad("status effects");
        return false;
    }
    for (int i = 0; i < effects; ++i) {
        s.readInt(32);
        s.readInt(32);
    }
    s.endReadArray();
    // The part common to all types ends here; what follows depends on the type.
    if (s.isBad() || !finitePosition(position) || !finitePosition(movePosition))
        return false;
    switch (type) {
    case kNetworkObjectTypeActor:
    case kNetworkObjectTypePlayerEntity:
        // Actors and player entities share these values, and only actors carry the fields after
        // them.
        for (int i = 0; i < Sentient::kShownLocationCount + 2; ++i)
            s.readInt(32);
        if (type == kNetworkObjectTypeActor) {
            s.readInt(32); // movement
            s.readBool();  // recruit
            s.readInt(32); // rarity
            Array<int32_t> quests;
            s.readIntArray(quests);
            s.readUInt(32); // name seed
            s.readInt(32);  // level
        }
        break;
    case kNetworkObjectTypeGate: {
        // The partner's position.
        Position partner = readPackedPosition(s);
        if (!finitePosition(partner))
            return false;
        break;
    }
    case kNetworkObjectTypeProjectile: {
        s.readBool();  // beam
        s.readInt(12); // start
        s.readInt(32); // its tag
        s.readInt(12); // target
        s.readInt(32); // its tag
        s.readFloat(); // height
        break;
    }
    case kNetworkObjectTypeItemGround: {
        // Whether one more value follows is not in the stream but comes from the definition's
        // database type. The database therefore has to agree with the sender's, or the record ends
        // at the wrong place. An unknown definition counts as having no extra value.
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(definition) : nullptr;
        int kind = entry ? entry->getType() : -1;
        if (kind == kDatabaseEntryTypeItem || kind == kDatabaseEntryTypeMoney || kind == kDatabaseEntryTypeQuestItem)
            s.readInt(32);
        break;
    }
    default: break;
    }
    return !s.isBad();
}

bool HeadlessMirror::readPlayerState(PackedData& s)
{
    // Stays the first field: reapplyEntities takes the player's entity number from index 0 of this
    // object. Its range is judged only at the end.
    int number = s.readInt(32);
    for (int i = 0; i < 3; ++i)
        s.readInt(32); // animation, priority, loop
    // The range from strength to spirit includes both ends, hence the 1 added, and it is sent
    // twice ahead of the other stat fields.
    const int stats = 2 * (kCharacterStatBaseSpirit - kCharacterStatBaseStrength + 1) + Player::kStateStatFieldCount;
    for (int i = 0; i < stats; ++i)
        s.readInt(32);
    readPackedPosition(s);
    readPackedPosition(s);
    for (int i = kCharacterStatSkill1; i <= kCharacterStatSkill60; ++i)
        s.readInt(32);
    s.readUInt(32); // entity flags
    readInventory(s);
    s.readString(); // name
    Array<int32_t> followers;
    s.readIntArray(followers);
    for (int i = 0; i < kCharacterFunStatCount; ++i)
        s.readInt(32);
    s.readUInt(32); // flags
    for (int i = 0; i < Player::kNumQuestSlots && !s.isBad(); ++i)
        readQuestRecord(s);
    int gates = s.beginReadArray();
    // The count is checked against the stream before it drives a loop that has no test of its own.
    if (gates < 0 || !s.checkReadCount(gates, 0, 0))
        return false;
    for (int i = 0; i < gates; ++i)
        s.readBool();
    s.endReadArray();
    s.readInt(32); // auto target
    BitArray bits;
    s.readBoolArray(bits, true); // visited levels
    s.readBoolArray(bits, true); // solved quests
    s.readInt(32);               // music entry
    s.readFloat();               // music intensity
    // An entity number of -1 is accepted, and the highest is one below the slot count. The
    // follower list is already read when its length is judged: 1500 pass, 1501 do not.
    return !s.isBad() && number >= -1 && number < ClientSystem::kEntitySlots && followers.count() <= kMaxFollowers;
}

bool HeadlessMirror::readUpdate(PackedData& message, ClientSystem& client)
{
    // The game record belongs to no entity, so its baseline is kept under number -1. It comes
    // first in the message, then the deletions, then the entity records.
    PackedDataObject* base = client.findBaseline(kNetworkObjectTypeGame, -1);
    message.startObjectRead(base, usesTreeMask(kNetworkObjectTypeGame));
    bool ok = readGameState(message);
    message.clearObjectMode();
    // Stored before the result is looked at, so the released object has an owner even when the
    // record is refused.
    client.storeBaseline(message.releaseObject(), kNetworkObjectTypeGame, -1);
    // Cleared ahead of the early return, so a message that fails there does not leave the previous
    // message's numbers behind.
    lastRecords_.clear();
    if (!ok || !client.readDeletions(message))
        return false;
    // One pass more than the limit, so a message with exactly kMaxRecords records still gets to
    // read its end mark; one more record falls through to the failure below.
    for (int records = 0; records <= kMaxRecords; ++records) {
        int number = -1, type = -1;
        int head = client.readEntityRecordHead(message, number, type);
        // Zero is the regular end of the message and a negative head is a failure; only a positive
        // one announces a record.
        if (head <= 0)
            return head == 0;
        // The record is read against the client's baseline for the same type and number, so the
        // head has to be read first.
        message.startObjectRead(client.findBaseline(type, number), usesTreeMask(type));
        ok = readEntity(message, type);
        message.clearObjectMode();
        // As with the game record, the object is handed over and its number listed before a
        // failure is returned.
        client.storeEntityObject(message.releaseObject(), type, number);
        lastRecords_.push_back(number);
        if (!ok)
            return false;
    }
    message.markBad("entity records");
    return false;
}

bool HeadlessMirror::readPlayer(PackedData& message) { return readPlayerState(message); }

bool HeadlessMirror::readCovenantState(PackedData& s, ClientSystem&)
{
    // Such a game sends no section, so nothing is read and that counts as success.
    if (!gGameDefinitions || !gGameDefinitions->getUsingCovenants())
        return true;
    // Filled aside and copied only at the end, so a section that fails halfway leaves the last
    // complete view in place.
    CovenantView view;
    view.name = s.readString();
    readPackedPosition(s);
    view.index = s.readInt(32);
    Inventory inventory;
    inventory.read(s, true, false, 0);
    const int count = s.readInt(32);
    if (s.isBad() || count < 0 || count > gGameDefinitions->getMaxRecruits())
        return false;
    // The server's form of a recruit's fields: type, stats, inventory, entity
    // number, enhancements, name seed, skills.
    auto readRecruit = [&s]() {
        s.readInt(32);
        Stats stats;
        stats.resize(kCharacterStatNum);
        stats.read(s);
        Inventory held;
        held.read(s, true, false, 0);
        s.readInt(32);
        // Read unsigned, then cast: 4294967295 becomes -1 and is caught by the test for negative
        // counts.
        const auto enhancements = static_cast<int>(s.readUInt(32));
        // The count is weighed against the smallest size an int can take before the loop relies on
        // it.
        if (s.isBad() || enhancements < 0 ||
            !s.checkReadCount(enhancements, PackedData::kMinIntBits, PackedData::kMinIntBytes))
            return false;
        for (int i = 0; i < enhancements; ++i)
            s.readInt(32);
        s.readUInt(32);
        const int skills = s.readInt(32);
        if (s.isBad() || skills < 0 || !s.checkReadCount(skills, PackedData::kMinIntBits, PackedData::kMinIntBytes))
            return false;
        for (int i = 0; i < skills; ++i)
            s.readInt(32);
        return !s.isBad();
    };
    for (int i = 0; i < count; ++i) {
        const int slot = s.readInt(32);
        // The slot is an index, so it has to lie below the recruit limit, while the count above
        // may equal it.
        if (s.isBad() || slot < 0 || slot >= gGameDefinitions->getMaxRecruits() || !readRecruit())
            return false;
    }
    view.recruits = count;
    for (int i = 0; i < 7; ++i)
        s.readInt(32);
    s.readBool(); // eliminated
    s.readBool(); // being raided
    s.readBool(); // recently attacked
    view.raidTargetSet = s.readBool();
    view.raidTarget = s.readInt(32);
    view.lifestoneHealth = s.readInt(32);
    view.lifestoneMaxHealth = s.readInt(32);
    // One more recruit may follow, in the same form but without a slot; it is not counted in the
    // view.
    if (s.readBool() && !readRecruit())
        return false;
    if (s.isBad())
        return false;
    // Until a section gets this far, getPlayerCovenantIndex answers -1.
    view.read = true;
    covenantView_ = view;
    return true;
}

void HeadlessMirror::reapplyEntities(const NetState& committed)
{
    Array<NetKey> changed;
    // Compared with the state applied before, so the old copy must not be replaced until the
    // differences are collected.
    committed.collectDifferences(applied_, changed);
    for (const NetKey& key : changed) {
        // A changed key may have no object in the new state, hence the null test. The last known
        // entity number is then kept.
        const PackedDataObject* object = committed.find(key.type, key.id);
        if (key.type == kNetworkObjectTypePlayer && object && object->getParmCount() > 0)
            playerEntity_ = static_cast<int>(object->getUIntValue(0));
    }
    // Has to come before recordCommit and findEntity, which both look at applied_ rather than at
    // the argument.
    applied_ = committed;
    ++appliedCount_;
    if (recording_)
        recordCommit(committed);
    // Until the server warps it, the player stands where its entity was sent.
    if (!position_.valid && playerEntity_ >= 0)
        if (const PackedDataObject* own = findEntity(playerEntity_); own && own->getParmCount() > 6) {
            position_ =
                Position(static_cast<int>(own->getUIntValue(4)), Vector2(own->getFloatValue(5), own->getFloatValue(6)));
            // With the target equal to the position, the first walking update counts as an arrival
            // and picks a real target.
            home_ = target_ = position_;
        }
}

void HeadlessMirror::recordCommit(const NetState& committed)
{
    Commit commit;
    commit.sequence = gClientSystem ? gClientSystem->getConnection().getReceived() : -1;
    commit.digest = digestState(committed);
    // The numbers are digested apart from the contents, so two commits can be told to hold the
    // same entities even when their fields differ.
    Array<int> numbers;
    getEntityNumbers(numbers);
    commit.entities = digestNumbers(numbers);
    commit.epochMs = static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    commits_.push_back(commit);
}

const PackedDataObject* HeadlessMirror::findEntity(int number) const
{
    // The number alone does not tell the type, so each type in the range is tried and the first
    // hit wins. This relies on the entity types lying between these two enumerators.
    for (int type = kNetworkObjectTypeActor; type <= kNetworkObjectTypeTrapGround; ++type)
        if (const PackedDataObject* o = applied_.find(type, number))
            return o;
    return nullptr;
}

void HeadlessMirror::getEntityNumbers(Array<int>& out) const
{
    out.clear();
    // Only neighbours are compared, which is enough because equal ids stand side by side in the
    // ordered entries: 3, 3, 5 gives 3, 5. Negative ids, such as the game record's -1, are left
    // out.
    for (const NetState::Entry& e : applied_.getEntries())
        if (e.key.id >= 0 && (out.empty() || out.back() != e.key.id))
            out.push_back(e.key.id);
}

void HeadlessMirror::warp(const Position& position)
{
    ++warps_;
    // Home moves along, so a walking player wanders about the new place instead of heading back to
    // the old one.
    position_ = home_ = target_ = position;
    // The confirmation carries one decimal, so an x of 12.34 is sent as 12.3 while position_ keeps
    // the full value.
    if (gClientSystem)
        gClientSystem->queueServerCommand(String::format("WarpConfirm %d %.1f %.1f", position.level,
                                                         static_cast<double>(position.x),
                                                         static_cast<double>(position.y)));
}

void HeadlessMirror::update(float seconds)
{
    // Counts calls, whether or not the player moves.
    ++updates_;
    if (!walking_ || !position_.valid || !gGameDefinitions)
        return;
    Vector2 d = target_ - position_;
    float left = std::sqrt(d.x * d.x + d.y * d.y);
    float step = kWalkSpeed * seconds;
    // Landing on the target avoids overshooting it and also keeps a distance of zero away from the
    // division below. What is left of the step is not carried over to the next target.
    if (left <= step) {
        position_ = target_;
        // The next spot about home, inside the level.
        const Vector2 size = gGameDefinitions->getLevelSize();
        // Keeps targets two grid cells off the edges: with a level 1000 wide and cells of 10, an x
        // of -50 becomes 20 and 1100 becomes 980.
        const float margin = 2.0f * gGameDefinitions->getGridSize();
        std::uniform_real_distribution<float> around(-kWalkRange, kWalkRange);
        Vector2 next(home_.x + around(rng_), home_.y + around(rng_));
        next.x = std::min(std::max(next.x, margin), size.x - margin);
        next.y = std::min(std::max(next.y, margin), size.y - margin);
        // Drawn about home, not about the current spot, so the walk does not drift away over time.
        target_ = Position(home_.level, next);
        return;
    }
    // Dividing by the distance gives the direction: an offset of 30, 40 is 50 long, so a step of 4
    // moves the player by 2.4, 3.2.
    position_ = Position(position_.level, Vector2(position_.x + d.x / left * step, position_.y + d.y / left * step));
}

PlayerInput HeadlessMirror::getInput() const
{
    // A forced input wins over everything, including a position that is not yet valid.
    if (forced_)
        return forcedInput_;
    PlayerInput input;
    input.position = position_;
    // A standing player names its own position as the goal, and a walking one is not reported as
    // moving until it has a valid position.
    input.movePosition = walking_ ? target_ : position_;
    input.moving = walking_ && position_.valid;
    return input;
}
