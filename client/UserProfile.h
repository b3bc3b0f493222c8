// The local user's record across characters and adventures, kept in
// "chars/<name>.usr" of the writable user folder: the difficulty, the names
// unlocked, a block of user-wide stats (the skill points earned with trophies
// and the skills bought with them), one record per official adventure won and
// the kills and deaths per monster archetype.
//
// The profile's identity is the name it was created or loaded under, reduced
// to a plain file name: it names every file the user's games write. The name
// stored inside the file is only shown.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Containers.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"

class DatabaseEntry;
class PackedData;
class SimpleData;
class SkillBase;

// One official adventure won: the lowest and highest stats of its winners and the classes that won it.
struct AdventureData {
    AdventureData();

    DatabaseEntry* entry = nullptr;
    Stats minStats;
    Stats maxStats;
    Stats minFunStats;
    Stats maxFunStats;
    Array<String> classes;
};

struct KillData {
    int32_t entryIndex = -1;
    int32_t count = 0;
};

struct DeathData {
    int32_t entryIndex = -1;
    int32_t count = 0;
};

class UserProfile {
public:
    // The version every save file of this build writes.
    static constexpr int kSaveVersion = 51;
    static constexpr int kStatCount = 114;
    static constexpr int kFunStatCount = 29;
    // The oldest files this build reads: older versions held no profile in this form.
    static constexpr int kOldestVersion = 1;
    // Far above any profile a user gathers; a larger file is damaged.
    static constexpr int kMaxFileBytes = 16 << 20;

    UserProfile();
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // A name as it may name a file in "chars": no folders, no extension, no
    // leading dots; empty when nothing is left.
    static String reduceName(const String& name);
    // "chars/<name>.usr" of a reduced name.
    static String pathOf(const String& reducedName);

    // A new profile named by NewUserName with the difficulty of
    // UserDifficultyLevel; false (nothing changed) when the name reduces to nothing.
    bool create();
    // The profile of the name (UserName when empty). False when there is no
    // such file (nothing said) or when it does not read whole (one error line);
    // either way the profile stays as it was.
    bool load(const String& name = String());
    // The whole profile written at once over the old file; false (the old file
    // kept, the failure reported) when it cannot be written.
    bool save() const;
    // Empties the unlocked names and every record (the fresh names and the stats stay).
    void clear();
    // The check of a new user's name (NewUserName): false with LastError set
    // when it is empty or a profile of that name exists.
    static bool verifyNewName();

    // The bytes of the profile as save writes them.
    void write(PackedData& stream) const;
    // The profile from a stream of any version this build reads, into this
    // object; false when it does not read whole (the object is then half read:
    // load reads into a fresh one).
    bool read(PackedData& stream);
    // Why the last read failed.
    const String& getReadProblem() const { return readProblem_; }

    // The identity: the reduced name that names the user's files.
    const String& getName() const { return name_; }
    // The name stored in the file, for showing.
    const String& getStoredName() const { return storedName_; }
    int getDifficulty() const { return difficulty_; }

    // ----- Unlocked names -----
    bool isUnlocked(const String& name) const;
    // Added unless exactly that name is there; only then also fresh.
    void unlock(const String& name);
    void lock(const String& name);
    void clearFreshUnlocks() { freshUnlocks_.clear(); }
    bool isFreshUnlock(const String& name) const;
    bool freshUnlocksContain(const String& text) const;
    String findLastUnlockWithPrefix(const String& prefix) const;
    // The UnlockOnWin names of every adventure won, unlocked again.
    void applyWinUnlocks();
    const Array<String>& getUnlocked() const { return unlocked_; }
    const Array<String>& getFreshUnlocks() const { return freshUnlocks_; }
    // The award text of the fresh names: one line per name whose entry is a
    // bestiary entry, adventure, unlock record or class.
    void awardUnlocks(String& text) const;

    // ----- Stats -----
    int getStat(int i) const { return stats_.get(i); }
    Stats& getStats() { return stats_; }
    // The skill's next level bought with the user's skill points when they
    // suffice, and the profile saved; false when they do not.
    bool buySkillLevel(const SkillBase& skill);
    // The skill buttons of the menus: only for the fake player, whose block
    // is then brought up to date ("updateFakePlayer").
    bool buySkillLevel(int tree, int skill);

    // ----- Adventures won -----
    int getNumAdventures() const { return adventures_.count(); }
    const AdventureData* getAdventure(int i) const
    {
        return adventures_.validIndex(i) ? adventures_[static_cast<size_t>(i)].get() : nullptr;
    }
    // 0 for an adventure or a stat outside the selected block.
    int getAdventureStat(int adventure, int stat, bool maximum, bool characterBlock) const;
    // -1 without records.
    int getBestAdventureStat(int stat, bool maximum, bool characterBlock) const;
    int getTotalAdventureStat(int stat, bool maximum, bool characterBlock) const;
    int findAdventureIndex(const DatabaseEntry* entry) const;
    AdventureData* findAdventureData(const DatabaseEntry* entry) const;
    int findAdventureIndexByName(const String& name) const;
    bool hasWonAdventureWithClass(int adventure, const String& className) const;
    // Whether the best score lies in the trophy's band (below the next trophy's, when named).
    bool getTrophyScore(int adventure, const String& trophy, const String& nextTrophy) const;
    bool getTrophyScore(const String& adventure, const String& trophy, const String& nextTrophy) const;
    int getTrophyPoints(const String& adventure) const;
    // A win of the adventure by a character of these stats and class: its
    // record made or widened, its trophy's new points added, the profile
    // saved. An adventure that is not official leaves no trace.
    void recordWin(const String& adventure, const Stats& characterStats, const Stats& funStats,
                   const SimpleData* characterClass);

    // ----- Kills and deaths -----
    void recordKill(int entryIndex);
    void recordDeath(int entryIndex);
    static DatabaseEntry* resolveArchetypeEntry(int entryIndex);
    int getKillCount(const String& archetypeName) const;
    int getDeathCount(const String& archetypeName) const;
    int findKillIndex(int entryIndex) const;
    int findDeathIndex(int entryIndex) const;
    const Array<std::unique_ptr<KillData>>& getKills() const { return kills_; }
    const Array<std::unique_ptr<DeathData>>& getDeaths() const { return deaths_; }

private:
    // The archetype's index a kill or death counts under; -1 when it names no entry.
    static int countedIndex(int entryIndex);
    void takeFrom(UserProfile& other);

    String name_;
    String storedName_;
    int32_t difficulty_ = 1;
    Array<String> unlocked_;
    Array<String> freshUnlocks_;
    Stats stats_;
    Array<std::unique_ptr<AdventureData>> adventures_;
    Array<std::unique_ptr<KillData>> kills_;
    Array<std::unique_ptr<DeathData>> deaths_;
    String readProblem_;
};
