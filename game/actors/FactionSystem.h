// Factions and their standings towards each other. Every creature may belong to
// a faction (the player characters, each kind of monster, the town's folk); a
// faction holds a reputation from 0 to 100 towards the others and may be at war
// with some. From these the system answers what a creature feels towards an
// entity, from hate (0) to love (4). Kills shift the standings, quests read and
// change them, and the world save keeps them.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "game/actors/GameSystem.h"

class DatabaseEntry;
class MonsterType;
class PackedData;
class Sentient;

enum FactionAttitude : int32_t {
    kFactionAttitudeHate = 0,
    kFactionAttitudeDislike = 1,
    kFactionAttitudeNeutral = 2,
    kFactionAttitudeLike = 3,
    kFactionAttitudeLove = 4,
};

// One faction's standing towards one other.
struct ReputationData {
    int faction = -1;
    // Not limited by the record itself: kills may push it past 0 or 100.
    float reputation = 50.0f;
    bool atWar = false;
};

class Faction {
public:
    static constexpr float kOwnReputation = 100.0f;
    static constexpr float kNewRecordReputation = 50.0f;

    Faction(const String& name, int index) : name_(name), index_(index) {}

    const String& getName() const { return name_; }
    int getIndex() const { return index_; }
    bool getCanGoToWar() const { return canGoToWar_; }
    void setCanGoToWar(bool can) { canGoToWar_ = can; }
    float getDefaultReputation() const { return defaultReputation_; }
    void setDefaultReputation(float value) { defaultReputation_ = value; }
    const Array<ReputationData>& getReputations() const { return reputations_; }

    // Null when there is no record towards the faction.
    const ReputationData* findReputation(int index) const;
    // The record's value, else 100 towards itself, else the default.
    float getReputation(int index) const;
    // A missing record is made first (50, not at war).
    void setReputation(int index, float value);
    // Without any limit.
    void changeReputation(int index, float delta);
    // A missing record is made first.
    void declareWar(int index);
    // Only an existing record changes.
    void makePeace(int index);
    bool isAtWar(int index) const;
    // This faction's reaction to a member of killer's faction killing one of
    // victim's: the victim's own faction holds the whole amount against the
    // killer's; another that likes the victim's faction (from minLike on) better
    // than the killer's holds a part, in proportion to that liking.
    void onKill(int killer, int victim, float amount, float minLike);

private:
    ReputationData* findRecord(int index);
    ReputationData& getOrCreateRecord(int index);

    String name_;
    int index_ = -1;
    // At most one per other faction, in the order they were made.
    Array<ReputationData> reputations_;
    bool canGoToWar_ = true;
    float defaultReputation_ = 50.0f;
};

class FactionSystem : public GameSystem {
public:
    // The settings without a "FactionSystem" entry: the usual thresholds, no
    // change per kill and no player or NPC faction.
    static constexpr float kFallbackMaxHate = 20.0f;
    static constexpr float kFallbackMaxDislike = 40.0f;
    static constexpr float kFallbackMinLike = 60.0f;
    static constexpr float kFallbackMinLove = 80.0f;

    // Nothing when one exists.
    static void create();
    static void destroy();

    // Joins the registry, reads the settings and builds the factions.
    FactionSystem();
    ~FactionSystem() override;

    // Every faction is dropped and built again from the database, so the
    // factions it defines keep their indexes; a new world calls it.
    void reset();
    // The "FactionSystem" entry; read once, at construction.
    void loadSettings();
    // Every entry of type Faction in database order, then the player and NPC
    // factions by name.
    void loadFactions();

    // What the source feels towards the other. A covenant member likes the
    // player's and the NPCs' creatures and otherwise feels as the player
    // faction does; everyone else as its own faction does towards the other's
    // (an entity that is no creature has none). Neutral when either is missing
    // or has no faction.
    int getAttitude(const Sentient* source, const Entity* other) const;
    // Between factions: a faction at war is hated, else the source's standing
    // towards the other falls between the thresholds. Neutral when either is -1
    // or the source's faction does not exist.
    int getFactionAttitude(int sourceFaction, int otherFaction) const;
    // The attitude a standing gives.
    int getAttitudeForReputation(float reputation) const;

    int getNumFactions() const { return factions_.count(); }
    // Names compare exactly, case included; -1 when none.
    int getFactionIndex(const String& name) const;
    Faction* findFaction(const String& name) const;
    // Null outside the list.
    Faction* getFaction(int index) const;
    // A faction of a new name is appended with the next index.
    Faction* getOrCreateFaction(const String& name);
    int getOrCreateFactionIndex(const String& name);

    // a's standing towards b; 50 when either is -1 or a does not exist.
    float getReputation(int a, int b) const;
    // Between the factions of two monster kinds; 50 when either is null.
    float getReputationBetween(const MonsterType* a, const MonsterType* b) const;
    // Nothing unless both name a faction.
    void setReputation(int a, int b, float value);
    // The result is held to 0..100.
    void adjustReputation(int a, int b, float delta);
    bool isAtWar(int a, int b) const;
    bool canGoToWar(int a, int b) const;
    // Both ways; nothing unless both name a faction.
    void declareWar(int a, int b);
    void makePeace(int a, int b);

    // An ordinary kill (flag 0) changes the standings by the change per kill.
    void onKill(Entity* killer, Entity* victim, int flag) override;
    // Between the factions of two creatures; nothing when both are covenant members.
    void changeStandingsForKill(Entity* killer, Entity* victim, float amount);
    // Every faction reacts to a member of faction killer killing one of faction
    // victim (Faction::onKill); nothing unless both name a faction.
    void changeStandingsForKill(int killer, int victim, float amount);

    // The faction record of the world save: every faction's name and records,
    // each record naming its faction.
    void save(PackedData& stream) const;
    // Over a fresh reset: the stored standings of the factions that exist,
    // towards factions that exist; the rest is read and dropped, and no faction
    // is made. Damaged data marks the stream bad and changes nothing.
    bool load(PackedData& stream);

    float getChangePerKill() const { return changePerKill_; }
    float getMaxHateReputation() const { return maxHateReputation_; }
    float getMaxDislikeReputation() const { return maxDislikeReputation_; }
    float getMinLikeReputation() const { return minLikeReputation_; }
    float getMinLoveReputation() const { return minLoveReputation_; }
    const String& getPlayerFactionName() const { return playerFactionName_; }
    const String& getNpcFactionName() const { return npcFactionName_; }
    // -1 when the database defines no such faction.
    int getPlayerFaction() const { return playerFaction_; }
    int getNpcFaction() const { return npcFaction_; }

private:
    void loadFaction(const DatabaseEntry& entry);

    Array<Faction*> factions_;
    float changePerKill_ = 0.0f;
    float maxHateReputation_ = kFallbackMaxHate;
    float maxDislikeReputation_ = kFallbackMaxDislike;
    float minLikeReputation_ = kFallbackMinLike;
    float minLoveReputation_ = kFallbackMinLove;
    String playerFactionName_;
    int playerFaction_ = -1;
    String npcFactionName_;
    int npcFaction_ = -1;
};

extern FactionSystem* gFactionSystem;
