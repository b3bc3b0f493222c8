// The local player's own covenant as the client holds it: its recruits, fun
// statistics, lifestone and alarms from the covenant section of each state
// message, the power history of every covenant for the history graphs, the
// offers other covenants make to it, and the warnings when it is attacked.
#pragma once

#include <memory>
#include <vector>

#include "client/InventoryClient.h"
#include "client/RecruitClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/resources/Resource.h"
#include "game/actors/CovenantTrade.h"
#include "game/defs/CovenantBase.h"

class CovenantClient;
class EntityBase;
class PackedData;

// One covenant's values at one game minute.
struct CovenantHistorySnapshot {
    int32_t power[5] = {};
    int32_t influence[CovenantBase::kInfluenceComponentCount] = {};
};

struct WorldHistorySnapshot {
    Array<CovenantHistorySnapshot> covenants;
};

// The covenant section of a state message, decoded and not yet applied.
struct CovenantSection {
    static constexpr int kFunStatCount = 4;

    String name;
    Position home;
    int index = -1;
    std::unique_ptr<InventoryClient> inventory;
    int recruitCount = 0;
    std::vector<std::pair<int, std::unique_ptr<RecruitClient>>> recruits;
    int funStats[kFunStatCount] = {};
    int maxNpcs = 0;
    int maxLifestone = 0;
    int money = 0;
    bool eliminated = false;
    bool underRaid = false;
    bool alarmActive = false;
    bool isRaiding = false;
    int raidTarget = -1;
    int health = 0;
    int maxHealth = 0;
    std::unique_ptr<RecruitClient> potentialRecruit;
};

class PlayerCovenantClient : public CovenantBase {
public:
    static constexpr int kFunStatCount = CovenantSection::kFunStatCount;
    static constexpr int kPowerCount = 5;
    // Game minutes of history kept: a later clock overwrites the last one.
    static constexpr int kMaxHistoryMinutes = 10000;
    static constexpr float kAlarmSeconds = 5.0f;
    // A character file naming more recruits than this is damaged.
    static constexpr int kMaxSavedRecruits = 64;
    enum Sound {
        kSoundAlarm,
        kSoundTownAttack,
        kSoundTreatyRequest,
        kSoundDeclaredWar,
        kSoundStartedRaid,
        kSoundCount
    };

    PlayerCovenantClient();
    ~PlayerCovenantClient() override;

    void reset();

    // The section as PlayerCovenant::writePackedData writes it, into out;
    // false (the stream bad) for a count or a slot the covenant cannot hold.
    static bool decode(PackedData& stream, CovenantSection& out);
    // Takes a decoded section: recruits sent again keep their objects, the
    // ones left out go.
    void apply(CovenantSection& section);
    // decode, then apply when whole.
    bool readPackedData(PackedData& stream);
    // The covenant's part of the state it sends: nothing.
    void writePackedData(PackedData&) {}
    bool playerControlled() const override { return true; }

    void update(float dt);

    // ----- History -----
    void recordHistory();
    // The snapshot of the time's whole minute, the missing ones before it made first.
    WorldHistorySnapshot* getHistorySnapshot(const Time& time);
    int getNumHistorySnapshots() const { return static_cast<int>(history_.size()); }
    WorldHistorySnapshot* getHistorySnapshotAt(int i) const;
    Time getHistoryEndTime() const;
    int getPowerMin(int kind) const { return kind >= 0 && kind < kPowerCount ? powerMin_[kind] : 0; }
    int getPowerMax(int kind) const { return kind >= 0 && kind < kPowerCount ? powerMax_[kind] : 0; }
    int getInfluenceMin(int component) const { return validComponent(component) ? influenceMin_[component] : 0; }
    int getInfluenceMax(int component) const { return validComponent(component) ? influenceMax_[component] : 0; }

    // ----- Recruits -----
    RecruitClient* getRecruit(int slot) const;
    int getNumRecruitSlots() const { return recruits_.count(); }
    int getRecruitCount() const { return recruitCount_; }
    // -1 for none and for null.
    int findRecruitSlot(const EntityBase* entity) const;
    bool isPotentialRecruit(const EntityBase* entity) const;
    const RecruitClient& getPotentialRecruit() const { return *potentialRecruit_; }
    // The game client's covenant of this one's own index.
    CovenantClient* getMirror() const;
    bool hasAllyUnderRaid();
    void getRecruitInfos(Array<Info>& out) const;

    // ----- Offers, by covenant index; an index outside the game's covenants does nothing -----
    void setOffer(int covenant, const TradeOffer& offer);
    // An empty offer outside the covenants.
    const TradeOffer& getOffer(int covenant);
    void removeOffer(int covenant);
    void ignoreOffer(int covenant);
    bool isOfferIgnored(int covenant) const;
    void clearIgnoredOffers() { ignoredOffers_.clear(); }
    int findFirstOffer();
    bool hasOffer() { return findFirstOffer() != -1; }

    // ----- Join, the character file and the shared stash -----
    void writeJoinData(PackedData& stream);
    // The covenant's part of the character file.
    void writeSaveData(PackedData& stream);
    // The covenant's part of a character file read aside, for takeSaveData.
    struct SaveData {
        int version = 0;
        std::vector<std::unique_ptr<RecruitClient>> recruits;
        int health = 0, maxHealth = 0, money = 0;
        String name;
        int values[2] = {-1, -1};
        Stats fun, stats;
    };
    // A file of that version; false (nothing changed) when it does not read whole.
    bool readSaveData(int version, PackedData& stream);
    // readSaveData in two steps: the part read into out (false when it does not
    // read whole), then what was read taken by the covenant.
    static bool readSaveData(int version, PackedData& stream, SaveData& out);
    void takeSaveData(SaveData& data);
    // "Chars/global.sav": false, the inventory untouched, when it does not read whole.
    bool loadGlobalSave();
    // The shared stash's bytes as they are on disk; false when there is no
    // such file (exists then false) or it cannot be read.
    static bool readGlobalSaveFile(std::vector<char>& bytes, bool& exists);
    // The file's bytes: a save version, then the inventory in file form.
    bool readGlobalSave(const std::vector<char>& bytes);
    bool hasSharedStash() const { return hasSharedStash_; }
    bool isLoadedFromFile() const { return loadedFromFile_; }
    void setLoadedFromFile(bool loaded) { loadedFromFile_ = loaded; }

    // ----- What the server sent and the game client's news -----
    const Stats& getFunTotals() const { return funTotals_; }
    const Stats& getFunStats() const { return funStats_; }
    bool isUnderRaid() const { return underRaid_; }
    bool isAlarmActive() const { return alarmActive_; }
    bool isRaiding() const { return isRaiding_; }
    float getLastLifestoneRatio() const { return lastLifestoneRatio_; }
    int lastInfluenceLeader = -1;
    int lastPowerLeader = -1;
    int getSoundsPlayed(Sound sound) const { return soundsPlayed_[sound]; }

private:
    static bool validComponent(int c) { return c >= 0 && c < kInfluenceComponentCount; }
    void playSound(Sound sound);
    // The offers sized to the game's covenants; false for an index outside them.
    bool offerSlot(int covenant);

    Stats funTotals_;
    Stats funStats_;
    bool hasSharedStash_ = false;
    bool loadedFromFile_ = false;
    Array<RecruitClient*> recruits_;
    int recruitCount_ = 0;
    std::unique_ptr<RecruitClient> potentialRecruit_;
    std::vector<std::unique_ptr<WorldHistorySnapshot>> history_;
    int32_t powerMin_[kPowerCount] = {};
    int32_t powerMax_[kPowerCount] = {};
    int32_t influenceMin_[kInfluenceComponentCount] = {};
    int32_t influenceMax_[kInfluenceComponentCount] = {};
    Time nextSnapshotTime_;
    Array<TradeOffer> offers_;
    Array<bool> ignoredOffers_;
    bool underRaid_ = false;
    bool alarmActive_ = false;
    bool isRaiding_ = false;
    Timer alarmTimer_;
    Timer townAttackTimer_;
    ResourceHandle sounds_[kSoundCount];
    int soundsPlayed_[kSoundCount] = {};
    float lastLifestoneRatio_ = 1.0f;
    int fileValues_[2] = {-1, -1};
};
