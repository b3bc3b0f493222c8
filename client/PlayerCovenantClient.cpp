/*
 * Keeps the client's state of the player's own covenant, fed by server sections, by save files and
 * by the per-frame update. Server and save data are parsed into a separate object first and taken
 * over only when the whole read succeeds, so bad input leaves the members unchanged. Recruits sit
 * in a fixed row of slots that owns them through raw pointers, and an empty slot is null. Loading
 * a save or the shared stash sets a flag, and writeJoinData later uses these flags to choose what
 * to send.
 */
#include "client/PlayerCovenantClient.h"

#include <algorithm>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "sound/SoundSystem.h"

namespace {

// The order must match the Sound values: the constructor loads name s into sounds_[s], and
// playSound indexes sounds_ by Sound.
constexpr const char* kSoundNames[PlayerCovenantClient::kSoundCount] = {
    "Sounds/alarm.ogg", "Sounds/town_being_attacked.ogg", "Sounds/treatyRequest.ogg", "Sounds/declaredWar.ogg",
    "Sounds/startedRaid.ogg"};

// The stash file is an inventory, nothing larger.
constexpr size_t kMaxGlobalSaveBytes = 16u << 20;

// Sizes the slot row and bounds the slots a section may name. Missing definitions or a negative
// setting give 0.
int maxRecruits() { return gGameDefinitions ? std::max(0, gGameDefinitions->getMaxRecruits()) : 0; }

// Minutes since the start: 1 day, 2 hours and 3 minutes give (24 + 2) * 60 + 3 = 1563.
int minuteOf(const Time& t) { return (t.days * 24 + t.hours) * 60 + t.minutes; }

// The lowest threshold the ratio fell across since the previous frame.
const char* lifestoneWarning(float previous, float ratio)
{
    // Must stay in rising order, since the first threshold above the ratio decides.
    static const struct {
        float threshold;
        const char* text;
    } kSteps[] = {{0.1f, "$$LifestoneAlmostDestroyed$$"},
                  {0.25f, "$$LifestoneInDanger$$"},
                  {0.5f, "$$LifestoneIsThreatened$$"},
                  {0.75f, "$$LifestoneIsDamaged$$"}};
    // A fall from 0.8 to 0.2 stops at 0.25 and gives that one text, skipping the milder ones. A
    // further fall to 0.15 stops at 0.25 again, but the previous ratio was already below it, so
    // nothing is shown.
    for (const auto& step : kSteps)
        if (ratio < step.threshold)
            return previous >= step.threshold ? step.text : nullptr;
    return nullptr;
}

} // namespace

// The slot row is sized here and not again, so the game definitions must be loaded before this
// object is made; otherwise it has no slots. potentialRecruit_ is created once and stays non-null,
// which lets other methods use it without a check.
PlayerCovenantClient::PlayerCovenantClient() : potentialRecruit_(std::make_unique<RecruitClient>())
{
    setInventory(new InventoryClient);
    recruits_.assign(static_cast<size_t>(maxRecruits()), nullptr);
    funTotals_.resize(kFunStatCount);
    funStats_.resize(kFunStatCount);
    for (int s = 0; s < kSoundCount && gResourceSystem; ++s)
        gResourceSystem->request(kSoundNames[s], sounds_[s]);
    alarmTimer_.setRegistered();
    townAttackTimer_.setRegistered();
    reset();
}

// reset does not free the recruits, so they are deleted here.
PlayerCovenantClient::~PlayerCovenantClient()
{
    reset();
    for (RecruitClient* recruit : recruits_)
        delete recruit;
}

// Clears what belongs to one game. Recruits, fun totals and the two loaded flags are kept.
void PlayerCovenantClient::reset()
{
    std::fill(std::begin(powerMin_), std::end(powerMin_), 0);
    std::fill(std::begin(powerMax_), std::end(powerMax_), 0);
    std::fill(std::begin(influenceMin_), std::end(influenceMin_), 0);
    std::fill(std::begin(influenceMax_), std::end(influenceMax_), 0);
    history_.clear();
    nextSnapshotTime_ = Time();
    underRaid_ = alarmActive_ = isRaiding_ = false;
    // Counts as full health, so a lifestone already at 0.4 warns on the first update.
    lastLifestoneRatio_ = 1.0f;
    fileValues_[0] = fileValues_[1] = -1;
    for (TradeOffer& offer : offers_)
        offer.items.clear();
}

// ---------------------------------------------------------------- the section

bool PlayerCovenantClient::decode(PackedData& s, CovenantSection& out)
{
    // The reads follow the order of the packed section; moving one shifts all that come after it.
    out.name = s.readString();
    out.home = readPackedPosition(s);
    out.index = s.readInt(32);
    out.inventory = std::make_unique<InventoryClient>();
    out.inventory->read(s, true, false, 0);
    out.recruitCount = s.readInt(32);
    const int slots = maxRecruits();
    // Checked before the loop, so a damaged count can't drive it.
    if (s.isBad() || out.recruitCount < 0 || out.recruitCount > slots) {
        s.markBad("covenant recruit count");
        return false;
    }
    out.recruits.clear();
    for (int i = 0; i < out.recruitCount; ++i) {
        const int slot = s.readInt(32);
        // The slot is later an index into recruits_. A slot named twice is accepted, and apply
        // then merges the second recruit into the first.
        if (s.isBad() || slot < 0 || slot >= slots) {
            s.markBad("covenant recruit slot");
            return false;
        }
        auto recruit = std::make_unique<RecruitClient>();
        if (!recruit->readPackedData(s))
            return false;
        out.recruits.emplace_back(slot, std::move(recruit));
    }
    for (int& value : out.funStats)
        value = s.readInt(32);
    out.maxNpcs = s.readInt(32);
    out.maxLifestone = s.readInt(32);
    out.money = s.readInt(32);
    out.eliminated = s.readBool();
    out.underRaid = s.readBool();
    out.alarmActive = s.readBool();
    out.isRaiding = s.readBool();
    out.raidTarget = s.readInt(32);
    out.health = s.readInt(32);
    out.maxHealth = s.readInt(32);
    out.potentialRecruit.reset();
    // The potential recruit is optional and follows a bool. Without it the pointer stays null,
    // which apply takes to mean none.
    if (s.readBool()) {
        out.potentialRecruit = std::make_unique<RecruitClient>();
        if (!out.potentialRecruit->readPackedData(s))
            return false;
    }
    // The plain values above are not checked one by one; a failure in any of them shows here.
    return !s.isBad();
}

// Takes over a fully decoded section and empties it on the way, since the inventory and newly seen
// recruits are released from it.
void PlayerCovenantClient::apply(CovenantSection& section)
{
    setName(section.name);
    setPosition(section.home);
    setOwnIndex(section.index);
    setInventory(section.inventory.release());
    // Must run before recruitCount_ is updated, because it compares the old count with the new
    // one. A change to 0 shows no topic.
    if (section.recruitCount > 0 && section.recruitCount != recruitCount_ && gGameClient &&
        gGameClient->getAppServices().showHelpTopic)
        gGameClient->getAppServices().showHelpTopic("YourRecruits");
    recruitCount_ = section.recruitCount;
    // Marks the slots the section names; the others are emptied further down.
    Array<bool> current;
    current.assign(static_cast<size_t>(recruits_.count()), false);
    for (auto& [slot, recruit] : section.recruits) {
        if (slot < 0 || slot >= recruits_.count())
            continue;
        RecruitClient*& held = recruits_[static_cast<size_t>(slot)];
        // A recruit already in the slot is updated in place, so a pointer obtained from getRecruit
        // still refers to the same object. Only an empty slot takes the decoded object itself.
        if (held)
            held->takeFrom(*recruit);
        else
            held = recruit.release();
        current[static_cast<size_t>(slot)] = true;
    }
    for (int slot = 0; slot < recruits_.count(); ++slot)
        if (!current[static_cast<size_t>(slot)]) {
            // The section lists all the recruits held, so an unnamed slot has lost its recruit.
            // Pointers to that recruit end here.
            delete recruits_[static_cast<size_t>(slot)];
            recruits_[static_cast<size_t>(slot)] = nullptr;
        }
    for (int f = 0; f < kFunStatCount; ++f)
        if (section.funStats[f] != funStats_.get(f)) {
            // The section carries running values, so only the change goes into the totals: 5 held
            // and 8 received add 3. Adding the full value would count the earlier part again with
            // each section.
            funTotals_.add(f, section.funStats[f] - funStats_.get(f));
            funStats_.set(f, section.funStats[f]);
        }
    getStats().set(kCovenantStatMaxNPCs, section.maxNpcs);
    getStats().set(kCovenantStatMaxLifeStone, section.maxLifestone);
    getStats().set(kCovenantStatMoney, section.money);
    setEliminated(section.eliminated);
    underRaid_ = section.underRaid;
    alarmActive_ = section.alarmActive;
    isRaiding_ = section.isRaiding;
    setRaidingCovenant(section.raidTarget);
    setHealth(section.health);
    setMaxHealth(section.maxHealth);
    if (section.potentialRecruit)
        potentialRecruit_->takeFrom(*section.potentialRecruit);
    else
        potentialRecruit_->setEntityNumber(-1);
}

// A section that fails to decode changes nothing here, though part of the stream has been read.
bool PlayerCovenantClient::readPackedData(PackedData& s)
{
    CovenantSection section;
    if (!decode(s, section))
        return false;
    apply(section);
    return true;
}

// ---------------------------------------------------------------- the frame

void PlayerCovenantClient::playSound(Sound sound)
{
    // Counted even when there is no sound system to play it.
    ++soundsPlayed_[sound];
    if (gSoundSystem)
        gSoundSystem->playSound(sounds_[sound], gGameClient ? gGameClient->getLocalEntityNumber() : -1, 0, false,
                                Position3());
}

void PlayerCovenantClient::update(float dt)
{
    alarmTimer_.update(dt);
    townAttackTimer_.update(dt);
    const int count = gGameClient ? gGameClient->getCovenantCount() : 0;
    for (int i = 0; i < count; ++i)
        if (CovenantClient* other = gGameClient->getCovenant(i, false)) {
            // The other covenant's treaty towards this one is copied into this covenant's own
            // entry for it, and only when the two differ.
            const CovenantTreaty treaty = other->getTreaty(getOwnIndex());
            if (treaty != getTreaty(i))
                setTreaty(i, treaty);
        }
    // Sounds at once when the danger starts, then again each time the timer runs out while it
    // lasts. The town alarm below has its own timer, so neither holds back the other.
    if ((underRaid_ || alarmActive_) && (!alarmTimer_.isActive() || alarmTimer_.isExpired())) {
        playSound(kSoundAlarm);
        alarmTimer_.start(kAlarmSeconds);
    }
    if (gGameClient && gGameClient->hasActiveTownThreat(true, true) &&
        (!townAttackTimer_.isActive() || townAttackTimer_.isExpired())) {
        playSound(kSoundTownAttack);
        townAttackTimer_.start(kAlarmSeconds);
    }
    // A maximum below 1 counts as full health, which avoids a division by zero and a false warning
    // before any health has arrived.
    const float ratio =
        getMaxHealth() < 1 ? 1.0f : static_cast<float>(getHealth()) / static_cast<float>(getMaxHealth());
    if (const char* warning = lifestoneWarning(lastLifestoneRatio_, ratio); warning && gGraphicsSystem)
        gGraphicsSystem->addTextMessage(warning, 320.0f, 240.0f, 5.0f, 5, 1, false);
    // Stored after the warning, which needs the ratio of the previous frame.
    lastLifestoneRatio_ = ratio;
}

// ---------------------------------------------------------------- history

WorldHistorySnapshot* PlayerCovenantClient::getHistorySnapshot(const Time& time)
{
    // The minute is also the index into history_. The clamp keeps a negative or very late time
    // inside the history and bounds how far it can grow.
    const int minute = std::clamp(minuteOf(time), 0, kMaxHistoryMinutes - 1);
    const int covenants = gGameClient ? gGameClient->getCovenantCount() : 0;
    // Fills each skipped minute so that index and minute stay equal: with 3 snapshots and minute
    // 5, entries 3, 4 and 5 are added.
    while (static_cast<int>(history_.size()) <= minute) {
        auto snapshot = std::make_unique<WorldHistorySnapshot>();
        snapshot->covenants.assign(static_cast<size_t>(covenants), CovenantHistorySnapshot());
        history_.push_back(std::move(snapshot));
    }
    return history_[static_cast<size_t>(minute)].get();
}

WorldHistorySnapshot* PlayerCovenantClient::getHistorySnapshotAt(int i) const
{
    // An index out of range gives null. The history keeps ownership of what is returned.
    return i >= 0 && i < getNumHistorySnapshots() ? history_[static_cast<size_t>(i)].get() : nullptr;
}

Time PlayerCovenantClient::getHistoryEndTime() const
{
    Time end;
    // One snapshot stands for one minute, so their number is the end time in minutes.
    end.minutes = getNumHistorySnapshots();
    end.normalise();
    return end;
}

void PlayerCovenantClient::recordHistory()
{
    if (!gGameClient || !gGameClient->isGameStarted())
        return;
    // A second call within the same minute gets the same snapshot and overwrites its values.
    WorldHistorySnapshot* snapshot = getHistorySnapshot(gGameClient->getGameTime());
    const int count = gGameClient->getCovenantCount();
    // The snapshot may date from a time with fewer covenants, and the loop below writes one record
    // for each of the current ones.
    if (snapshot->covenants.count() < count)
        snapshot->covenants.resize(static_cast<size_t>(count));
    // Both limits start at 0 in reset, so the range always includes 0: values 3 and then -2 give
    // -2 to 3. As low never exceeds high, one value can't move both.
    auto track = [](int32_t value, int32_t& low, int32_t& high) {
        if (value < low)
            low = value;
        else if (value > high)
            high = value;
    };
    for (int c = 0; c < count; ++c) {
        CovenantHistorySnapshot& record = snapshot->covenants[static_cast<size_t>(c)];
        const CovenantClient* covenant = gGameClient->getCovenant(c, false);
        for (int p = 0; p < kPowerCount; ++p) {
            // A covenant that isn't there is recorded as 0, so the record still has a value for
            // each index.
            record.power[p] = covenant ? covenant->getPower(p) : 0;
            track(record.power[p], powerMin_[p], powerMax_[p]);
        }
        for (int i = 0; i < kInfluenceComponentCount; ++i) {
            record.influence[i] = covenant ? covenant->getInfluenceComponent(i) : 0;
            track(record.influence[i], influenceMin_[i], influenceMax_[i]);
        }
    }
    // Recording minute 4 leaves 5 snapshots, so the next time is minute 5.
    nextSnapshotTime_ = getHistoryEndTime();
}

// ---------------------------------------------------------------- recruits

RecruitClient* PlayerCovenantClient::getRecruit(int slot) const
{
    // Null means either a slot out of range or an empty one. The covenant still owns the recruit.
    return slot >= 0 && slot < recruits_.count() ? recruits_[static_cast<size_t>(slot)] : nullptr;
}

int PlayerCovenantClient::findRecruitSlot(const EntityBase* entity) const
{
    if (!entity)
        return -1;
    // Matches by entity number and not by pointer, so the entity may be a different object from
    // the RecruitClient held here.
    for (int slot = 0; slot < recruits_.count(); ++slot)
        if (const RecruitClient* recruit = recruits_[static_cast<size_t>(slot)];
            recruit && recruit->getEntityNumber() == entity->getEntityNumber())
            return slot;
    return -1;
}

bool PlayerCovenantClient::isPotentialRecruit(const EntityBase* entity) const
{
    // The check for 0 or more keeps an entity numbered -1 from matching an absent candidate.
    return entity && potentialRecruit_->getEntityNumber() >= 0 &&
           potentialRecruit_->getEntityNumber() == entity->getEntityNumber();
}

CovenantClient* PlayerCovenantClient::getMirror() const
{
    // The entry in the game client's covenant list that has this covenant's own index; null when
    // there is none.
    return gGameClient ? gGameClient->getCovenant(getOwnIndex(), false) : nullptr;
}

bool PlayerCovenantClient::hasAllyUnderRaid()
{
    const int count = gGameClient ? gGameClient->getCovenantCount() : 0;
    for (int i = 0; i < count; ++i)
        if (CovenantClient* other = gGameClient->getCovenant(i, false); other && isAllied(i) && other->isUnderRaid())
            return true;
    return false;
}

void PlayerCovenantClient::getRecruitInfos(Array<Info>& out) const
{
    // Empty slots are skipped, so an entry's place in the list is not its slot. With slots 0 and 2
    // filled, the values are "0" and "2".
    for (int slot = 0; slot < recruits_.count(); ++slot)
        if (const RecruitClient* recruit = recruits_[static_cast<size_t>(slot)]) {
            Info info;
            info.label = recruit->getName();
            info.value = String::format("%d", slot);
            info.flag = true;
            out.push_back(info);
        }
}

// ---------------------------------------------------------------- offers

bool PlayerCovenantClient::offerSlot(int covenant)
{
    // Fits offers_ to the current number of covenants before each use, then tells whether the
    // index is valid. Without a game client the count is 0 and no index is.
    const int count = gGameClient ? gGameClient->getCovenantCount() : 0;
    offers_.resize(static_cast<size_t>(count));
    return covenant >= 0 && covenant < count;
}

void PlayerCovenantClient::setOffer(int covenant, const TradeOffer& offer)
{
    if (!offerSlot(covenant))
        return;
    offers_[static_cast<size_t>(covenant)] = offer;
    // An empty offer replaces the old one silently; only one with content plays the sound.
    if (!offer.isEmpty())
        playSound(kSoundTreatyRequest);
}

const TradeOffer& PlayerCovenantClient::getOffer(int covenant)
{
    // Returned for an invalid index, so the caller always gets a reference. A reference into
    // offers_ should not be kept, since a later call may resize the array.
    static const TradeOffer kNone;
    return offerSlot(covenant) ? offers_[static_cast<size_t>(covenant)] : kNone;
}

void PlayerCovenantClient::removeOffer(int covenant)
{
    if (offerSlot(covenant))
        offers_[static_cast<size_t>(covenant)].items.clear();
}

void PlayerCovenantClient::ignoreOffer(int covenant)
{
    if (!offerSlot(covenant))
        return;
    // Grows only as far as the covenant being ignored; isOfferIgnored treats an index past the end
    // as not ignored.
    if (ignoredOffers_.count() <= covenant)
        ignoredOffers_.resize(static_cast<size_t>(covenant) + 1, false);
    ignoredOffers_[static_cast<size_t>(covenant)] = true;
}

bool PlayerCovenantClient::isOfferIgnored(int covenant) const
{
    return covenant >= 0 && covenant < ignoredOffers_.count() && ignoredOffers_[static_cast<size_t>(covenant)];
}

int PlayerCovenantClient::findFirstOffer()
{
    // Index -1 is never valid; the call is made only to fit offers_ to the current covenant count.
    offerSlot(-1);
    for (int c = 0; c < offers_.count(); ++c)
        if (!isOfferIgnored(c) && !offers_[static_cast<size_t>(c)].isEmpty())
            return c;
    return -1;
}

// ---------------------------------------------------------------- join and stash

void PlayerCovenantClient::writeJoinData(PackedData& s)
{
    s.writeString(getName());
    // Each optional part follows a bool, so the reader knows whether it is there. The stash is
    // sent only after loadGlobalSave has set hasSharedStash_.
    s.writeBool(hasSharedStash_);
    if (hasSharedStash_)
        getInventory()->write(s, false);
    s.writeBool(loadedFromFile_);
    if (!loadedFromFile_)
        return;
    // Counted first because empty slots are left out, and the reader needs the number before the
    // recruits.
    int held = 0;
    for (const RecruitClient* recruit : recruits_)
        held += recruit ? 1 : 0;
    s.writeInt(held, 32);
    for (int slot = 0; slot < recruits_.count(); ++slot)
        if (RecruitClient* recruit = recruits_[static_cast<size_t>(slot)]) {
            // The slot goes with the recruit, so gaps between recruits survive the transfer.
            s.writeInt(slot, 32);
            recruit->writeJoinData(s);
        }
    getStats().write(s);
    s.writeInt(getHealth(), 32);
    s.writeInt(getMaxHealth(), 32);
}

// Must match what readSaveData reads for versions from 50 on, field by field. Unlike the join data
// it writes no slots, so recruits in slots 0 and 2 come back in 0 and 1.
void PlayerCovenantClient::writeSaveData(PackedData& s)
{
    int held = 0;
    for (const RecruitClient* recruit : recruits_)
        held += recruit ? 1 : 0;
    s.writeInt(held, 32);
    for (RecruitClient* recruit : recruits_)
        if (recruit)
            recruit->write(s);
    s.writeInt(getHealth(), 32);
    s.writeInt(getMaxHealth(), 32);
    s.writeInt(getMoney(), 32);
    s.writeString(getName());
    // These two values are only carried along: loading stores them, saving writes them back, and
    // reset sets them to -1.
    s.writeInt(fileValues_[0], 32);
    s.writeInt(fileValues_[1], 32);
    // The totals are saved, not the running values in funStats_.
    funTotals_.writeCounted(s);
    getStats().writeCounted(s);
}

bool PlayerCovenantClient::readSaveData(int version, PackedData& s)
{
    // Everything is read aside first: a file that fails leaves the covenant as it was.
    SaveData data;
    if (!readSaveData(version, s, data))
        return false;
    takeSaveData(data);
    return true;
}

// Fills only out, starting from a fresh SaveData, so fields an older version lacks keep their
// defaults.
bool PlayerCovenantClient::readSaveData(int version, PackedData& s, SaveData& out)
{
    out = SaveData();
    out.version = version;
    auto readRecruit = [&]() {
        auto recruit = std::make_unique<RecruitClient>();
        if (!recruit->read(version, s) || s.isBad())
            return false;
        out.recruits.push_back(std::move(recruit));
        return true;
    };
    // Versions 2 to 46 hold exactly five places, each with a bool that says whether a recruit
    // follows. Other versions hold a count and then that many recruits.
    if (version >= 2 && version <= 46) {
        for (int i = 0; i < 5; ++i)
            if (s.readBool() && !readRecruit())
                return false;
    } else {
        const int count = s.readInt(32);
        // The count comes from the file, so it is held to a fixed limit and to what the remaining
        // data could contain before anything is created.
        if (s.isBad() || count < 0 || count > kMaxSavedRecruits ||
            !s.checkReadCount(count, PackedData::kMinIntBits, PackedData::kMinIntBytes)) {
            s.markBad("covenant recruit count");
            return false;
        }
        for (int i = 0; i < count; ++i)
            if (!readRecruit())
                return false;
    }
    out.health = s.readInt(32);
    out.maxHealth = s.readInt(32);
    out.money = s.readInt(32);
    // Files before version 30 have no name field, so reading one would consume the data that
    // follows.
    out.name = version >= 30 ? s.readString() : String("Test");
    out.fun.resize(kFunStatCount);
    out.stats.resize(kCovenantStatCount);
    // The tail grew in steps: 19 to 29 have only the two values, 30 to 49 add both stat blocks
    // without counts, and from 50 on the blocks carry counts.
    if (version >= 19) {
        out.values[0] = s.readInt(32);
        out.values[1] = s.readInt(32);
        if (version >= 50) {
            out.fun.readCounted(s);
            out.stats.readCounted(s);
        } else if (version >= 30) {
            out.fun.read(s);
            out.stats.read(s);
        }
    }
    return !s.isBad();
}

// Call it only with data that was read in full, because it deletes the current recruits as it
// goes.
void PlayerCovenantClient::takeSaveData(SaveData& data)
{
    for (int slot = 0; slot < recruits_.count(); ++slot) {
        delete recruits_[static_cast<size_t>(slot)];
        // Recruits past the slots are read and dropped.
        recruits_[static_cast<size_t>(slot)] = static_cast<size_t>(slot) < data.recruits.size()
                                                   ? data.recruits[static_cast<size_t>(slot)].release()
                                                   : nullptr;
    }
    // The count is of occupied slots, as the server sends it.
    recruitCount_ = std::min(static_cast<int>(data.recruits.size()), recruits_.count());
    setHealth(data.health);
    setMaxHealth(data.maxHealth);
    setName(data.name);
    fileValues_[0] = data.values[0];
    fileValues_[1] = data.values[1];
    // Older files hold no stats, so the current ones stay instead of being replaced by empty ones.
    if (data.version >= 30) {
        funTotals_ = data.fun;
        getStats() = data.stats;
    }
    // After the stats are replaced, or their copy would overwrite the money field of the file.
    getStats().set(kCovenantStatMoney, data.money);
    // From now on writeJoinData also sends the recruits, stats and health.
    loadedFromFile_ = true;
    // Frees the recruits that found no slot.
    data.recruits.clear();
}

namespace {
const String kGlobalSavePath = "Chars/global.sav";
}

bool PlayerCovenantClient::readGlobalSaveFile(std::vector<char>& bytes, bool& exists)
{
    // exists is reported apart from the result, so the caller can tell a missing file from one
    // that could not be read.
    bytes.clear();
    exists = gFileSystem && gFileSystem->fileExists(kGlobalSavePath, kDirUser);
    return exists && gFileSystem->readFile(kGlobalSavePath, bytes, kDirUser);
}

bool PlayerCovenantClient::loadGlobalSave()
{
    std::vector<char> bytes;
    bool exists = false;
    const bool read = readGlobalSaveFile(bytes, exists);
    // Having no stash file is normal and gives no message; only a file that is there but fails is
    // reported.
    if (!exists)
        return false;
    if (!read || !readGlobalSave(bytes)) {
        reportError("Couldn't read the shared stash %s: it is damaged\n", kGlobalSavePath.c_str());
        return false;
    }
    return true;
}

bool PlayerCovenantClient::readGlobalSave(const std::vector<char>& bytes)
{
    // Checked before the bytes are copied; it also keeps the size within an int for the cast
    // below.
    if (bytes.size() > kMaxGlobalSaveBytes)
        return false;
    PackedData s;
    s.setQuiet(true);
    s.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end, so it goes back to the start before the version is
    // read.
    s.rewind();
    const int version = s.readInt(32);
    // A fresh inventory first: a file that fails half way leaves the stash as it was.
    auto stash = std::make_unique<InventoryClient>();
    // Without a readable version the inventory format is unknown, so nothing more is read.
    if (!s.isBad())
        stash->read(s, true, true, version);
    if (s.isBad())
        return false;
    // Ownership passes on only after the whole read succeeded. The flag then makes writeJoinData
    // include this inventory.
    setInventory(stash.release());
    hasSharedStash_ = true;
    return true;
}
