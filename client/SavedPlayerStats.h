// The statistics of every character played, per character and covenant, for
// the record holders the interface shows. The list starts from
// "chars/global.sts" of the user folder, which this program only reads; the
// local player's record is kept current from every player state while a game
// runs and dropped at shutdown.
#pragma once

#include <memory>

#include "engine/core/Containers.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"

class CovenantBase;
class PackedData;
class PlayerClient;

struct SavedPlayerStats {
    static constexpr int kNormalCount = 114;
    static constexpr int kFunCount = 29;
    static constexpr int kOtherCount = 13;

    SavedPlayerStats();

    String playerName;
    String covenantName;
    Stats normal;
    Stats fun;
    // Only filled while playing; never in the file.
    Stats other;

    // The kill values of the four monster pairs (with the player's level then
    // and without), each with the pair and the definitions it came from: the
    // record holders ask for them a thousand times over.
    struct KillValue {
        const void* definitions = nullptr;
        int entry = 0;
        int packed = 0;
        int value = 0;
    };
    mutable KillValue killValues[4][2];
};

class SavedPlayerStatsList {
public:
    static constexpr const char* kFileName = "chars/global.sts";
    // Far more characters than anyone plays; a larger count is a damaged file.
    static constexpr int kMaxRecords = 10000;
    // The first version whose blocks carry their counts.
    static constexpr int kFirstCountedVersion = 50;

    static void create();
    static void destroy();

    // The file's records appended in file order; a missing file changes
    // nothing. A file that does not read whole keeps the records before the
    // fault and reports one error line.
    void load();
    // The same on a file's bytes; false on a fault.
    bool read(const char* data, int size);

    // The record of the player's name and the covenant's name (case counts);
    // a new one from the player's blocks when there is none.
    SavedPlayerStats* findOrAdd(PlayerClient* player, CovenantBase* covenant);
    // The local player's record in its covenant; nothing without either.
    void setNormalStats(const Stats& stats);
    void setFunStats(const Stats& stats);
    void setFunStat(int index, int value);
    void setOtherStat(int index, int value);

    // Whether a's value of the statistic beats b's.
    bool isBetter(int statType, int index, const SavedPlayerStats* a, const SavedPlayerStats* b) const;
    // The best record's holder ("name (class $$JournalFrom$$ covenant)") and
    // value; ties keep the earlier record; "-" and 0 without records.
    void getRecordHolder(int statType, int index, String& text, int& value) const;

    int getCount() const { return records_.count(); }
    const SavedPlayerStats* getRecord(int i) const
    {
        return records_.validIndex(i) ? records_[static_cast<size_t>(i)].get() : nullptr;
    }
    // For records made elsewhere (tests, tools): appended as given.
    SavedPlayerStats* add(std::unique_ptr<SavedPlayerStats> record);

private:
    // How a statistic's values are compared.
    enum class Rule { Plain, DaysThenMilliseconds, LevelThenXp, Kill, PositiveKill, PositiveKillAtLevel, WeakestKill };
    // The values a rule compares of one record.
    struct Measure {
        int first = 0;
        int second = 0;
    };
    // The rule of a statistic; a packed half's index becomes its pair's.
    static Rule ruleOf(int statType, int& index);
    static Measure measure(Rule rule, int statType, int index, const SavedPlayerStats* record);
    static bool beats(Rule rule, const Measure& a, const Measure& b);
    SavedPlayerStats* findLocalRecord();
    static const Stats& block(int statType, const SavedPlayerStats* record);

    Array<std::unique_ptr<SavedPlayerStats>> records_;
    // The record found last, looked at first: a state brings thirty updates.
    int lastFound_ = -1;
};

extern SavedPlayerStatsList* gSavedPlayerStatsList;
