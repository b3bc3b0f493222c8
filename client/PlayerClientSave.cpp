// The character file: what the player carries from one game to the next, in
// the byte-aligned stream form, and every older version of it.
#include <memory>
#include <vector>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/files/FileSystem.h"
#include "game/defs/RecruitBase.h"
#include "render/GraphicsSystem.h"

namespace {

// What each older version lacks or holds in another form.
constexpr int kFirstVersionWithRecruits = 3;
constexpr int kFirstVersionWithMessages = 17;
// Older slots hold three values, and readSlots fills the fourth with -1.
constexpr int kFirstVersionWithFourSlotValues = 20;
constexpr int kFirstVersionWithItemSet = 25;
// For an older file the player's present flags are kept, not cleared.
constexpr int kFirstVersionWithPlayerFlags = 26;
// From this version a block of statistics carries its own count. Before it, the count follows from
// the version alone and the caller must supply it.
constexpr int kFirstVersionWithCountedBlocks = 50;

// Far above any character; a larger file or count is damaged.
constexpr int kMaxFileBytes = 16 << 20;
constexpr int kMaxMessages = 4096;

// fixedCount matters only for files older than the counted form.
void readBlock(PackedData& s, int version, Stats& block, int fixedCount)
{
    if (version >= kFirstVersionWithCountedBlocks)
        block.readCounted(s);
    else
        block.read(s, fixedCount);
}

// The slots of a stream, into out; false when they do not read whole.
bool readSlots(int version, PackedData& s, Array<PlayerClient::UseSlotInfo>& out)
{
    const int values = version >= kFirstVersionWithFourSlotValues ? 4 : 3;
    const int count = s.readInt(32);
    // The count is checked before the loop, both against the slot limit and against the least room
    // that many slots could take, so a damaged count is refused before it drives any reading.
    if (s.isBad() || count < 0 || count > PlayerClient::kMaxUseSlots ||
        !s.checkReadCount(count, values * PackedData::kMinIntBits, values * PackedData::kMinIntBytes))
        return false;
    // Reached only once the count has passed, so a refused count leaves out as it was. A failure
    // later in the loop can leave it partly filled, which is why callers pass a list of their own.
    out.clear();
    for (int i = 0; i < count; ++i) {
        PlayerClient::UseSlotInfo slot;
        slot.a = s.readInt(32);
        slot.b = s.readInt(32);
        slot.c = s.readInt(32);
        slot.d = values == 4 ? s.readInt(32) : -1;
        out.push_back(slot);
    }
    return !s.isBad();
}

// A gate list's file form taken off the stream: the list itself is read
// only once the whole file is known to read.
bool skipGateList(PackedData& s, int version)
{
    // Each gate takes one or two integers, depending on the version, and then a flag. This must
    // step over exactly what GateInfoList reads for the same version, or everything after the list
    // is read from the wrong place.
    const int ints = version >= GateInfoList::kFirstVersionWithSub ? 2 : 1;
    const int count = s.readInt(32);
    if (s.isBad() || !s.checkReadCount(count, ints * PackedData::kMinIntBits + PackedData::kMinBoolBits,
                                       ints * PackedData::kMinIntBytes + PackedData::kMinBoolBytes))
        return false;
    for (int i = 0; i < count && !s.isBad(); ++i) {
        for (int j = 0; j < ints; ++j)
            s.readInt(32);
        s.readBool();
    }
    return !s.isBad();
}

// Bytes from..to-1 of the stream as a stream of their own.
PackedData slice(PackedData& s, int from, int to)
{
    // The range leaves out its end while append takes the last byte itself, hence to - 1: from 100
    // to 140 copies bytes 100 to 139. An empty range gives an empty stream, and the rewind puts
    // reading at the first copied byte.
    PackedData part;
    part.setQuiet(true);
    if (to > from)
        part.append(s, from, to - 1);
    part.rewind();
    return part;
}

String characterPath(const String& name) { return "chars/" + name + ".chr"; }

} // namespace

int PlayerClient::getStoredFunStatCount(int version)
{
    // The highest version is tested first, so version 40 fails the test for 46, passes the one for
    // 34 and gives 25. Files from version 50 on hold their own count, and readBlock then ignores
    // this number.
    return version >= 46 ? 28 : version >= 34 ? 25 : version >= 29 ? 24 : version >= 23 ? 19 : 17;
}

// ---------------------------------------------------------------- use slots

void PlayerClient::setUseSlot(int i, const UseSlotInfo& info)
{
    if (i < 0 || i >= kMaxUseSlots)
        return;
    // Slots are filled up to the one asked for. Setting slot 3 of an empty list appends four
    // placeholders, and slots 0 to 2 keep {2, -1, -1, -1} until they are set. The limit above
    // keeps the list within what readSlots accepts.
    while (useSlots_.count() <= i)
        useSlots_.push_back(UseSlotInfo{2, -1, -1, -1});
    useSlots_[static_cast<size_t>(i)] = info;
}

PlayerClient::UseSlotInfo PlayerClient::getUseSlot(int i) const
{
    return i >= 0 && i < useSlots_.count() ? useSlots_[static_cast<size_t>(i)] : UseSlotInfo();
}

void PlayerClient::writeUseSlots(PackedData& s) const
{
    // The count and four values for each slot are the form readSlots expects of current files; a
    // change here needs a new version there.
    s.writeInt(useSlots_.count(), 32);
    for (const UseSlotInfo& slot : useSlots_) {
        s.writeInt(slot.a, 32);
        s.writeInt(slot.b, 32);
        s.writeInt(slot.c, 32);
        s.writeInt(slot.d, 32);
    }
}

bool PlayerClient::readUseSlots(int version, PackedData& s)
{
    // Read into a local list first, so a failure leaves the present slots untouched and marks the
    // stream bad.
    Array<UseSlotInfo> read;
    if (!readSlots(version, s, read)) {
        s.markBad("use slot count");
        return false;
    }
    useSlots_ = read;
    return true;
}

// ---------------------------------------------------------------- writing

void PlayerClient::writeCharacter(PackedData& s, PlayerCovenantClient* covenant)
{
    const EntityClient* body = getBody();
    // Name and health are taken from the body when there is one, otherwise from the player entity.
    // An empty body name falls back to the player's.
    const EntityBase& of = body ? static_cast<const EntityBase&>(*body) : static_cast<const EntityBase&>(*this);
    // The version comes first because readCharacter chooses the form of later fields by it. The
    // order of writes from here on must match the order of reads there.
    s.writeInt(kSaveVersion, 32);
    s.writeString(of.getEntityName().empty() ? getEntityName() : of.getEntityName());
    s.writeInt(of.getMaxHealth(), 32);
    s.writeInt(of.getHealth(), 32);
    s.writeInt(worldId_, 32);
    s.writeUInt(worldValue_, 32);
    writePackedPosition(s, gatePosition_);
    // The raid's way back only matters while the raid lasts.
    writePackedPosition(s, covenant && covenant->isRaiding() ? raidGatePosition_ : Position());
    stats_.writeCounted(s);
    funStats_.writeCounted(s);
    // A vendor's goods or a body's loot the player looks at are not the character's.
    inventory_->write(s, true, InventoryBase::WrittenBags::OwnWithoutViews);
    s.writeInt(itemSet_, 32);
    writeUseSlots(s);
    // Each slot must hold a quest object, even an inactive one, since it is written without a
    // test. readCharacter keeps this true by putting a new object in each slot.
    for (const QuestClient* quest : quests_)
        quest->writePackedData(s, true);
    s.writeBoolArray(seenHelpTopics_);
    knownGates_.write(s);
    allKnownGates_.write(s);
    s.writeBoolArray(visitedLevels_);
    s.writeBoolArray(playerFlags_);
    // Must run before the loop below, which copies partyRecruits_ into the stream's integer type.
    collectPartyRecruits();
    Array<int32_t> recruits;
    for (int recruit : partyRecruits_)
        recruits.push_back(recruit);
    s.writeIntArray(recruits);
    // Nothing in the stream says whether this part is present. The reader must be given a covenant
    // exactly when the writer was, otherwise the fields after it no longer line up.
    if (covenant)
        covenant->writeSaveData(s);
    // Without graphics a message count of zero is written, so the reader still finds a count where
    // it expects one.
    if (gGraphicsSystem)
        gGraphicsSystem->writeTextEvents(s);
    else
        s.writeInt(0, 32);
    // The position and direction are the player entity's own, unlike the health above, which comes
    // from the body.
    writePackedPosition(s, getPosition());
    s.writeInt(static_cast<int>(getDirection()), 32);
}

bool PlayerClient::saveCharacter(PlayerCovenantClient* covenant)
{
    if (!getBody() || !gFileSystem)
        return false;
    const String user = gGameClient ? gGameClient->getUserName() : String();
    if (user.empty()) {
        reportWarning("A character without a user name is not saved\n");
        return false;
    }
    PackedData s;
    writeCharacter(s, covenant);
    // The file is named after the user, not after the character name stored inside it.
    return gFileSystem->writeFileAtomic(characterPath(user), kDirUser, s.getData(), s.getSize());
}

// ---------------------------------------------------------------- reading

bool PlayerClient::loadCharacter(const String& name, PlayerCovenantClient* covenant)
{
    // Only the bare name is kept: "old/Anna.chr" becomes "Anna" and is then looked up as
    // "chars/Anna.chr". A name that ends up empty or starts with a dot is refused.
    String reduced = FileSystem::stripDirectories(name);
    FileSystem::removeExtension(reduced);
    if (reduced.empty() || reduced[0] == '.' || !gFileSystem)
        return false;
    const String path = characterPath(reduced);
    std::vector<char> bytes;
    if (!gFileSystem->readFile(path, bytes, kDirUser)) {
        // A missing file is no character yet; one that is there and does not read is damaged.
        if (gFileSystem->fileExists(path, kDirUser))
            reportError("Couldn't load character %s: the file is empty or cannot be read\n", path.c_str());
        return false;
    }
    String problem;
    // The size is checked before it is narrowed to int for readCharacter. Either failure then
    // falls through to the one report below.
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        problem = "the file is larger than any character";
    } else if (readCharacter(bytes.data(), static_cast<int>(bytes.size()), covenant, &problem)) {
        return true;
    }
    reportError("Couldn't load character %s: %s\n", path.c_str(), problem.c_str());
    return false;
}

// Works in two stages. The whole file is read into locals and checked, and any failure there
// returns false with the player unchanged and the reason in problem, if one was given. Only then
// are the members replaced. A new field therefore needs a local above and an assignment below,
// never a direct read into a member.
bool PlayerClient::readCharacter(const char* data, int size, PlayerCovenantClient* covenant, String* problem)
{
    auto fail = [&](const char* why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!data || size <= 0 || size > kMaxFileBytes)
        return fail("the file is empty or too large");
    PackedData s;
    s.setQuiet(true);
    s.writeBytes(data, size);
    // Writing the bytes leaves the stream at its end, so it must go back to the start before the
    // first read.
    s.rewind();

    // Everything is read aside first; the gate lists, which merge into what
    // they hold, are only checked and read again at the end.
    const int version = s.readInt(32);
    // A version above the current one is refused too, because the layout of a later form can't be
    // known here.
    if (s.isBad() || version < 1 || version > kSaveVersion)
        return fail("the save version is unknown");
    const String name = s.readString();
    const int maxHealth = s.readInt(32);
    const int health = s.readInt(32);
    const int worldId = s.readInt(32);
    const uint32_t worldValue = s.readUInt(32);
    const Position gate = readPackedPosition(s);
    const Position raidGate = readPackedPosition(s);
    Stats stats, funStats;
    // Both blocks take the size of the player's own before reading, since an old file may hold
    // fewer values, such as 17 fun statistics before version 23.
    stats.resize(stats_.getCount());
    funStats.resize(funStats_.getCount());
    readBlock(s, version, stats, RecruitBase::getStoredStatCount(version));
    readBlock(s, version, funStats, PlayerClient::getStoredFunStatCount(version));
    if (s.isBad())
        return fail("the statistics are cut short");
    auto inventory = std::make_unique<InventoryClient>();
    inventory->read(s, true, true, version);
    if (s.isBad())
        return fail("the inventory is damaged");
    const int itemSet = version >= kFirstVersionWithItemSet ? s.readInt(32) : 0;
    Array<UseSlotInfo> slots;
    if (!readSlots(version, s, slots))
        return fail("the use slots are damaged");
    std::unique_ptr<QuestClient> quests[kNumQuestSlots];
    for (auto& quest : quests) {
        quest = std::make_unique<QuestClient>();
        // The record holds the core, not the goal: the count and rewards are drawn again.
        quest->readPackedData(s, true, true, version);
        if (s.isBad())
            return fail("a quest is damaged");
    }
    BitArray seen = seenHelpTopics_;
    s.readBoolArray(seen, false);
    // The byte positions before, between and after the two lists mark the ranges that slice cuts
    // out once the rest of the file has been accepted.
    const int gatesAt = s.getBytePosition();
    if (!skipGateList(s, version))
        return fail("the known gates are damaged");
    const int allGatesAt = s.getBytePosition();
    if (!skipGateList(s, version))
        return fail("the known gates are damaged");
    const int gatesEnd = s.getBytePosition();
    BitArray visited;
    s.readBoolArray(visited, true);
    // Starts as a copy of the present flags, so a file from before they were stored hands the same
    // flags back at the end.
    BitArray flags = playerFlags_;
    if (version >= kFirstVersionWithPlayerFlags)
        s.readBoolArray(flags, false);
    Array<int32_t> recruits;
    if (version >= kFirstVersionWithRecruits) {
        s.readIntArray(recruits);
        if (recruits.count() > kMaxPartyMembers)
            return fail("the party is larger than any party");
    }
    if (s.isBad())
        return fail("the help topics, levels, flags or party are damaged");
    // Kept apart like the other parts: the covenant itself changes only through takeSaveData,
    // after the last check.
    PlayerCovenantClient::SaveData covenantPart;
    if (covenant && (!PlayerCovenantClient::readSaveData(version, s, covenantPart) || s.isBad()))
        return fail("the covenant is damaged");
    Array<String> messages;
    if (version >= kFirstVersionWithMessages) {
        const int count = s.readInt(32);
        if (s.isBad() || count < 0 || count > kMaxMessages ||
            !s.checkReadCount(count, PackedData::kMinStringBits, PackedData::kMinStringBytes))
            return fail("the messages are damaged");
        for (int i = 0; i < count && !s.isBad(); ++i)
            messages.push_back(s.readString());
    }
    const Position at = readPackedPosition(s);
    const int facing = s.readInt(32);
    if (s.isBad())
        return fail("the file is cut short");
    if (facing < 0 || facing > 7)
        return fail("the facing is not a direction");
    // Leftover bytes mean that the fields were not read the way they were written, even if each
    // one looked valid by itself.
    if (!s.isReadWhole())
        return fail("bytes follow the character");

    // The whole file reads: it is taken.
    setEntityName(name);
    setMaxHealth(maxHealth);
    setHealth(health);
    worldId_ = worldId;
    worldValue_ = worldValue;
    gatePosition_ = gate;
    raidGatePosition_ = raidGate;
    stats_ = stats;
    funStats_ = funStats;
    inventory_ = std::move(inventory);
    // The new inventory was built without an owner, so it has to be given one when it takes the
    // old one's place.
    inventory_->setOwner(this);
    itemSet_ = itemSet;
    useSlots_ = slots;
    for (int i = 0; i < kNumQuestSlots; ++i) {
        // The slots own their quests through plain pointers. The old quest is deleted first, and
        // release hands the new one over so that the local unique_ptr does not delete it on
        // return.
        delete quests_[i];
        quests_[i] = quests[i].release();
    }
    seenHelpTopics_ = seen;
    PackedData gates = slice(s, gatesAt, allGatesAt);
    // The saved gates go into loadedGates_ and loadedAllGates_; knownGates_ and allKnownGates_,
    // which writeCharacter saves, are not changed here. Clearing comes first because reading
    // merges.
    loadedGates_.clear();
    (void)loadedGates_.read(gates, version);
    PackedData allGates = slice(s, allGatesAt, gatesEnd);
    loadedAllGates_.clear();
    (void)loadedAllGates_.read(allGates, version);
    visitedLevels_ = visited;
    playerFlags_ = flags;
    partyRecruits_.clear();
    for (int recruit : recruits)
        partyRecruits_.push_back(recruit);
    if (covenant)
        covenant->takeSaveData(covenantPart);
    // The messages are packed again as a count followed by strings and passed with the current
    // version, whatever version the file had. A file from before messages were stored leaves the
    // text events alone.
    if (gGraphicsSystem && version >= kFirstVersionWithMessages) {
        PackedData texts;
        texts.writeInt(messages.count(), 32);
        for (const String& text : messages)
            texts.writeString(text);
        texts.rewind();
        gGraphicsSystem->readTextEvents(kSaveVersion, texts);
    }
    setPosition(at);
    // The cast relies on the earlier check that the number lies between 0 and 7.
    setDirection(static_cast<Direction>(facing));
    loaded_ = true;
    return true;
}
