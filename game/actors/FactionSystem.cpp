/*
 * Keeps a list of factions in which a faction's index is also its place, and each faction holds
 * its own records towards others, so a standing from a to b may differ from the one from b to a.
 * Construction reads the thresholds and the two special faction names first, then builds the
 * factions from the database. Attitude queries turn entities into faction indexes, then look at
 * war, then at reputation. Kills arrive through onKill and are handed to each faction in the list,
 * which adjusts only its own records. Saves refer to factions by name, and load turns the names
 * back into indexes.
 */
#include "game/actors/FactionSystem.h"

#include "game/actors/Covenant.h"

#include <algorithm>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Sentient.h"
#include "game/defs/MonsterType.h"

FactionSystem* gFactionSystem = nullptr;

// ---------------------------------------------------------------- Faction

const ReputationData* Faction::findReputation(int index) const
{
    // A linear search; the first match is the only one, because records are added solely through
    // getOrCreateRecord, which searches first.
    for (const ReputationData& record : reputations_)
        if (record.faction == index)
            return &record;
    return nullptr;
}

// Shares the const search. Casting const away is valid because this method itself runs on a
// non-const faction.
ReputationData* Faction::findRecord(int index) { return const_cast<ReputationData*>(findReputation(index)); }

// The reference points into reputations_, so finish with it before another record is added.
ReputationData& Faction::getOrCreateRecord(int index)
{
    if (ReputationData* record = findRecord(index))
        return *record;
    ReputationData record;
    record.faction = index;
    // A new record starts at 50 and not at defaultReputation_. With a default of 30, declareWar
    // towards a faction without a record therefore also moves the standing from 30 to 50, and a
    // later makePeace leaves it there.
    record.reputation = kNewRecordReputation;
    reputations_.push_back(record);
    return reputations_.back();
}

float Faction::getReputation(int index) const
{
    // A record comes first, even one towards the faction itself, so 100 for its own kind holds
    // only until such a record is made.
    if (const ReputationData* record = findReputation(index))
        return record->reputation;
    return index == index_ ? kOwnReputation : defaultReputation_;
}

void Faction::setReputation(int index, float value) { getOrCreateRecord(index).reputation = value; }

// Starts from the effective standing, not from a new record's 50: with a default of 30 and no
// record, a delta of -5 stores 25.
void Faction::changeReputation(int index, float delta) { setReputation(index, getReputation(index) + delta); }

void Faction::declareWar(int index) { getOrCreateRecord(index).atWar = true; }

void Faction::makePeace(int index)
{
    // The record stays with its reputation. Without a record the faction is not at war, so there
    // is nothing to clear.
    if (ReputationData* record = findRecord(index))
        record->atWar = false;
}

bool Faction::isAtWar(int index) const
{
    const ReputationData* record = findReputation(index);
    return record && record->atWar;
}

void Faction::onKill(int killer, int victim, float amount, float minLike)
{
    // The amount is added as it is, so a negative one lowers the standing. If killer and victim
    // share a faction, this lowers that faction's standing towards itself, from 100 at first.
    if (index_ == victim) {
        changeReputation(killer, amount);
        return;
    }
    const float towardsVictim = getReputation(victim);
    // Being equally fond of both sides also means no reaction, which covers a kill inside one
    // foreign faction, where the two standings are the same.
    if (towardsVictim < minLike || towardsVictim <= getReputation(killer))
        return;
    // The liking works as a percentage: with 80 towards the victim's faction, 50 towards the
    // killer's and an amount of -5, the change is 80 * -5 * 0.01 = -4, which leaves 46.
    changeReputation(killer, towardsVictim * amount * 0.01f);
}

// ---------------------------------------------------------------- FactionSystem

void FactionSystem::create()
{
    if (!gFactionSystem)
        gFactionSystem = new FactionSystem();
}

void FactionSystem::destroy()
{
    delete gFactionSystem;
    gFactionSystem = nullptr;
}

FactionSystem::FactionSystem()
{
    // The order matters: loadFactions looks up the player and NPC factions by the names that
    // loadSettings reads. gFactionSystem is still unset while this runs under create, so nothing
    // called from here may rely on it.
    registerWithGame();
    loadSettings();
    loadFactions();
}

// The system owns its factions. The base destructor then takes the system out of the registry.
FactionSystem::~FactionSystem() { factions_.deleteMembers(); }

void FactionSystem::reset()
{
    // Faction pointers obtained before this call are dead afterwards. The thresholds and special
    // names are kept as they were read at construction.
    factions_.deleteMembers();
    loadFactions();
}

void FactionSystem::loadSettings()
{
    // A missing database is handled like a missing entry.
    const DatabaseEntry* e = gDatabase ? gDatabase->findEntry("FactionSystem") : nullptr;
    if (!e) {
        // Without the entry every standing of 50 would read as love and no
        // monster would ever fight: keep the usual thresholds instead.
        reportError("FactionSystem database entry not found!\n");
        changePerKill_ = 0.0f;
        maxHateReputation_ = kFallbackMaxHate;
        maxDislikeReputation_ = kFallbackMaxDislike;
        minLikeReputation_ = kFallbackMinLike;
        minLoveReputation_ = kFallbackMinLove;
        // With both names empty, loadFactions sets the player and NPC factions to -1.
        playerFactionName_.clear();
        npcFactionName_.clear();
        return;
    }
    changePerKill_ = e->getFloat("ChangePerKill");
    maxHateReputation_ = e->getFloat("MaxHateReputation");
    maxDislikeReputation_ = e->getFloat("MaxDislikeReputation");
    minLikeReputation_ = e->getFloat("MinLikeReputation");
    minLoveReputation_ = e->getFloat("MinLoveReputation");
    playerFactionName_ = e->getString("PlayerFactionName");
    npcFactionName_ = e->getString("NpcFactionName");
}

void FactionSystem::loadFactions()
{
    // Indexes follow the order of creation, which may run ahead of the entries: a faction named in
    // an earlier entry's ReputationWith list is made at that point.
    if (gDatabase)
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeFaction); e;
             e = gDatabase->getNextEntryOfType(e))
            loadFaction(*e);
    // No name names no faction, even where an entry left its own name empty.
    playerFaction_ = playerFactionName_.empty() ? -1 : getFactionIndex(playerFactionName_);
    npcFaction_ = npcFactionName_.empty() ? -1 : getFactionIndex(npcFactionName_);
}

void FactionSystem::loadFaction(const DatabaseEntry& entry)
{
    static const DatabaseKey kName("Name");
    static const DatabaseKey kCanGoToWar("CanGoToWar");
    static const DatabaseKey kDefaultReputation("DefaultReputation");
    static const DatabaseKey kReputationWith("ReputationWith");

    // The faction may already exist because an earlier entry referred to it. It then keeps its
    // index and records, and this entry fills in its own settings.
    Faction* faction = getOrCreateFaction(entry.getString(kName));
    faction->setCanGoToWar(entry.getBool(kCanGoToWar));
    faction->setDefaultReputation(entry.getFloat(kDefaultReputation));
    Array<String> others;
    entry.getStringValues(kReputationWith, others);
    for (const String& name : others) {
        // The list holds names of database entries, not of factions, so each entry is looked up
        // and its Name field read to find the faction.
        const DatabaseEntry* other = gDatabase->findEntry(name);
        if (!other)
            continue;
        const String& otherName = other->getString(kName);
        if (otherName.empty())
            continue;
        // Makes the other faction now if its own entry has not been reached yet; otherwise
        // setReputation would find no such faction and drop the value.
        const int index = getOrCreateFactionIndex(otherName);
        // The key ends in the other entry's name, not its faction name: for an entry called Wolves
        // it is ReputationWolves.
        setReputation(faction->getIndex(), index, entry.getFloat("Reputation" + other->getName()));
    }
}

// Each threshold belongs to the band above it. With the fallback values 19.9 is hate, 20 dislike,
// 40 neutral, 60 like and 80 love. The chain needs the four thresholds in ascending order.
int FactionSystem::getAttitudeForReputation(float reputation) const
{
    if (reputation < maxHateReputation_)
        return kFactionAttitudeHate;
    if (reputation < maxDislikeReputation_)
        return kFactionAttitudeDislike;
    if (reputation < minLikeReputation_)
        return kFactionAttitudeNeutral;
    if (reputation < minLoveReputation_)
        return kFactionAttitudeLike;
    return kFactionAttitudeLove;
}

namespace {

// Gives -1 for null and for entities that are not sentient; the test must come before the cast.
int getCreatureFaction(const Entity* entity)
{
    return entity && entity->isSentient() ? static_cast<const Sentient*>(entity)->getFactionIndex() : -1;
}

} // namespace

// Works from the most specific rule to the general one: the covenants' own relation, then the
// liking for player and NPC creatures, then plain faction standings. If both are members but the
// source's covenant cannot be found, both count as the player faction below.
int FactionSystem::getAttitude(const Sentient* source, const Entity* other) const
{
    if (!source || !other)
        return kFactionAttitudeNeutral;
    const bool sourceInCovenant = source->getCovenantIndex() >= 0;
    const bool otherInCovenant = other->getCovenantIndex() >= 0;
    const int otherCreatureFaction = getCreatureFaction(other);
    // Between two covenant members the covenants' own relation decides.
    if (sourceInCovenant && otherInCovenant)
        if (Covenant* covenant = source->getCovenant())
            return covenant->getAttitudeTo(other);
    // The test against -1 is needed because playerFaction_ and npcFaction_ are -1 when undefined;
    // without it an entity with no faction would match them and be liked.
    if (sourceInCovenant && !otherInCovenant && otherCreatureFaction != -1 &&
        (otherCreatureFaction == playerFaction_ || otherCreatureFaction == npcFaction_))
        return kFactionAttitudeLike;
    // A covenant member on either side stands for the player faction, whatever faction the
    // creature itself has. A monster thus judges a member by its standing towards the players.
    const int sourceFaction = sourceInCovenant ? playerFaction_ : source->getFactionIndex();
    const int otherFaction = otherInCovenant ? playerFaction_ : otherCreatureFaction;
    return getFactionAttitude(sourceFaction, otherFaction);
}

int FactionSystem::getFactionAttitude(int sourceFaction, int otherFaction) const
{
    const Faction* source = getFaction(sourceFaction);
    if (!source || otherFaction == -1)
        return kFactionAttitudeNeutral;
    // War is checked before reputation, so a standing of 90 still gives hate while the war lasts.
    // Only the source's own record counts.
    if (source->isAtWar(otherFaction))
        return kFactionAttitudeHate;
    return getAttitudeForReputation(source->getReputation(otherFaction));
}

int FactionSystem::getFactionIndex(const String& name) const
{
    for (const Faction* faction : factions_)
        if (faction->getName() == name)
            return faction->getIndex();
    return -1;
}

Faction* FactionSystem::findFaction(const String& name) const { return getFaction(getFactionIndex(name)); }

Faction* FactionSystem::getFaction(int index) const
{
    // The index is used directly as the list position, so factions may only be appended; removing
    // or reordering single ones would break stored indexes. -1 and other invalid indexes give
    // null.
    return factions_.validIndex(index) ? factions_[static_cast<size_t>(index)] : nullptr;
}

Faction* FactionSystem::getOrCreateFaction(const String& name)
{
    if (Faction* faction = findFaction(name))
        return faction;
    // The count is taken before the append, so it equals the new faction's position: the fourth
    // faction gets index 3.
    factions_.push_back(new Faction(name, factions_.count()));
    return factions_.back();
}

int FactionSystem::getOrCreateFactionIndex(const String& name) { return getOrCreateFaction(name)->getIndex(); }

float FactionSystem::getReputation(int a, int b) const
{
    const Faction* faction = getFaction(a);
    // Only a has to exist. For a b other than -1 without a record, the faction answers with its
    // default.
    if (!faction || b == -1)
        return Faction::kNewRecordReputation;
    return faction->getReputation(b);
}

float FactionSystem::getReputationBetween(const MonsterType* a, const MonsterType* b) const
{
    if (!a || !b)
        return Faction::kNewRecordReputation;
    // A faction name that is not in the list becomes -1, which also gives 50.
    return getReputation(getFactionIndex(a->getFactionName()), getFactionIndex(b->getFactionName()));
}

void FactionSystem::setReputation(int a, int b, float value)
{
    // A record towards a faction that does not exist would be saved under no name.
    Faction* faction = getFaction(a);
    // The value is stored without a limit; adjustReputation is the one that clamps.
    if (faction && getFaction(b))
        faction->setReputation(b, value);
}

void FactionSystem::adjustReputation(int a, int b, float delta)
{
    // 95 plus 10 gives 100, and 3 minus 5 gives 0. Kills do not pass through here, so their
    // changes are not held to the range.
    setReputation(a, b, std::clamp(getReputation(a, b) + delta, 0.0f, 100.0f));
}

bool FactionSystem::isAtWar(int a, int b) const
{
    const Faction* faction = getFaction(a);
    // Reads only a's record, so the answer for (b, a) can differ if just one side carries the
    // flag.
    return faction && b != -1 && faction->isAtWar(b);
}

bool FactionSystem::canGoToWar(int a, int b) const
{
    const Faction* first = getFaction(a);
    const Faction* second = getFaction(b);
    // Only answers the question; declareWar does not consult it.
    return first && second && first->getCanGoToWar() && second->getCanGoToWar();
}

void FactionSystem::declareWar(int a, int b)
{
    Faction* first = getFaction(a);
    Faction* second = getFaction(b);
    if (!first || !second)
        return;
    // Each side has its own flag, so both records are set. A side without a record gets one at 50.
    first->declareWar(b);
    second->declareWar(a);
}

void FactionSystem::makePeace(int a, int b)
{
    Faction* first = getFaction(a);
    Faction* second = getFaction(b);
    if (!first || !second)
        return;
    first->makePeace(b);
    second->makePeace(a);
}

void FactionSystem::onKill(Entity* killer, Entity* victim, int flag)
{
    // Kills with a flag other than 0 leave the standings alone.
    if (flag == 0)
        changeStandingsForKill(killer, victim, changePerKill_);
}

void FactionSystem::changeStandingsForKill(Entity* killer, Entity* victim, float amount)
{
    if (!killer || !victim || (killer->getCovenant() && victim->getCovenant()))
        return;
    // An entity that is no creature yields -1 here, and the overload on indexes then does nothing.
    changeStandingsForKill(getCreatureFaction(killer), getCreatureFaction(victim), amount);
}

void FactionSystem::changeStandingsForKill(int killer, int victim, float amount)
{
    if (!getFaction(killer) || !getFaction(victim))
        return;
    // The killer's and the victim's own factions are in this loop too. Each faction reads and
    // writes only its own records, so the order of the loop does not affect the result.
    for (Faction* faction : factions_)
        faction->onKill(killer, victim, amount, minLikeReputation_);
}

// ---------------------------------------------------------------- world save

void FactionSystem::save(PackedData& stream) const
{
    stream.writeUInt(static_cast<uint32_t>(factions_.count()), 32);
    for (const Faction* faction : factions_) {
        stream.writeString(faction->getName());
        // The number of records is written before them, so they are counted first. This test and
        // the one in the writing loop must agree, or load would lose its place in the stream.
        int kept = 0;
        for (const ReputationData& record : faction->getReputations())
            if (getFaction(record.faction))
                ++kept;
        stream.writeUInt(static_cast<uint32_t>(kept), 32);
        for (const ReputationData& record : faction->getReputations()) {
            const Faction* other = getFaction(record.faction);
            if (!other)
                continue;
            // Names are stored because indexes depend on the order in which the database creates
            // the factions.
            stream.writeString(other->getName());
            stream.writeFloat(record.reputation);
            stream.writeBool(record.atWar);
        }
    }
}

// Works in two passes: the first reads the whole record into a local list, the second applies it.
// The fields must be read exactly as save writes them.
bool FactionSystem::load(PackedData& stream)
{
    // The smallest stored faction (a name and its record count) and record
    // (a name, the standing, the war flag); a float is as short as an int.
    constexpr int kFactionBits = PackedData::kMinStringBits + PackedData::kMinIntBits;
    constexpr int kFactionBytes = PackedData::kMinStringBytes + PackedData::kMinIntBytes;
    constexpr int kRecordBits = PackedData::kMinStringBits + PackedData::kMinIntBits + PackedData::kMinBoolBits;
    constexpr int kRecordBytes = PackedData::kMinStringBytes + PackedData::kMinIntBytes + PackedData::kMinBoolBytes;

    // Everything is read before anything changes, so damaged data leaves the
    // standings as the database made them.
    struct Stored {
        Faction* faction;
        int other;
        float reputation;
        bool atWar;
    };
    Array<Stored> stored;
    const int count = stream.readInt(32);
    if (!stream.checkReadCount(count, kFactionBits, kFactionBytes))
        return false;
    for (int i = 0; i < count && !stream.isBad(); ++i) {
        // An unknown name gives null, but its records are still read below so that the stream
        // reaches the next faction.
        Faction* faction = findFaction(stream.readString());
        const int records = stream.readInt(32);
        if (!stream.checkReadCount(records, kRecordBits, kRecordBytes))
            return false;
        for (int r = 0; r < records && !stream.isBad(); ++r) {
            const int other = getFactionIndex(stream.readString());
            const float reputation = stream.readFloat();
            const bool atWar = stream.readBool();
            if (faction && other != -1)
                stored.push_back({faction, other, reputation, atWar});
        }
    }
    // The last read may have failed after the loops' own checks, so the stream is tested once more
    // before anything is applied.
    if (stream.isBad())
        return false;
    // No faction is made or deleted between the passes, so the stored pointers still hold.
    // Reputations return unclamped: a standing that kills pushed to 104 comes back as 104.
    for (const Stored& s : stored) {
        s.faction->setReputation(s.other, s.reputation);
        // A stored peace clears nothing.
        if (s.atWar)
            s.faction->declareWar(s.other);
    }
    return true;
}
