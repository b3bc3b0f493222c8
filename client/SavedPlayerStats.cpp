/*
 * Keeps one statistics record per pair of character and covenant names and finds the record that
 * holds the best value of a statistic. Records come from the saved file through load and read, or
 * from the local player, whose setters go through findLocalRecord and findOrAdd. To compare,
 * ruleOf picks a rule, measure takes one or two numbers from a record by that rule, and beats
 * orders two such measures. The global list exists from create until destroy.
 */
#include "client/SavedPlayerStats.h"

#include <vector>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/files/FileSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/RecruitBase.h"
#include "game/enums/NameTables.h"

SavedPlayerStatsList* gSavedPlayerStatsList = nullptr;

namespace {

// The header states these sizes as plain numbers, and the constructor sizes the blocks by them. If
// an enum grows, the build stops here until the header follows.
static_assert(SavedPlayerStats::kNormalCount == kCharacterStatNum);
static_assert(SavedPlayerStats::kFunCount == kCharacterFunStatCount);
static_assert(SavedPlayerStats::kOtherCount == kStatOtherIndexCount);

int killValue(const Stats& stats, int index, bool atKillerLevel)
{
    return gGameDefinitions ? gGameDefinitions->getStatKillValue(stats, index, atKillerLevel) : 0;
}

} // namespace

SavedPlayerStats::SavedPlayerStats()
{
    normal.resize(kNormalCount);
    fun.resize(kFunCount);
    other.resize(kOtherCount);
}

void SavedPlayerStatsList::create()
{
    if (!gSavedPlayerStatsList)
        gSavedPlayerStatsList = new SavedPlayerStatsList;
}

void SavedPlayerStatsList::destroy()
{
    delete gSavedPlayerStatsList;
    gSavedPlayerStatsList = nullptr;
}

void SavedPlayerStatsList::load()
{
    std::vector<char> bytes;
    if (!gFileSystem || !gFileSystem->readFile(kFileName, bytes, kDirUser))
        return;
    // read appends as it goes, so the reported count includes the records completed before the
    // fault.
    if (!read(bytes.data(), static_cast<int>(bytes.size())))
        reportError("The saved player statistics %s are damaged; %d records kept\n", kFileName, getCount());
}

bool SavedPlayerStatsList::read(const char* data, int size)
{
    PackedData stream;
    stream.setQuiet(true);
    stream.writeBytes(data, size);
    stream.rewind();
    const int version = stream.readInt(32);
    const int count = stream.readInt(32);
    const bool counted = version >= kFirstCountedVersion;
    // Files before version 50 carry no counts in their blocks, so the number of values has to come
    // from the version.
    const int normalValues = counted ? 0 : RecruitBase::getStoredStatCount(version);
    const int funValues = counted ? 0 : PlayerClient::getStoredFunStatCount(version);
    // Two names of a byte each and the two blocks at their smallest.
    const int minRecordBytes = 2 + (counted ? 8 : 4 * (normalValues + funValues));
    if (stream.isBad() || count < 0 || count > kMaxRecords || !stream.checkReadCount(count, 8, minRecordBytes))
        return false;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<SavedPlayerStats>();
        stream.readString(record->playerName);
        stream.readString(record->covenantName);
        if (counted) {
            record->normal.readCounted(stream);
            record->fun.readCounted(stream);
        } else {
            record->normal.read(stream, normalValues);
            record->fun.read(stream, funValues);
        }
        // Tested before the append, so a half-read record is freed with its pointer and never
        // enters the list.
        if (stream.isBad())
            return false;
        records_.push_back(std::move(record));
    }
    // Left-over bytes also count as a fault, though every record read is in the list by then.
    return stream.getBytePosition() == stream.getSize();
}

SavedPlayerStats* SavedPlayerStatsList::add(std::unique_ptr<SavedPlayerStats> record)
{
    // The list holds pointers, so the address returned here stays good when the list grows later.
    records_.push_back(std::move(record));
    return records_.back().get();
}

SavedPlayerStats* SavedPlayerStatsList::findOrAdd(PlayerClient* player, CovenantBase* covenant)
{
    if (!player || !covenant)
        return nullptr;
    const String& name = player->getEntityName();
    const String covenantName = covenant->getName();
    auto matches = [&](int i) {
        const SavedPlayerStats& r = *records_[static_cast<size_t>(i)];
        return r.playerName == name && r.covenantName == covenantName;
    };
    // The names are compared again because the player or the covenant may have changed since the
    // last call. The remembered index itself keeps its meaning, as records are only ever appended.
    if (records_.validIndex(lastFound_) && matches(lastFound_))
        return records_[static_cast<size_t>(lastFound_)].get();
    for (int i = 0; i < records_.count(); ++i) {
        if (matches(i)) {
            lastFound_ = i;
            return records_[static_cast<size_t>(i)].get();
        }
    }
    auto record = std::make_unique<SavedPlayerStats>();
    record->playerName = name;
    record->covenantName = covenantName;
    record->normal = player->getStatsBlock();
    record->fun = player->getFunStats();
    // Taken before the append, when the count is still the index the new record will get.
    lastFound_ = records_.count();
    return add(std::move(record));
}

SavedPlayerStats* SavedPlayerStatsList::findLocalRecord()
{
    if (!gGameClient)
        return nullptr;
    return findOrAdd(gGameClient->getPlayer(), gGameClient->getPlayerCovenant());
}

void SavedPlayerStatsList::setNormalStats(const Stats& stats)
{
    // The lookup creates a missing record from the player's own blocks, so the first update of a
    // game has somewhere to go; the given block then replaces the copied one.
    if (SavedPlayerStats* record = findLocalRecord())
        record->normal = stats;
}

void SavedPlayerStatsList::setFunStats(const Stats& stats)
{
    if (SavedPlayerStats* record = findLocalRecord())
        record->fun = stats;
}

void SavedPlayerStatsList::setFunStat(int index, int value)
{
    if (SavedPlayerStats* record = findLocalRecord())
        record->fun.set(index, value);
}

void SavedPlayerStatsList::setOtherStat(int index, int value)
{
    if (SavedPlayerStats* record = findLocalRecord())
        record->other.set(index, value);
}

const Stats& SavedPlayerStatsList::block(int statType, const SavedPlayerStats* record)
{
    if (statType == kStatTypeGlobalNormal)
        return record->normal;
    if (statType == kStatTypeGlobalFun)
        return record->fun;
    // Any type other than the two global ones ends up here.
    return record->other;
}

bool SavedPlayerStatsList::isBetter(int statType, int index, const SavedPlayerStats* a, const SavedPlayerStats* b) const
{
    // ruleOf may step index back to the start of its pair, so it has to run before measure uses
    // the index.
    const Rule rule = ruleOf(statType, index);
    return beats(rule, measure(rule, statType, index, a), measure(rule, statType, index, b));
}

SavedPlayerStatsList::Rule SavedPlayerStatsList::ruleOf(int statType, int& index)
{
    if (statType == kStatTypeGlobalFun) {
        // The packed halves of the monster pairs go by their pair.
        if (index == kCharacterFunStatStrongestMonsterDefeatedInfo || index == kCharacterFunStatToughestBattleWonInfo ||
            index == kCharacterFunStatStrongestMonsterKilledByInfo ||
            index == kCharacterFunStatWeakestMonsterKilledByInfo)
            --index;
        switch (index) {
        case kCharacterFunStatTimePlayedMilliSeconds: return Rule::DaysThenMilliseconds;
        case kCharacterFunStatStrongestMonsterDefeated: return Rule::Kill;
        case kCharacterFunStatToughestBattleWon: return Rule::PositiveKillAtLevel;
        case kCharacterFunStatStrongestMonsterKilledBy: return Rule::PositiveKill;
        case kCharacterFunStatWeakestMonsterKilledBy: return Rule::WeakestKill;
        default: return Rule::Plain;
        }
    }
    if (statType == kStatTypeGlobalNormal && index == kCharacterStatLevel)
        return Rule::LevelThenXp;
    return Rule::Plain;
}

SavedPlayerStatsList::Measure SavedPlayerStatsList::measure(Rule rule, int statType, int index,
                                                            const SavedPlayerStats* record)
{
    const Stats& values = block(statType, record);
    switch (rule) {
    // The days lie one index after the milliseconds but weigh more: 1 day and 5 ms beats 0 days
    // and 80000000 ms.
    case Rule::DaysThenMilliseconds: return {values.get(index + 1), values.get(index)};
    case Rule::LevelThenXp: return {values.get(index), values.get(kCharacterStatXp)};
    case Rule::Kill:
    case Rule::PositiveKill:
    case Rule::WeakestKill:
    case Rule::PositiveKillAtLevel: {
        const bool atLevel = rule == Rule::PositiveKillAtLevel;
        // The four pairs must follow each other in the enum for this to give rows 0 to 3: the
        // index 2 after the first pair's gives row 1. The second subscript keeps the value at the
        // killer's level apart from the one without it.
        SavedPlayerStats::KillValue& known =
            record->killValues[(index - kCharacterFunStatStrongestMonsterDefeated) / 2][atLevel ? 1 : 0];
        const int entry = values.get(index);
        const int packed = values.get(index + 1);
        // A cached value holds only for the same definitions, entry and packed half, so changing a
        // statistic needs no explicit clearing. Without definitions the pointer stays null and the
        // value, then 0, is worked out on each call.
        if (!known.definitions || known.definitions != gGameDefinitions || known.entry != entry ||
            known.packed != packed) {
            known.definitions = gGameDefinitions;
            known.entry = entry;
            known.packed = packed;
            known.value = killValue(values, index, atLevel);
        }
        return {known.value, 0};
    }
    case Rule::Plain: break;
    }
    return {values.get(index), 0};
}

bool SavedPlayerStatsList::beats(Rule rule, const Measure& a, const Measure& b)
{
    switch (rule) {
    case Rule::DaysThenMilliseconds:
    case Rule::LevelThenXp:
        if (a.first != b.first)
            return a.first > b.first;
        return a.second > b.second;
    case Rule::PositiveKill:
    // A value below 1 cannot win, even against a lower one.
    case Rule::PositiveKillAtLevel: return a.first >= 1 && a.first > b.first;
    case Rule::WeakestKill:
        // The weakest wins, and none never does.
        if (a.first > 0 && a.first < b.first)
            return true;
        if (a.first < 1)
            return false;
        // Reached when a is at least 1 and not below b. So 5 beats 9 by the first test, 5 beats 0
        // here, and 9 does not beat 5.
        return b.first == 0;
    case Rule::Kill:
    case Rule::Plain: break;
    }
    return a.first > b.first;
}

void SavedPlayerStatsList::getRecordHolder(int statType, int index, String& text, int& value) const
{
    // Each record measured once: the kill values ask the definitions.
    int s = index;
    // The records are compared at s, which may be moved to the start of a pair, while the value
    // returned at the end is read at the index asked for. Asking for a packed half thus gives the
    // packed half of the pair's best record.
    const Rule rule = ruleOf(statType, s);
    const SavedPlayerStats* best = nullptr;
    if (rule == Rule::Plain) {
        // Most statistics: the highest value, the first of equals.
        int bestValue = 0;
        for (const auto& record : records_) {
            const int v = block(statType, record.get()).get(s);
            if (!best || v > bestValue) {
                best = record.get();
                bestValue = v;
            }
        }
    } else {
        Measure bestMeasure;
        for (const auto& record : records_) {
            const Measure m = measure(rule, statType, s, record.get());
            // The first record is taken whatever its value, so a holder is named even when no
            // record has a kill. For the weakest kill, values 0, 9 and 5 make each record the best
            // in turn, ending with 5.
            if (!best || beats(rule, m, bestMeasure)) {
                best = record.get();
                bestMeasure = m;
            }
        }
    }
    if (!best) {
        text = "-";
        value = 0;
        return;
    }
    text = best->playerName + " (";
    const CharacterClass* characterClass =
        gGameDefinitions ? gGameDefinitions->getCharacterClass(best->normal.get(kCharacterStatClass)) : nullptr;
    // With no class found, the text is just the name with the covenant in brackets.
    if (characterClass)
        text += characterClass->name + " $$JournalFrom$$ ";
    text += best->covenantName + ")";
    value = block(statType, best).get(index);
}
